// SPDX-License-Identifier: MIT
#include "file_probe.h"

#include "tracksound.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tracksound {
namespace {

// Running out of memory or descriptors says nothing about the file: the same
// call may succeed later, so it must not read as a damaged or missing file.
int openErrorCode(int error) {
  switch (error) {
    case ENOENT:
    // ENOTDIR means that a parent in the path is not a directory, so nothing can exist at that
    // path.
    case ENOTDIR: return FSOUND_ERR_FILE_NOTFOUND;
    case ENOMEM:
    case EMFILE:
    case ENFILE: return FSOUND_ERR_MEMORY;
    default: return FSOUND_ERR_FILE_BAD;
  }
}

}  // namespace

FileHandle::~FileHandle() {
  if (fd_ >= 0) {
    close(fd_);
  }
}

FileHandle &FileHandle::operator=(FileHandle &&other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd_ >= 0) {
      close(fd_);
    }
    fd_ = other.release();
  }
  return *this;
}

int FileHandle::release() {
  const int fd = fd_;
  // Emptied so that the destructor does not close a descriptor someone else now owns.
  fd_ = -1;
  return fd;
}

FileHandle openForReading(const char *path, int &error) {
  if (path == nullptr || *path == '\0') {
    error = FSOUND_ERR_FILE_NOTFOUND;
    return FileHandle();
  }
  // Non-blocking, so a FIFO with no writer cannot hang the open; it is refused below.
  FileHandle file(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file) {
    error = openErrorCode(errno);
    return file;
  }
  struct stat info {};
  // Asked of the descriptor, not the path, so the file tested is the one opened even if the path
  // is replaced meanwhile. The early returns close it through the local handle.
  if (fstat(file.fd(), &info) != 0 || !S_ISREG(info.st_mode)) {
    error = FSOUND_ERR_FILE_BAD;
    return FileHandle();
  }
  // Only the open needed the flag; the other status flags are kept as they were.
  const int flags = fcntl(file.fd(), F_GETFL);
  if (flags < 0 || fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = FSOUND_ERR_FILE_BAD;
    return FileHandle();
  }
  error = FSOUND_ERR_NONE;
  return file;
}

std::uint64_t fileSize(const FileHandle &file) {
  struct stat info {};
  return fstat(file.fd(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

std::vector<std::uint8_t> readHead(const FileHandle &file, std::size_t count) {
  std::vector<std::uint8_t> head(count);
  std::size_t got = 0;
  // pread may give fewer bytes than asked or be interrupted by a signal, so it is repeated from
  // where it got to. It leaves the file position alone, so a decoder given the descriptor later is
  // not affected.
  while (got < count) {
    const ssize_t n = pread(file.fd(), head.data() + got, count - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  head.resize(got);
  return head;
}

bool readWhole(const FileHandle &file, std::vector<std::uint8_t> &bytes) {
  // The size is taken once: bytes appended to the file after this are not read.
  bytes.assign(fileSize(file), 0);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = pread(file.fd(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      break;  // shrunk since its size was read
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return true;
}

bool hasExtension(const char *path, const char *extension) {
  const std::size_t length = std::strlen(path);
  const std::size_t tail = std::strlen(extension);
  // The length test comes first, so the pointer never falls before the start of the path. For
  // "a.MP3" and ".mp3" it points at offset 1 and matches.
  return length >= tail && strcasecmp(path + length - tail, extension) == 0;
}

bool looksLikeMp3(const std::vector<std::uint8_t> &head) {
  if (head.size() >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') {
    return true;
  }
  if (head.size() < 4) {
    return false;
  }
  // The sync is eleven set bits. The bytes FF FB 90 give version 3, layer 1, bitrate 9 and rate 0,
  // and so pass.
  const bool sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
  const int version = (head[1] >> 3) & 3;  // 1 is reserved
  const int layer = (head[1] >> 1) & 3;    // 1 is layer III
  const int bitrate = head[2] >> 4;        // 15 is invalid
  const int rate = (head[2] >> 2) & 3;     // 3 is reserved
  return sync && version != 1 && layer == 1 && bitrate != 15 && rate != 3;
}

}  // namespace tracksound
