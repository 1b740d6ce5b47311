// fmodSystem (Python `System`): brings the sound library up, loads music and streams, and
// hands instrument events to Python on update() once they are heard.
#pragma once

#include "fmod_sound.h"
#include "fmod_stream.h"

#include <cstdint>
#include <string>

class fmodSystem {
 public:
  // `useDevice` false selects the library's silent output. Ends the process with status 1
  // when the library is too old or cannot start.
  explicit fmodSystem(bool useDevice);

  // Ends the process with status 1 when the file cannot be loaded.
  fmodSound createSound(std::string path);
  // A stream that did not open gives a Stream holding none.
  fmodStream createStream(std::string path);
  void update();
  // Instrument events lost so far because more were waiting than are kept.
  std::uint64_t droppedEvents();
};
