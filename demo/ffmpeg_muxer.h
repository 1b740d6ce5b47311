// SPDX-License-Identifier: MIT
// ffmpeg as a child process fed raw picture and sound through two pipes, made
// into one H.264 + AAC file.
#pragma once

#include "recording_file.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

struct MuxerFormat {
  int width, height, framesPerSecond;  // BGRA rows, bottom row first (as GL reads them fastest)
  int sampleRate;                      // 16-bit stereo
};

class FfmpegMuxer {
 public:
  // Starts ffmpeg writing a new file that becomes `path` when finish() succeeds; throws
  // std::runtime_error when it cannot. Until then a termination signal ends ffmpeg and removes
  // the file along with the demo.
  FfmpegMuxer(const std::string &path, const MuxerFormat &format);
  ~FfmpegMuxer();  // kills ffmpeg and removes its file if finish() did not succeed
  FfmpegMuxer(const FfmpegMuxer &) = delete;
  FfmpegMuxer &operator=(const FfmpegMuxer &) = delete;

  // Queues one frame's sound and picture. Waits only while ffmpeg is many frames behind,
  // and then keeps both pipes moving, so ffmpeg is never left waiting for sound it was promised.
  // Throws std::runtime_error when ffmpeg has gone or took nothing for a long time.
  void add(const std::int16_t *stereo, int frames, const std::uint8_t *pixels);
  // Hands over the rest, waits for ffmpeg and puts the video in place at `path`; throws
  // std::runtime_error when ffmpeg failed, reported an error or left no playable video.
  void finish();

 private:
  struct Pipe {
    int fd = -1;
    std::deque<std::vector<std::uint8_t>> queued;
    std::size_t sentOfFront = 0;
    std::size_t queuedBytes = 0;
  };
  void queue(Pipe &pipe, const std::uint8_t *data, std::size_t bytes);
  // Writes until at most `videoBytesLeft` picture bytes wait; with `closing`, until everything
  // is written, closing each pipe as soon as its own share is.
  void pump(std::size_t videoBytesLeft, bool closing);
  bool writeSome(Pipe &pipe);  // whether ffmpeg took anything
  void readComplaints();
  std::runtime_error failure(const std::string &what) const;
  // Waits for ffmpeg's exit until `deadline`; whether it came.
  bool awaitExit(std::chrono::steady_clock::time_point deadline, int &status);
  void closePipes();

  RecordingFile file_;
  Pipe video_, audio_;
  std::size_t frameBytes_;
  int complaints_ = -1;         // ffmpeg's standard error: with -loglevel error, errors alone
  std::string firstComplaint_;  // its first line
  bool complained_ = false;
  pid_t child_ = -1;  // also its process group's id
};
