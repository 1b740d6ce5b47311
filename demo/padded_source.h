// SPDX-License-Identifier: MIT
// A source for the image decoder that cannot keep it reading past a file's end.
#pragma once

struct SDL_RWops;

// Over an open file that it takes over (null, the file closed, when out of memory). Past the
// file's end each read gets its first few bytes as 0xFF, which no PNG chunk length allows, and
// the rest of its buffer untouched.
SDL_RWops *paddedSource(SDL_RWops *file);
