// SPDX-License-Identifier: MIT
// The demo in a web page. The page calls main once a person has clicked (browsers hold sound
// until then); the frame loop then runs one pass per browser refresh. At the end the sound stops
// and the page is told, and it may start the show again (redhill_watch_again, from a click).
//   main()                  the live show, in step with Web Audio
//   main("--stepped", N)    frame by frame at N frames a second, each frame handed to the page
#include "display.h"
#include "frame_loop.h"
#include "music.h"
#include "presenter.h"
#include "tracksound.h"
#include "web_presenter.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kMostSteppedFramesPerSecond = 1000;
// An XM pattern has at most 256 rows.
constexpr int kRowsPerOrderCode = 256;

class PageShow {
 public:
  // 0 frames a second: live.
  explicit PageShow(int steppedFramesPerSecond) : steppedFramesPerSecond_(steppedFramesPerSecond) {}

  void start() {
    // Before the song: its time 0 and where its sound goes.
    if (steppedFramesPerSecond_ > 0) {
      presenter_ = std::make_unique<SteppedPagePresenter>(steppedFramesPerSecond_);
    } else {
      presenter_ = std::make_unique<LivePagePresenter>();
    }
    song_ = std::make_unique<Song>("data/plinkplon.xm");
    FMUSIC_SetOrder(song_->module(), 1);  // order 0 is never heard
    guarded([&] {
      presenter_->begin();
      loop_ = std::make_unique<FrameLoop>(*presenter_, song_->module());
    });
    EM_ASM({ Module['onShowStarted'] && Module['onShowStarted']($0); }, this);
  }

  // The song's order and row at an output frame, as order * 256 + row; -1 without a song.
  int positionAt(long long frame) const {
    int order = -1;
    int row = -1;
    if (!song_ || !TRACKSOUND_GetPositionAt(song_->module(), frame, &order, &row)) {
      return -1;
    }
    return order * kRowsPerOrderCode + row;
  }

  void pass() {
    if (!loop_) {
      return;
    }
    bool more = false;
    guarded([&] { more = loop_->pass(); });
    if (!more) {
      finish();
    }
  }

 private:
  // A failure is the program's: its line, then the exit status the page reports.
  template <typename Step>
  void guarded(Step step) {
    try {
      step();
    } catch (const std::runtime_error &failure) {
      std::printf("%s\n", failure.what());
      emscripten_force_exit(1);
    }
  }

  void finish() {
    loop_->printRate();
    guarded([&] { presenter_->end(); });
    loop_.reset();
    song_.reset();
    FSOUND_Close();  // the queued sound stops with it
    presenter_.reset();
    emscripten_cancel_main_loop();
    EM_ASM({ Module['onShowEnded'] && Module['onShowEnded'](); });
  }

  int steppedFramesPerSecond_;
  std::unique_ptr<Presenter> presenter_;
  std::unique_ptr<Song> song_;
  std::unique_ptr<FrameLoop> loop_;
};

void runPass(void *show) { static_cast<PageShow *>(show)->pass(); }

}  // namespace

// From the page's click once the show has ended: the same show again, from its start.
extern "C" EMSCRIPTEN_KEEPALIVE void redhill_watch_again(void *show) {
  static_cast<PageShow *>(show)->start();
  emscripten_set_main_loop_arg(&runPass, show, 0, 0);
}

// From the page when the program has exited on a failure: no more passes, and the sound stops.
extern "C" EMSCRIPTEN_KEEPALIVE void redhill_stop(void) {
  emscripten_cancel_main_loop();
  FSOUND_Close();
}

// For the page's own checks: the song's position at an output frame (PageShow::positionAt), and the
// sound library's heard frame now (a double, which JavaScript takes whole).
extern "C" EMSCRIPTEN_KEEPALIVE int redhill_position_at(void *show, double frame) {
  return static_cast<PageShow *>(show)->positionAt(static_cast<long long>(frame));
}
extern "C" EMSCRIPTEN_KEEPALIVE double redhill_heard_frame(void) {
  return static_cast<double>(TRACKSOUND_GetHeardFrame());
}

int main(int argc, char **argv) {
  int stepped = 0;
  if (argc == 3 && std::strcmp(argv[1], "--stepped") == 0) {
    stepped = std::atoi(argv[2]);
    if (stepped < 1 || stepped > kMostSteppedFramesPerSecond) {
      std::printf("--stepped takes 1 to %d frames a second\n", kMostSteppedFramesPerSecond);
      return 2;
    }
  } else if (argc != 1) {
    std::printf("usage: demo [--stepped FRAMES_PER_SECOND]\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  initDisplay();
  initProjection();
  // The page keeps the show for as long as it is open.
  auto *show = new PageShow(stepped);
  show->start();
  emscripten_set_main_loop_arg(&runPass, show, 0, 1);
  return 0;
}
