// The demo's command line: no arguments for the show in its window, or a recording.
#pragma once

#include <string>

struct DemoOptions {
  bool help = false;
  std::string recordPath;  // empty: the show in its window
  int framesPerSecond = 60;
};

// Fills `options` from argv; on a bad command line returns false with the reason in `error`.
bool parseCommandLine(int argc, char **argv, DemoOptions &options, std::string &error);

// What `demo --help` prints: the options and the keys.
std::string usageText();
