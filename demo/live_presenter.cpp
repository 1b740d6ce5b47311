// SPDX-License-Identifier: MIT
#include "live_presenter.h"

#include "music.h"
#include "tracksound.h"

#include <SDL.h>

namespace {

// Beyond this a pass's time is a stall, not what the next pass will take.
constexpr double kMostTimeToScreen = 0.25;

}  // namespace

LivePresenter::LivePresenter() : timeToScreen_(kMusicMixRate, kMostTimeToScreen) {}

long long LivePresenter::soundFrameToDraw() {
  positionRead_ = TimeToScreen::Clock::now();
  const long long ahead = timeToScreen_.framesAhead();
  return TRACKSOUND_GetHeardFrame() + ahead;
}

void LivePresenter::present() {
  SDL_GL_SwapBuffers();
  timeToScreen_.passShown(positionRead_, TimeToScreen::Clock::now());
}
