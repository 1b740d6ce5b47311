// SPDX-License-Identifier: MIT
#include "png_layout.h"

#include <cstring>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint64_t kChunkHeadBytes = 8;  // length, type
constexpr std::uint64_t kChunkCrcBytes = 4;
constexpr std::uint64_t kLongestChunk = 0x7FFFFFFF;  // the format's own bound
constexpr std::uint64_t kHeaderBytes = 13;
// SDL 1.2 keeps a surface's row pitch in 16 bits and refuses anything wider or taller.
constexpr std::uint32_t kWidestSurface = 16383;
constexpr std::uint32_t kTallestSurface = 65535;

// The decoder's own words for a file that ends too soon.
constexpr const char *kCutShort = "Error reading the PNG file.";

struct ImageHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Each byte is widened before its shift, so a high first byte cannot run into the sign bit of an
// int. The bytes 0, 0, 1, 2 give 258.
std::uint32_t bigEndian(const unsigned char *p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

ImageHeader parseHeader(const unsigned char *data) {
  ImageHeader header;
  header.width = bigEndian(data);
  header.height = bigEndian(data + 4);
  return header;
}

// Patterns may use fewer than three numbers, as snprintf ignores surplus arguments; each one used
// must be %llu to match the casts.
std::string format(const char *pattern, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, static_cast<unsigned long long>(a), static_cast<unsigned long long>(b),
                static_cast<unsigned long long>(c));
  return line;
}

std::string sizeProblem(const ImageHeader &header) {
  if (header.width > kWidestSurface) {
    return format("Image too wide: %llu pixels, a surface holds at most %llu", header.width, kWidestSurface);
  }
  if (header.height > kTallestSurface) {
    return format("Image too tall: %llu pixels, a surface holds at most %llu", header.height, kTallestSurface);
  }
  // Multiplied in 64 bits. Sides that pass both checks above can still fail here: 8192 x 4096 is
  // exactly the limit and passes, 8193 x 4096 does not.
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  if (pixels > kMostImagePixels) {
    return format("Image too large: %llu x %llu pixels, the loader takes at most %llu", header.width, header.height,
                  kMostImagePixels);
  }
  return "";
}

}  // namespace

std::string pngLayoutProblem(std::FILE *stream, std::uint64_t fileSize) {
  unsigned char signature[sizeof kSignature];
  if (std::fread(signature, 1, sizeof signature, stream) != sizeof signature ||
      std::memcmp(signature, kSignature, sizeof signature) != 0) {
    return "";
  }
  // Without this the unsigned fileSize - offset below would wrap to a huge number and let every
  // length through.
  if (fileSize < sizeof signature) {
    return kCutShort;  // grown since it was measured
  }

  // Counts the bytes accounted for so far and never exceeds fileSize, which keeps the subtractions
  // below from wrapping.
  std::uint64_t offset = sizeof signature;
  for (bool first = true;; first = false) {
    unsigned char head[kChunkHeadBytes];
    if (fileSize - offset < kChunkHeadBytes || std::fread(head, 1, sizeof head, stream) != sizeof head) {
      return kCutShort;
    }
    offset += kChunkHeadBytes;
    const std::uint64_t length = bigEndian(head);
    // In a 40-byte file the first chunk's data starts at 16, leaving 24 bytes: a length of 13
    // needs 17 with its CRC and passes, a length of 21 needs 25 and fails.
    if (length > kLongestChunk || length + kChunkCrcBytes > fileSize - offset) {
      return kCutShort;
    }
    const unsigned char *type = head + 4;

    std::uint64_t skip = length + kChunkCrcBytes;
    if (first && std::memcmp(type, "IHDR", 4) == 0 && length == kHeaderBytes) {
      unsigned char data[kHeaderBytes];
      if (std::fread(data, 1, sizeof data, stream) != sizeof data) {
        return kCutShort;
      }
      const std::string problem = sizeProblem(parseHeader(data));
      if (!problem.empty()) {
        return problem;
      }
      // The header's data is already read, so only the 4 CRC bytes remain to be skipped.
      skip -= kHeaderBytes;
    }
    // Seeking past a file's end can succeed, so the length check above is what catches a cut-off
    // chunk.
    if (std::fseek(stream, static_cast<long>(skip), SEEK_CUR) != 0) {
      return kCutShort;
    }
    // Advances by the whole chunk rather than by skip, which leaves out header data already read.
    offset += length + kChunkCrcBytes;
    if (std::memcmp(type, "IEND", 4) == 0) {
      break;
    }
  }
  return "";
}
