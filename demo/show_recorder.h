// SPDX-License-Identifier: MIT
// The show made into a video frame by frame: each pass of the frame loop is read
// back, the music mixed for exactly one frame's time, and both handed to ffmpeg.
#pragma once

#include "ffmpeg_muxer.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class ShowRecorder {
 public:
  // Call after the library is set to mix on demand. Throws std::runtime_error when ffmpeg
  // cannot start.
  ShowRecorder(const std::string &path, int framesPerSecond);

  // The frame loop's present step. Throws std::runtime_error when ffmpeg has gone.
  void presentFrame();
  // Waits for the file; prints where it is and how fast it was made.
  void finish();

 private:
  void reportProgress(bool last);

  std::string path_;
  int framesPerSecond_;
  FfmpegMuxer muxer_;
  long frame_ = 0;
  std::vector<std::uint8_t> pixels_;
  std::vector<std::int16_t> sound_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::duration readBack_{}, handOver_{};  // summed over the frames
};
