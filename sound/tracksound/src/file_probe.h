// What can be told about a file before any decoder touches it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tracksound {

// FSOUND_ERR_NONE when `path` names a readable regular file, else
// FSOUND_ERR_FILE_NOTFOUND (absent) or FSOUND_ERR_FILE_BAD (unreadable, a directory).
int checkReadable(const char *path);

// The whole file, or an error code as above in `error`.
std::vector<std::uint8_t> readWholeFile(const char *path, int &error);

// Size in bytes; 0 when it cannot be read.
std::uint64_t fileSize(const char *path);

// The first `count` bytes (fewer for a shorter file).
std::vector<std::uint8_t> readHead(const char *path, std::size_t count);

// An ID3v2 tag or an MPEG audio layer III frame header at the start.
bool looksLikeMp3(const std::vector<std::uint8_t> &head);

}  // namespace tracksound
