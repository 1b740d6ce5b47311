#include "file_probe.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include <sys/stat.h>

#include "tracksound.h"

namespace tracksound {
namespace {

struct FileCloser {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

int checkReadable(const char *path) {
  if (path == nullptr || *path == '\0') return FSOUND_ERR_FILE_NOTFOUND;
  struct stat info {};
  if (stat(path, &info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? FSOUND_ERR_FILE_NOTFOUND : FSOUND_ERR_FILE_BAD;
  if (!S_ISREG(info.st_mode)) return FSOUND_ERR_FILE_BAD;
  File f(std::fopen(path, "rb"));
  return f ? FSOUND_ERR_NONE : FSOUND_ERR_FILE_BAD;
}

std::vector<std::uint8_t> readWholeFile(const char *path, int &error) {
  std::vector<std::uint8_t> bytes;
  error = checkReadable(path);
  if (error != FSOUND_ERR_NONE) return bytes;
  File f(std::fopen(path, "rb"));
  if (!f) {
    error = FSOUND_ERR_FILE_BAD;
    return bytes;
  }
  std::uint8_t chunk[65536];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  if (std::ferror(f.get())) error = FSOUND_ERR_FILE_BAD;
  return bytes;
}

std::uint64_t fileSize(const char *path) {
  struct stat info {};
  return stat(path, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::vector<std::uint8_t> readHead(const char *path, std::size_t count) {
  std::vector<std::uint8_t> head(count);
  File f(std::fopen(path, "rb"));
  head.resize(f ? std::fread(head.data(), 1, count, f.get()) : 0);
  return head;
}

bool looksLikeMp3(const std::vector<std::uint8_t> &head) {
  if (head.size() >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
  if (head.size() < 4) return false;
  const bool sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
  const int version = (head[1] >> 3) & 3;  // 1 is reserved
  const int layer = (head[1] >> 1) & 3;    // 1 is layer III
  const int bitrate = head[2] >> 4;        // 15 is invalid
  const int rate = (head[2] >> 2) & 3;     // 3 is reserved
  return sync && version != 1 && layer == 1 && bitrate != 15 && rate != 3;
}

}  // namespace tracksound
