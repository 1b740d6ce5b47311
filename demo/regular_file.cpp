// SPDX-License-Identifier: MIT
#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

FilePtr openRegularFile(const char *path, std::uint64_t &size, std::string &reason) {
  // Non-blocking, so a FIFO with no writer cannot hang the open; it is refused below.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd == -1) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat about {};
  int error = 0;
  if (fstat(fd, &about) != 0) {
    error = errno;
  } else if (S_ISDIR(about.st_mode)) {
    error = EISDIR;  // the system's reason, as reading one would give it
  } else if (S_ISREG(about.st_mode)) {
    FilePtr file(fdopen(fd, "rb"));
    if (!file) {
      reason = std::strerror(errno);
      close(fd);
      return nullptr;
    }
    size = static_cast<std::uint64_t>(about.st_size);
    return file;
  }
  close(fd);
  reason = error != 0 ? std::strerror(error) : "Not a regular file";
  return nullptr;
}
