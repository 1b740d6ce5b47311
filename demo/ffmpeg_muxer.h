// ffmpeg as a child process fed raw picture and sound through two pipes, made
// into one H.264 + AAC file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct MuxerFormat {
  int width, height, framesPerSecond;  // BGRA rows, bottom row first (as GL reads them fastest)
  int sampleRate;                      // 16-bit stereo
};

class FfmpegMuxer {
 public:
  // Starts ffmpeg writing `path`; throws std::runtime_error when it cannot.
  FfmpegMuxer(const std::string &path, const MuxerFormat &format);
  ~FfmpegMuxer();  // ends ffmpeg, unfinished file and all, if finish() was not reached
  FfmpegMuxer(const FfmpegMuxer &) = delete;
  FfmpegMuxer &operator=(const FfmpegMuxer &) = delete;

  // Queues one frame's sound and picture. Waits only while ffmpeg is many frames behind,
  // and then keeps both pipes moving, so ffmpeg is never left waiting for sound it was promised.
  // Throws std::runtime_error when ffmpeg has gone.
  void add(const std::int16_t *stereo, int frames, const std::uint8_t *pixels);
  // Hands over the rest and waits for ffmpeg; throws std::runtime_error when it failed.
  void finish();

 private:
  struct Pipe {
    int fd = -1;
    std::deque<std::vector<std::uint8_t>> queued;
    std::size_t sentOfFront = 0;
    std::size_t queuedBytes = 0;
  };
  void queue(Pipe &pipe, const std::uint8_t *data, std::size_t bytes);
  // Writes until at most `videoBytesLeft` picture bytes wait (0: everything, sound included).
  void pump(std::size_t videoBytesLeft);
  void writeSome(Pipe &pipe);
  void closePipes();

  Pipe video_, audio_;
  std::size_t frameBytes_;
  pid_t child_ = -1;
};
