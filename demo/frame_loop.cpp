// SPDX-License-Identifier: MIT
#include "frame_loop.h"

#include "backdrop.h"
#include "display.h"
#include "key_events.h"
#include "presenter.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

namespace {

constexpr int kEndOrder = 16;
constexpr int kEndRow = 31;
constexpr int kBeatPeriod = 8;
constexpr int kBeatOffset = 2;
constexpr int kOffBeatRemainder = 1;
constexpr int kCaptionSize = 256;
constexpr int kScrollerMessage = 3;

}  // namespace

bool beatFlag(int order, int row) { return order == 1 || (row - kBeatOffset) % kBeatPeriod != kOffBeatRemainder; }

std::string captionText(double time) {
  char caption[kCaptionSize];
  std::snprintf(caption, sizeof caption, "%f", time);
  return caption;
}

FrameLoop::FrameLoop(Presenter &presenter, FMUSIC_MODULE *song)
    : presenter_(presenter),
      song_(song),
      scroller_(kScrollerMessage),
      fade_(presenter.clock(), song),
      start_(presenter.clock().seconds()) {}

// The clock is read anew for each use, as the live show's tick count moves on meanwhile.
bool FrameLoop::pass() {
  const DemoClock &clock = presenter_.clock();
  SDL_WM_SetCaption(captionText(clock.seconds()).c_str(), nullptr);
  glPushAttrib(static_cast<GLbitfield>(0xFFFFFFFFu));  // every attribute bit
  ++frames_;
  handleKeyEvents(song_, quitRequested_);

  // Order and row as one pair, at the frame the presenter says this picture shows.
  int order = -1;
  int row = -1;
  // A failure leaves -1 in both.
  TRACKSOUND_GetPositionAt(song_, presenter_.soundFrameToDraw(), &order, &row);
  if (order != previousOrder_) {
    std::printf("pattern = %d\n", order);
  }
  previousOrder_ = order;

  resetRenderState();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  drawBackdropAt(clock.seconds());
  setupLighting();
  resetRenderState();
  logo_.draw();
  sprite_.draw(beatFlag(order, row) ? 1 : 0);
  scroller_.draw(clock.seconds());
  if (fade_.draw()) {
    quitRequested_ = true;
  }

  // The song's end point: this pass is counted but never shown.
  if (order == kEndOrder && row == kEndRow) {
    return false;
  }
  presenter_.present();
  glPopAttrib();
  return !quitRequested_;
}

void FrameLoop::printRate() const {
  std::printf("FPS = %f\n", static_cast<double>(frames_) / (presenter_.clock().seconds() - start_));
}

void runFrameLoop(Presenter &presenter, FMUSIC_MODULE *song) {
  FrameLoop loop(presenter, song);
  while (loop.pass()) {
  }
  loop.printRate();
}
