// SPDX-License-Identifier: MIT
#include "recording_file.h"

#include <fcntl.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <stdexcept>

namespace {

// Names tried for the new file before giving up: each is free but for a one-in-billions clash.
constexpr int kNameAttempts = 20;
constexpr int kTagLength = 8;
// Extensions ffmpeg writes as MP4 or QuickTime, whose index is written last.
constexpr const char *kIndexedExtensions[] = {".mp4", ".m4v", ".m4a", ".mov", ".3gp", ".3g2", ".f4v"};

// The new file of the recording file alive, for a termination signal's handler.
char signalPartPath[PATH_MAX];
std::atomic<bool> signalPartSet{false};

std::runtime_error systemError(const std::string &what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string randomTag() {
  static std::minstd_rand generator(std::random_device{}());
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string tag;
  for (int i = 0; i < kTagLength; ++i) {
    tag += kLetters[generator() % (sizeof kLetters - 1)];
  }
  return tag;
}

std::uint64_t bigEndian(const unsigned char *bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) {
    value = value << 8 | bytes[i];
  }
  return value;
}

// Whether the top-level boxes of an MP4 or QuickTime file hold a whole moov box.
bool hasIndex(int fd, std::uint64_t size) {
  std::uint64_t at = 0;
  while (size - at >= 8) {
    unsigned char header[16];
    if (pread(fd, header, 8, static_cast<off_t>(at)) != 8) {
      return false;
    }
    std::uint64_t boxSize = bigEndian(header, 4);
    std::uint64_t headerSize = 8;
    if (boxSize == 1) {
      headerSize = 16;
      if (size - at < headerSize || pread(fd, header + 8, 8, static_cast<off_t>(at + 8)) != 8) {
        return false;
      }
      boxSize = bigEndian(header + 8, 8);
    } else if (boxSize == 0) {
      boxSize = size - at;  // to the end of the file
    }
    if (boxSize < headerSize || boxSize > size - at) {
      return false;
    }
    if (std::memcmp(header + 4, "moov", 4) == 0) {
      return true;
    }
    at += boxSize;
  }
  return false;
}

bool isIndexedExtension(const std::string &extension) {
  for (const char *indexed : kIndexedExtensions) {
    if (strcasecmp(extension.c_str(), indexed) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

RecordingFile::RecordingFile(const std::string &path) : target_(path) {
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (!exists && errno != ENOENT) {
    throw systemError("cannot look at it");
  }
  if (exists) {
    // A FIFO or a device would be opened, and waited on; a folder or the like removed.
    if (!S_ISREG(existing.st_mode)) {
      throw std::runtime_error("it exists and is not a regular file");
    }
    // As ffmpeg overwriting it in place would have found.
    if (access(path.c_str(), W_OK) != 0) {
      throw systemError("it cannot be overwritten");
    }
    struct stat link {};
    if (lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // The video replaces the file the link names, as writing through the link did.
      if (char *real = realpath(path.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
    }
    keepMode_ = true;
    keptMode_ = existing.st_mode & 07777;
  }
  const std::size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  const std::string name = target_.substr(folder.size());
  const std::size_t dot = name.rfind('.');
  extension_ = dot == std::string::npos ? "" : name.substr(dot);
  for (int attempt = 1; fd_ < 0; ++attempt) {
    partPath_ = folder + ".recording-" + randomTag() + extension_;
    // Created here, so nothing that was there is ever written over.
    fd_ = open(partPath_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && (errno != EEXIST || attempt == kNameAttempts)) {
      throw systemError("ffmpeg's file cannot be made in " + (folder.empty() ? std::string(".") : folder));
    }
  }
  if (partPath_.size() < sizeof signalPartPath) {
    std::memcpy(signalPartPath, partPath_.c_str(), partPath_.size() + 1);
    signalPartSet = true;
  }
}

RecordingFile::~RecordingFile() {
  if (!committed_) {
    unlink(partPath_.c_str());
  }
  signalPartSet = false;
  close(fd_);
}

std::string RecordingFile::flaw() const {
  struct stat written {};
  if (fstat(fd_, &written) != 0) {
    return std::string("cannot look at the video: ") + std::strerror(errno);
  }
  if (written.st_size == 0) {
    return "ffmpeg left the video empty";
  }
  if (isIndexedExtension(extension_) && !hasIndex(fd_, static_cast<std::uint64_t>(written.st_size))) {
    return "the video has no index (moov box), so it would not play";
  }
  return "";
}

void RecordingFile::commit() {
  if (keepMode_ && fchmod(fd_, keptMode_) != 0) {
    throw systemError("cannot give the video the old file's permissions");
  }
  if (rename(partPath_.c_str(), target_.c_str()) != 0) {
    throw systemError("cannot put the video in place");
  }
  committed_ = true;
  signalPartSet = false;
}

void RecordingFile::removeFromSignalHandler() {
  if (signalPartSet) {
    unlink(signalPartPath);
  }
}
