// SPDX-License-Identifier: MIT
#include "web_presenter.h"

#include "display.h"
#include "music.h"
#include "tracksound.h"

#include <GL/gl.h>
#include <emscripten.h>

#include <stdexcept>

namespace {

// Beyond this a pass's time is a stall, not what the next pass will take.
constexpr double kMostTimeToScreen = 0.25;

// Sound frames from the start to the start of picture frame n: whole frames, none lost to rounding.
std::int64_t soundFramesBefore(long frame, int framesPerSecond) {
  return static_cast<std::int64_t>(frame) * kMusicMixRate / framesPerSecond;
}

}  // namespace

LivePagePresenter::LivePagePresenter() : timeToScreen_(kMusicMixRate, kMostTimeToScreen) {}

long long LivePagePresenter::soundFrameToDraw() {
  const TimeToScreen::Clock::time_point now = TimeToScreen::Clock::now();
  if (anyRead_) {
    timeToScreen_.passShown(positionRead_, now);
  }
  positionRead_ = now;
  anyRead_ = true;
  return TRACKSOUND_GetHeardFrame() + timeToScreen_.framesAhead();
}

SteppedPagePresenter::SteppedPagePresenter(int framesPerSecond)
    : framesPerSecond_(framesPerSecond),
      clock_(framesPerSecond),
      pixels_(static_cast<std::size_t>(kWindowWidth) * kWindowHeight * 4) {
  FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL);
}

long long SteppedPagePresenter::soundFrameToDraw() { return TRACKSOUND_GetHeardFrame(); }

void SteppedPagePresenter::present() {
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  const auto frames =
      static_cast<int>(soundFramesBefore(frame_ + 1, framesPerSecond_) - soundFramesBefore(frame_, framesPerSecond_));
  sound_.resize(2 * static_cast<std::size_t>(frames));
  if (TRACKSOUND_Render(sound_.data(), frames) != frames) {
    throw std::runtime_error("the sound library did not mix the frame's music");
  }
  // clang-format off
  EM_ASM({
    if (Module['onSteppedFrame']) {
      Module['onSteppedFrame']($0, HEAPU8.subarray($1, $1 + $2 * $3 * 4), $2, $3,
                               HEAP16.subarray($4 >> 1, ($4 >> 1) + 2 * $5), $5);
    }
  }, frame_, pixels_.data(), kWindowWidth, kWindowHeight, sound_.data(), frames);
  // clang-format on
  ++frame_;
  clock_.step();
}
