// SPDX-License-Identifier: MIT
// A PNG file's chunk layout, checked before the decoder allocates anything for it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Pictures above this many pixels are refused before decoding: 8192 x 4096, 128 MiB of texels.
constexpr std::uint64_t kMostImagePixels = std::uint64_t{1} << 25;

// Reads the file from the stream's current position, its start; fileSize is its size in bytes.
// Empty when the file is not a PNG (left to the decoders) or when its layout can be decoded:
// every chunk up to IEND lies within the file, and the header's width and height fit an SDL
// surface (16383 x 65535) and kMostImagePixels.
// Otherwise the reason, for the loader's line. Leaves the stream anywhere.
std::string pngLayoutProblem(std::FILE *stream, std::uint64_t fileSize);
