// SPDX-License-Identifier: MIT
// The demo's command line: no arguments for the show in its window, or a recording.
#pragma once

#include <string>

struct DemoOptions {
  bool help = false;
  bool version = false;
  std::string recordPath;  // empty: the show in its window
  int framesPerSecond = 60;
};

// Fills `options` from argv; on a bad command line returns false with the reason in `error`.
bool parseCommandLine(int argc, char **argv, DemoOptions &options, std::string &error);

// The name the program goes by and where its data is: `demo` run where data/ is, or the
// installed command, whose launcher says both through REDHILL_DEMO_COMMAND and REDHILL_DEMO_DATA.
struct ProgramIdentity {
  std::string command = "demo";
  std::string dataFolder;  // empty: the folder it is run in
};
ProgramIdentity programIdentity();

// What `--help` prints: the options and the keys.
std::string usageText(const ProgramIdentity &identity = {});

// What `--version` prints: the command and the project's version.
std::string versionText(const ProgramIdentity &identity = {});
