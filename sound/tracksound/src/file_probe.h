// SPDX-License-Identifier: MIT
// Opening files, and what can be told about one before any decoder touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracksound {

// An open, read-only descriptor, closed by its owner.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle &&other) noexcept : fd_(other.release()) {}
  FileHandle &operator=(FileHandle &&other) noexcept;
  FileHandle(const FileHandle &) = delete;
  FileHandle &operator=(const FileHandle &) = delete;

  int fd() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  int release();  // the caller closes it from now on

 private:
  int fd_ = -1;
};

// Opens a regular file for reading, close-on-exec. On failure `error` holds
// FSOUND_ERR_FILE_NOTFOUND (absent), FSOUND_ERR_MEMORY (out of memory or of
// file descriptors) or FSOUND_ERR_FILE_BAD (unreadable, a directory, a device).
FileHandle openForReading(const char *path, int &error);

// Size in bytes; 0 when it cannot be read.
std::uint64_t fileSize(const FileHandle &file);

// The first `count` bytes (fewer for a shorter file), whatever the file position.
std::vector<std::uint8_t> readHead(const FileHandle &file, std::size_t count);

// The whole file from its start; false on a read error.
bool readWhole(const FileHandle &file, std::vector<std::uint8_t> &bytes);

// Whether `path` ends in `extension` (".mp3"), in any case.
bool hasExtension(const char *path, const char *extension);

// An ID3v2 tag or an MPEG audio layer III frame header at the start.
bool looksLikeMp3(const std::vector<std::uint8_t> &head);

}  // namespace tracksound
