// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Turns arguments and environment variables into settings, and settings into the help and version
// texts. parseCommandLine walks argv once and stops at the first argument it rejects; the check
// that ties --fps to --record waits until the walk is over, so the two may come in either order.
// The text functions return strings and leave the printing to their caller.
constexpr long kLowestFps = 1;
constexpr long kHighestFps = 240;

bool parseFps(const char *text, int &fps) {
  char *end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would reject a
  // good number.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  // Refuses text without digits, trailing text as in 30fps, and values out of range; fps is
  // written only after this, so a failure keeps its earlier value.
  if (errno != 0 || end == text || *end != '\0' || value < kLowestFps || value > kHighestFps) {
    return false;
  }
  fps = static_cast<int>(value);
  return true;
}

}  // namespace

bool parseCommandLine(int argc, char **argv, DemoOptions &options, std::string &error) {
  bool fpsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      options.help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(arg, "--record") == 0) {
      // An empty name is refused because an empty recordPath stands for no recording.
      if (!hasValue || argv[i + 1][0] == '\0') {
        error = "--record needs a file name";
        return false;
      }
      options.recordPath = argv[++i];
    } else if (std::strcmp(arg, "--fps") == 0) {
      if (!hasValue || !parseFps(argv[i + 1], options.framesPerSecond)) {
        error = "--fps needs a whole number of frames per second from 1 to 240";
        return false;
      }
      ++i;
      fpsGiven = true;
    } else {
      error = std::string("unknown argument '") + arg + "'";
      return false;
    }
  }
  // Help and version are exempt: --fps 30 alone fails, --fps 30 --help passes.
  if (fpsGiven && options.recordPath.empty() && !options.help && !options.version) {
    error = "--fps goes with --record";
    return false;
  }
  return true;
}

ProgramIdentity programIdentity() {
  ProgramIdentity identity;
  const char *command = std::getenv("REDHILL_DEMO_COMMAND");
  // An empty variable counts as unset here, so the default name stays.
  if (command != nullptr && command[0] != '\0') {
    identity.command = command;
  }
  const char *dataFolder = std::getenv("REDHILL_DEMO_DATA");
  if (dataFolder != nullptr) {
    identity.dataFolder = dataFolder;
  }
  return identity;
}

std::string usageText(const ProgramIdentity &identity) {
  const std::string where =
      identity.dataFolder.empty() ? "Run it where data/ is." : "Its data is in " + identity.dataFolder + ".";
  return "Usage: " + identity.command +
         " [--record FILE [--fps N]]\n"
         "\n"
         "Plays the show in a 640 x 480 window, with its music. " +
         where +
         "\n"
         "\n"
         "Options:\n"
         "  --record FILE  make a video of the show instead (H.264 + AAC through ffmpeg):\n"
         "                 each frame is drawn with the clock stepped by exactly 1/N s and\n"
         "                 the music mixed for exactly that time, so picture and sound are\n"
         "                 in step whatever the machine's load; the window stays blank\n"
         "  --fps N        frames per second of the recording, 1 to 240 (default 60)\n"
         "  -h, --help     this text\n"
         "  --version      the program's version\n"
         "\n"
         "Keys:\n"
         "  Right, Left    the song one order on or back\n"
         "  Escape         end the show\n"
         "\n"
         "Left alone, the show fades out from 18.5 s and ends at about 24.5 s.\n";
}

// REDHILL_VERSION must be a string literal, as it is joined to its neighbours at compile time.
std::string versionText(const ProgramIdentity &identity) { return identity.command + " " REDHILL_VERSION "\n"; }
