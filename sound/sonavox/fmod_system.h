// SPDX-License-Identifier: MIT
// fmodSystem (Python `System`): brings the sound library up, loads music and streams, and
// hands instrument events to Python on update() once they are heard.
#pragma once

#include "fmod_sound.h"
#include "fmod_stream.h"

#include <boost/python/object_fwd.hpp>

#include <cstdint>

class fmodSystem {
 public:
  // `useDevice` false selects the library's silent output. Raises SystemExit(1) when the
  // library is too old or cannot start.
  explicit fmodSystem(bool useDevice);

  // Paths are str, bytes or os.PathLike. Raises SystemExit(1) when the file cannot be loaded.
  fmodSound createSound(const boost::python::object &file);
  // A stream that did not open gives a Stream holding none.
  fmodStream createStream(const boost::python::object &file);
  void update();
  // Instrument events lost so far because more were waiting than are kept.
  std::uint64_t droppedEvents();
};
