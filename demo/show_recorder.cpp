// SPDX-License-Identifier: MIT
#include "show_recorder.h"

#include "display.h"
#include "music.h"

#include <GL/gl.h>

#include <cstdio>
#include <stdexcept>

namespace {

// Turns each drawn picture and its share of the music into one step of a video. presentFrame reads
// the back buffer, mixes the sound frames that fall in that picture's time and passes both to the
// muxer; finish ends the muxer's work, then prints the totals. frame_ ties them together: it sets
// how much sound is due and how much demo time has passed.
constexpr std::int64_t kSoundRate = kMusicMixRate;

// Sound frames from the start to the start of picture frame n: whole frames, none lost to rounding.
std::int64_t soundFramesBefore(long frame, int framesPerSecond) { return frame * kSoundRate / framesPerSecond; }

}  // namespace

// started_ is declared after muxer_, so the real time counted begins once the muxer is
// constructed. pixels_ holds four bytes a pixel, to match GL_BGRA.
ShowRecorder::ShowRecorder(const std::string &path, int framesPerSecond)
    : path_(path),
      framesPerSecond_(framesPerSecond),
      muxer_(path, MuxerFormat{kWindowWidth, kWindowHeight, framesPerSecond, kMusicMixRate}),
      pixels_(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 4),
      started_(std::chrono::steady_clock::now()) {}

void ShowRecorder::presentFrame() {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point drawn = Clock::now();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  // Waits for the frame to be drawn: most of the read-back's time on a software renderer.
  glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
  const Clock::time_point read = Clock::now();
  // The difference of two running totals, so a picture's count may vary by one but the sum does
  // not drift: 100 sound frames a second at 3 pictures a second would give 33, 33, 34.
  const auto frames =
      static_cast<int>(soundFramesBefore(frame_ + 1, framesPerSecond_) - soundFramesBefore(frame_, framesPerSecond_));
  sound_.resize(2 * static_cast<std::size_t>(frames));
  if (TRACKSOUND_Render(sound_.data(), frames) != frames) {
    throw std::runtime_error("the sound library did not mix the frame's music");
  }
  const Clock::time_point mixed = Clock::now();
  muxer_.add(sound_.data(), frames, pixels_.data());
  // The mixing lies between read and mixed, so neither sum includes it.
  readBack_ += read - drawn;
  handOver_ += Clock::now() - mixed;
  ++frame_;
  if (frame_ % framesPerSecond_ == 0) {
    reportProgress(false);
  }
}

void ShowRecorder::finish() {
  muxer_.finish();
  reportProgress(true);
}

void ShowRecorder::reportProgress(bool last) {
  const double shown = static_cast<double>(frame_) / framesPerSecond_;
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const double speed = real > 0.0 ? shown / real : 0.0;
  if (last) {
    const auto perFrameMs = [&](std::chrono::steady_clock::duration total) {
      return frame_ > 0 ? std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(frame_) : 0.0;
    };
    std::printf("read-back %.2f ms a frame, hand-over to ffmpeg %.2f ms a frame\n", perFrameMs(readBack_),
                perFrameMs(handOver_));
    std::printf("recorded %.2f s of demo time in %.1f s (%.2fx real time) to %s\n", shown, real, speed, path_.c_str());
  } else {
    std::printf("recording: %.0f s of demo time, %.2fx real time\n", shown, speed);
  }
}
