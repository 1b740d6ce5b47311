#include "texture.h"

#include "png_layout.h"

#include <SDL.h>
#include <SDL_endian.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kSourceBytesPerPixel = 3;
constexpr int kTexelBytes = 4;
constexpr unsigned char kKeyedAlpha = 255;
constexpr unsigned char kUnkeyedAlpha = 0;

// 24-bit pixels whose bytes lie R, G, B in memory on either byte order.
#if SDL_BYTEORDER == SDL_LIL_ENDIAN
constexpr Uint32 kRedMask = 0x0000FF, kGreenMask = 0x00FF00, kBlueMask = 0xFF0000;
#else
constexpr Uint32 kRedMask = 0xFF0000, kGreenMask = 0x00FF00, kBlueMask = 0x0000FF;
#endif

struct SurfaceFree {
  void operator()(SDL_Surface *surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// SDL_image's PNG reader ignores short reads and parses its stale buffer again, so a cut-off
// file could be read forever. Past the end this source gives 0xFF bytes, which no chunk
// length allows, so the decoder stops with an error instead. It gives a few of them a read,
// enough for a chunk's length, type or CRC: a chunk claiming more than the file holds would
// otherwise have all of its buffer filled, gigabytes for a file of a few bytes.
constexpr size_t kMostPaddingPerRead = 16;

SDL_RWops *fileOf(SDL_RWops *padded) { return static_cast<SDL_RWops *>(padded->hidden.unknown.data1); }

int readPadded(SDL_RWops *padded, void *area, int size, int count) {
  const int got = std::max(SDL_RWread(fileOf(padded), area, size, count), 0);
  if (size > 0 && got < count) {
    const size_t missing = static_cast<size_t>(count - got) * static_cast<size_t>(size);
    std::memset(static_cast<unsigned char *>(area) + static_cast<size_t>(got) * static_cast<size_t>(size), 0xFF,
                std::min(missing, kMostPaddingPerRead));
  }
  return got;
}
int seekPadded(SDL_RWops *padded, int offset, int whence) { return SDL_RWseek(fileOf(padded), offset, whence); }
int writeNothing(SDL_RWops *, const void *, int, int) { return -1; }
int closePadded(SDL_RWops *padded) {
  const int result = SDL_RWclose(fileOf(padded));
  SDL_FreeRW(padded);
  return result;
}

// With no alpha mask in the target, the conversion copies colours: the source's alpha and
// colour key are switched off for it rather than blended in.
SurfacePtr convertToPackedRgb(SDL_Surface *surface) {
  SurfacePtr layout(SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 24, kRedMask, kGreenMask, kBlueMask, 0));
  if (!layout) return nullptr;
  return SurfacePtr(SDL_ConvertSurface(surface, layout->format, SDL_SWSURFACE));
}

// What the decoder gives for 8-bit RGB pictures, the demo's own among them: read as it is.
bool isPackedRgb(const SDL_Surface *surface) {
  const SDL_PixelFormat *f = surface->format;
  return f->BytesPerPixel == kSourceBytesPerPixel && f->palette == nullptr && f->Rmask == kRedMask &&
         f->Gmask == kGreenMask && f->Bmask == kBlueMask;
}

void expandSurface(SDL_Surface *rgb, unsigned char *destination) {
  expandRgbRowsToRgba(destination, rgb->w, rgb->h, static_cast<const unsigned char *>(rgb->pixels), rgb->pitch);
}

std::string failurePrefix(const char *path) { return std::string("error loading texture '") + path + "'"; }

[[noreturn]] void failWithErrno(const char *path) {
  const int error = errno;
  const std::string text = failurePrefix(path);
  errno = error;
  std::perror(text.c_str());
  std::exit(1);
}

[[noreturn]] void failWithReason(const char *path, const char *reason) {
  std::fprintf(stderr, "%s: %s\n", failurePrefix(path).c_str(), reason);
  std::exit(1);
}

std::string format(const char *pattern, int a, int b = 0) {
  char line[160];
  std::snprintf(line, sizeof line, pattern, a, b);
  return line;
}

struct FileClose {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// A reason of the loader's own, given as the image library gives its reasons. No system error
// is left behind: the caller would report that instead.
SDL_Surface *refuse(const char *reason) {
  IMG_SetError("%s", reason);
  errno = 0;
  return nullptr;
}

// The descriptor of a regular file and its size, or -1 with the reason in errno or, for other kinds of
// file, in IMG_GetError(). Opened without waiting: a FIFO would hold the open until some
// writer came. Directories keep the system's reason, as reading one would give it.
int openRegularFile(const char *path, uint64_t &size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) return -1;
  struct stat about {};
  int error = 0;
  if (fstat(fd, &about) != 0)
    error = errno;
  else if (S_ISDIR(about.st_mode))
    error = EISDIR;
  else if (S_ISREG(about.st_mode)) {
    size = static_cast<uint64_t>(about.st_size);
    return fd;
  }
  close(fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  refuse("Not a regular file");
  return -1;
}

// SDL_image 1.2 can give a surface that contradicts itself: a BMP claiming 65281 bits per
// pixel comes back as 1 bit, 225 bytes per pixel, no palette and a pitch of 0, and
// SDL_ConvertSurface reads through a null pointer on it.
bool hasCoherentLayout(const SDL_Surface *surface) {
  const SDL_PixelFormat *f = surface->format;
  if (f == nullptr || surface->w < 0 || surface->h < 0) return false;
  const int bits = f->BitsPerPixel;
  const bool paletted = bits == 1 || bits == 2 || bits == 4 || bits == 8;
  const bool packed = bits == 15 || bits == 16 || bits == 24 || bits == 32;
  if (!paletted && !packed) return false;
  if (f->BytesPerPixel != (bits + 7) / 8 || (paletted && f->palette == nullptr)) return false;
  if (surface->w == 0 || surface->h == 0) return true;
  const long rowBytes = (static_cast<long>(surface->w) * bits + 7) / 8;
  return surface->pixels != nullptr && surface->pitch >= rowBytes;
}

}  // namespace

bool isPowerOfTwo(int32_t x) {
  // Unsigned, so that the most negative value wraps instead of overflowing.
  const uint32_t u = static_cast<uint32_t>(x);
  return (u & (u - 1u)) == 0u;
}

void expandRgbRowsToRgba(unsigned char *destination, int width, int height, const unsigned char *source,
                         int sourcePitch) {
  if (width <= 0 || height <= 0) return;
  const size_t w = static_cast<size_t>(width);
  for (int y = 0; y < height; ++y) {
    const unsigned char *in = source + static_cast<size_t>(y) * static_cast<size_t>(sourcePitch);
    unsigned char *out = destination + static_cast<size_t>(y) * w * kTexelBytes;
    for (size_t x = 0; x < w; ++x, in += kSourceBytesPerPixel, out += kTexelBytes) {
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = (in[0] | in[1] | in[2]) == 0 ? kKeyedAlpha : kUnkeyedAlpha;
    }
  }
}

void expandRgbToRgba(unsigned char *destination, int width, int height, const unsigned char *source) {
  if (width <= 0 || height <= 0) return;
  expandRgbRowsToRgba(destination, width, height, source, width * kSourceBytesPerPixel);
}

std::vector<std::string> textureSizeWarnings(int width, int height) {
  std::vector<std::string> lines;
  if (width != height)
    lines.push_back(
        format("Warning: Texture width (%d) and height (%d) are not the same.  "
               "This might be slow on some cards?.\n",
               width, height));
  if (!isPowerOfTwo(width))
    lines.push_back(
        format("Warning: Texture width (%d) is not a power of 2.  "
               "This might be slow on some cards.\n",
               width));
  if (!isPowerOfTwo(height))
    lines.push_back(
        format("Warning: Texture height (%d) is not a power of 2.  "
               "This might be slow on some cards.\n",
               height));
  return lines;
}

bool surfaceToRgba(SDL_Surface *surface, unsigned char *destination) {
  if (isPackedRgb(surface)) {
    if (SDL_LockSurface(surface) != 0) return false;
    expandSurface(surface, destination);
    SDL_UnlockSurface(surface);
    return true;
  }
  SurfacePtr rgb = convertToPackedRgb(surface);
  if (!rgb) return false;
  if (SDL_LockSurface(rgb.get()) != 0) return false;
  expandSurface(rgb.get(), destination);
  SDL_UnlockSurface(rgb.get());
  return true;
}

SDL_RWops *paddedSource(SDL_RWops *file) {
  SDL_RWops *padded = SDL_AllocRW();
  if (padded == nullptr) {
    SDL_RWclose(file);
    return nullptr;
  }
  padded->seek = seekPadded;
  padded->read = readPadded;
  padded->write = writeNothing;
  padded->close = closePadded;
  padded->hidden.unknown.data1 = file;
  return padded;
}

SDL_Surface *decodeImage(const char *path) {
  uint64_t size = 0;
  const int fd = openRegularFile(path, size);
  if (fd == -1) return nullptr;
  FilePtr stream(fdopen(fd, "rb"));
  if (!stream) {
    const int error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  const std::string problem = pngLayoutProblem(stream.get(), size);
  if (!problem.empty()) return refuse(problem.c_str());
  if (std::fseek(stream.get(), 0, SEEK_SET) != 0) return nullptr;

  SDL_RWops *file = SDL_RWFromFP(stream.get(), 1);
  if (file == nullptr) return nullptr;
  stream.release();
  SDL_RWops *padded = paddedSource(file);
  if (padded == nullptr) return nullptr;
  // The file name's extension, as IMG_Load passes it: some formats are only known by it.
  const char *dot = std::strrchr(path, '.');
  std::string type = dot != nullptr ? dot + 1 : "";
  SDL_Surface *image = IMG_LoadTyped_RW(padded, 1, dot != nullptr ? type.data() : nullptr);
  if (image == nullptr || hasCoherentLayout(image)) return image;
  SDL_FreeSurface(image);
  return refuse("Damaged image: its pixel format contradicts itself");
}

GLuint loadTexture(const char *path) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);

  errno = 0;
  SurfacePtr image(decodeImage(path));
  if (!image) {
    // A file that opens but does not decode leaves no system error: perror would say "Success".
    if (errno != 0) failWithErrno(path);
    failWithReason(path, IMG_GetError());
  }
  SDL_LockSurface(image.get());
  const int width = image->w;
  const int height = image->h;
  for (const std::string &line : textureSizeWarnings(width, height)) std::fputs(line.c_str(), stdout);

  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * kTexelBytes;
  std::unique_ptr<unsigned char[]> texels(new (std::nothrow) unsigned char[bytes]);
  if (!texels) {
    errno = ENOMEM;
    failWithErrno(path);
  }
  if (!surfaceToRgba(image.get(), texels.get())) failWithReason(path, SDL_GetError());

  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.get());
  SDL_UnlockSurface(image.get());
  image.reset();
  texels.reset();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return name;
}
