// SPDX-License-Identifier: MIT
// Image files to colour-keyed OpenGL textures: decoded (image_file.h), warned of
// (texture_size.h), keyed (keyed_texels.h) and uploaded.
#pragma once

#include <GL/gl.h>

// Decodes the image, uploads it as an RGBA texture (left bound) and returns its name.
// An unreadable file prints "error loading texture '<path>': <reason>" on stderr and exits 1.
GLuint loadTexture(const char *path);

// width x height texture pixels, 4 bytes each, rows top first, as a new texture (left bound)
// with nearest-texel filtering and no mipmaps; returns its name.
GLuint uploadTexture(int width, int height, const unsigned char *texels);
