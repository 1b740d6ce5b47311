// SPDX-License-Identifier: MIT
// The file a recording is written to: a new one beside the name asked for, put in that name's
// place only once it is a whole video, so a failed or interrupted recording leaves whatever
// was there as it was.
#pragma once

#include <sys/types.h>

#include <string>

class RecordingFile {
 public:
  // Creates an empty file beside `path` with the same extension (ffmpeg picks the container by
  // it). Throws std::runtime_error when `path` exists and is not a regular file this process
  // may replace, or when the new file cannot be made.
  explicit RecordingFile(const std::string &path);
  ~RecordingFile();  // removes the new file unless it was put in place
  RecordingFile(const RecordingFile &) = delete;
  RecordingFile &operator=(const RecordingFile &) = delete;

  const std::string &partPath() const { return partPath_; }
  // Why the new file is no playable video, or "" when nothing shows: empty, or an MP4 or
  // QuickTime file without its index (the moov box, written last).
  std::string flaw() const;
  // Puts the new file in place of `path`, replacing what was there; throws std::runtime_error.
  void commit();

  // For a termination signal's handler: removes the new file of the recording file alive, if
  // any. Async-signal-safe.
  static void removeFromSignalHandler();

 private:
  std::string target_;  // where the video goes: `path`, or the file a symbolic link there names
  std::string partPath_;
  std::string extension_;
  int fd_ = -1;
  bool keepMode_ = false;  // an existing file's permissions go to the video that replaces it
  mode_t keptMode_ = 0;
  bool committed_ = false;
};
