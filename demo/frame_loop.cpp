#include "frame_loop.h"

#include "backdrop.h"
#include "demo_clock.h"
#include "display.h"
#include "fade.h"
#include "logo_overlay.h"
#include "music.h"
#include "text_scroller.h"
#include "time_to_screen.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdio>

namespace {

constexpr double kFadeThreshold = 18.5;
constexpr double kFadeRate = 0.2;
constexpr double kFadeDurationToQuit = 6.0;
constexpr double kFadeGrey = 0.0;
constexpr int kEndOrder = 16;
constexpr int kEndRow = 31;
constexpr int kBeatPeriod = 8;
constexpr int kBeatOffset = 2;
constexpr int kOffBeatRemainder = 1;
constexpr int kCaptionSize = 256;
// Beyond this a pass's time is a stall, not what the next pass will take.
constexpr double kMostTimeToScreen = 0.25;

// Latched on the first pass the fade is due; lives for the whole process.
double fadeStart = 0.0;
bool fadeStartLatched = false;

}  // namespace

void handleKeyEvents(bool &quitRequested) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    if (event.type != SDL_KEYDOWN) continue;  // the close request included
    switch (event.key.keysym.sym) {
      case SDLK_ESCAPE: quitRequested = true; break;
      // Each press acts on the order the library reports right then; the library bounds it.
      case SDLK_RIGHT: FMUSIC_SetOrder(musicModule, FMUSIC_GetOrder(musicModule) + 1); break;
      case SDLK_LEFT: FMUSIC_SetOrder(musicModule, FMUSIC_GetOrder(musicModule) - 1); break;
      default: break;
    }
  }
}

bool beatFlag(int order, int row) { return order == 1 || (row - kBeatOffset) % kBeatPeriod != kOffBeatRemainder; }

std::string captionText(double time) {
  char caption[kCaptionSize];
  std::snprintf(caption, sizeof caption, "%f", time);
  return caption;
}

double fadeLevel(double secondsSinceFadeStart) { return secondsSinceFadeStart * kFadeRate; }

namespace {

// `timeToScreen` null: each picture shows the sound mixed up to it, as a recording is made.
void runPasses(const std::function<void()> &presentFrame, TimeToScreen *timeToScreen) {
  // Built while the music already plays; their textures load here.
  LogoOverlay logo;
  BeatSprite sprite;
  TextScroller scroller(3);
  const double loopStart = demoTime();
  int frames = 0;
  int previousOrder = -1;
  bool quitRequested = false;

  for (;;) {
    SDL_WM_SetCaption(captionText(demoTime()).c_str(), nullptr);
    glPushAttrib(static_cast<GLbitfield>(0xFFFFFFFFu));  // every attribute bit
    ++frames;
    handleKeyEvents(quitRequested);

    // Order and row as one pair, at the frame heard while this picture is on the screen.
    const auto positionRead = TimeToScreen::Clock::now();
    const long long ahead = timeToScreen != nullptr ? timeToScreen->framesAhead() : 0;
    int order = -1;
    int row = -1;
    // A failure leaves -1 in both, as the two single calls did.
    TRACKSOUND_GetPositionAt(musicModule, TRACKSOUND_GetHeardFrame() + ahead, &order, &row);
    if (order != previousOrder) std::printf("pattern = %d\n", order);
    previousOrder = order;

    resetRenderState();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackdrop();
    setupLighting();
    resetRenderState();
    logo.draw();
    sprite.draw(beatFlag(order, row) ? 1 : 0);
    scroller.draw(demoTime());

    if (demoTime() > kFadeThreshold) {
      if (!fadeStartLatched) {
        fadeStart = demoTime();
        fadeStartLatched = true;
      }
      drawFade(fadeLevel(demoTime() - fadeStart), kFadeGrey);
      if (demoTime() - fadeStart > kFadeDurationToQuit) quitRequested = true;
    }

    // The song's end point: this pass is counted but never shown.
    if (order == kEndOrder && row == kEndRow) break;
    presentFrame();
    if (timeToScreen != nullptr) timeToScreen->passShown(positionRead, TimeToScreen::Clock::now());
    glPopAttrib();
    if (quitRequested) break;
  }

  std::printf("FPS = %f\n", static_cast<double>(frames) / (demoTime() - loopStart));
}

}  // namespace

void runFrameLoop() {
  TimeToScreen timeToScreen(kMusicMixRate, kMostTimeToScreen);
  runPasses([] { SDL_GL_SwapBuffers(); }, &timeToScreen);
}

void runFrameLoop(const std::function<void()> &presentFrame) { runPasses(presentFrame, nullptr); }
