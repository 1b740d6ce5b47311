// The demo: a window, the song, and the frame loop until the presentation ends; or the same
// show recorded frame by frame into a video.
#include "command_line.h"
#include "demo_clock.h"
#include "display.h"
#include "frame_loop.h"
#include "music.h"
#include "process_guards.h"
#include "show_recorder.h"

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

int main(int argc, char **argv) {
  reopenStandardDescriptors();
  keepTerminationSignalsFatal();
  // Lines appear as they happen even when the output is a pipe or a log.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  DemoOptions options;
  std::string error;
  if (!parseCommandLine(argc, argv, options, error)) {
    std::fprintf(stderr, "demo: %s\n\n%s", error.c_str(), usageText().c_str());
    return 2;
  }
  if (options.help) {
    std::printf("%s", usageText().c_str());
    return 0;
  }
  const bool recording = !options.recordPath.empty();

  initDisplay();
  initProjection();
  if (recording) {
    // No device: the music is mixed for each frame as it is made.
    FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL);
    useSteppedClock(options.framesPerSecond);
  }
  resetDemoTime();  // time 0 is before the song loads
  startMusic("data/plinkplon.xm");
  FMUSIC_SetOrder(musicModule, 1);  // order 0 is never heard
  if (!recording) {
    runFrameLoop();
    SDL_Quit();
    return 0;
  }
  try {
    // Half a video is no video: the recorder removes its own file when it does not finish.
    ShowRecorder recorder(options.recordPath, options.framesPerSecond);
    runFrameLoop([&] { recorder.presentFrame(); });
    recorder.finish();
  } catch (const std::runtime_error &failure) {
    std::printf("Could not record %s: %s\n", options.recordPath.c_str(), failure.what());
    SDL_Quit();
    return 1;
  }
  SDL_Quit();
  return 0;
}
