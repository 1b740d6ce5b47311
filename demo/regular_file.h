// SPDX-License-Identifier: MIT
// Opening a file named by a path the demo was given: a regular file only, never a wait on a FIFO.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct FileClose {
  void operator()(std::FILE *file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileClose>;

// The regular file at `path`, open for reading in binary, and its size; or null with the reason
// in words in `reason`: the system's, or "Not a regular file" for a FIFO, a device or a socket.
FilePtr openRegularFile(const char *path, std::uint64_t &size, std::string &reason);
