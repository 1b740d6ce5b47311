// SPDX-License-Identifier: MIT
// Image files, as hostile as they come, decoded to pixels in memory.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

struct SurfaceFree {
  void operator()(SDL_Surface *surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The picture in the file at `path`, in whatever pixel format the decoder gives; or null with
// the reason in words in `reason`. Only regular files are read (openRegularFile). A PNG's layout
// is checked first (pngLayoutProblem): a file claiming more than it holds or more than a surface
// takes fails before anything is allocated for it. A cut-off file fails instead of being read on
// past its end. A surface whose pixel format contradicts itself, as the decoder can make of a
// damaged file, is refused.
SurfacePtr decodeImage(const char *path, std::string &reason);
