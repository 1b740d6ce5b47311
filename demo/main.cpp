// SPDX-License-Identifier: MIT
// The demo: a window, the song, and the frame loop until the presentation ends; or the same
// show recorded frame by frame into a video.
#include "command_line.h"
#include "display.h"
#include "frame_loop.h"
#include "live_presenter.h"
#include "music.h"
#include "presenter.h"
#include "process_guards.h"
#include "recording_presenter.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

std::unique_ptr<Presenter> makePresenter(const DemoOptions &options) {
  if (options.recordPath.empty()) {
    return std::make_unique<LivePresenter>();
  }
  return std::make_unique<RecordingPresenter>(options.recordPath, options.framesPerSecond);
}

// The show from the song's start to its end; the exit status.
int runShow(const DemoOptions &options) {
  // Before the song: its time 0 and where its sound goes.
  const std::unique_ptr<Presenter> presenter = makePresenter(options);
  Song song("data/plinkplon.xm");
  FMUSIC_SetOrder(song.module(), 1);  // order 0 is never heard
  try {
    presenter->begin();
    runFrameLoop(*presenter, song.module());
    presenter->end();
  } catch (const std::runtime_error &failure) {
    std::printf("%s\n", failure.what());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  reopenStandardDescriptors();
  keepTerminationSignalsFatal();
  // Lines appear as they happen even when the output is a pipe or a log.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  DemoOptions options;
  std::string error;
  const ProgramIdentity identity = programIdentity();
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s\n\n%s", identity.command.c_str(), error.c_str(), usageText(identity).c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", usageText(identity).c_str());
    return 0;
  }
  if (options.version) {
    std::printf("%s", versionText(identity).c_str());
    return 0;
  }

  initDisplay();
  initProjection();
  const int status = runShow(options);
  SDL_Quit();
  return status;
}
