// SPDX-License-Identifier: MIT
#include "input_file.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {
namespace {

// Keeps one temporary file per process, created on the first writeInput call and rewritten for
// every input. The destructor closes and removes it at normal exit.
struct InputFile {
  InputFile() {
    const char *dir = std::getenv("TMPDIR");
    path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/redhill-fuzz-XXXXXX";
    // mkstemp writes the real name over the X's in path.
    fd = mkstemp(path.data());
    if (fd < 0) {
      std::perror("mkstemp");
      std::abort();
    }
  }
  ~InputFile() {
    close(fd);
    unlink(path.c_str());
  }
  std::string path;
  int fd = -1;
};

}  // namespace

const char *writeInput(const std::uint8_t *data, std::size_t size) {
  static InputFile file;
  // Without this, a shorter input would keep the tail of a longer one.
  if (ftruncate(file.fd, 0) != 0) {
    std::abort();
  }
  for (std::size_t done = 0; done < size;) {
    // May write less than asked, so the loop resumes at done.
    const ssize_t n = pwrite(file.fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) {
      std::abort();
    }
    done += static_cast<std::size_t>(n);
  }
  return file.path.c_str();
}

}  // namespace fuzz
