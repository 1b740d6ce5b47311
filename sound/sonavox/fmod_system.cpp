// SPDX-License-Identifier: MIT
#include "fmod_system.h"

#include "inst_events.h"
#include "sound_error_text.h"
#include "trace.h"

#include <boost/python.hpp>
#include <tracksound.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

namespace bp = boost::python;

namespace {

constexpr float kRequiredVersion = 3.75f;
constexpr int kMixRate = 32000;
constexpr int kSoftwareChannels = 64;
constexpr unsigned int kInitFlags = 1;
// 16-bit signed mono with exact length and seeking.
constexpr unsigned int kStreamMode = FSOUND_NORMAL | FSOUND_ACCURATETIME;
static_assert(kStreamMode == 131376);

// A path as open() takes one: str, bytes or os.PathLike, through os.fspath, and a str encoded as
// os.fsencode does. C paths end at the first NUL: refuse rather than open some other file.
std::string filePath(const bp::object &path) {
  const bp::object fspath(bp::handle<>(PyOS_FSPath(path.ptr())));
  const bp::object bytes(
      bp::handle<>(PyUnicode_Check(fspath.ptr()) ? PyUnicode_EncodeFSDefault(fspath.ptr()) : bp::incref(fspath.ptr())));
  std::string encoded(PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr())));
  if (encoded.find('\0') != std::string::npos) {
    throw std::invalid_argument("embedded null character in path");
  }
  return encoded;
}

}  // namespace

fmodSystem::fmodSystem(bool useDevice) {
  // Written so that a version that is not a number fails too.
  if (!(FSOUND_GetVersion() >= kRequiredVersion)) {
    endProcess("Error : You are using the wrong DLL version!  You should be using FMOD %.02f\n",
               static_cast<double>(kRequiredVersion));
  }
  // A System made before this one chose the output: a second init changes nothing.
  if (TRACKSOUND_GetHeardFrame() < 0) {
    setMixedAheadIsHeard(useDevice);
  }
  if (!useDevice) {
    FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND);
  }
  if (!FSOUND_Init(kMixRate, kSoftwareChannels, kInitFlags)) {
    endProcess("%s\n", soundErrorText(FSOUND_GetError()));
  }
  FSOUND_DSP_SetActive(FSOUND_DSP_GetFFTUnit(), 1);
}

fmodSound fmodSystem::createSound(const bp::object &file) {
  const std::string path = filePath(file);
  FMUSIC_MODULE *module = FMUSIC_LoadSong(path.c_str());
  if (module == nullptr) {
    endProcess("error in createsound(%s): %s\n", path.c_str(), soundErrorText(FSOUND_GetError()));
  }
  return fmodSound(std::shared_ptr<FMUSIC_MODULE>(module, FreeSong{}));
}

fmodStream fmodSystem::createStream(const bp::object &file) {
  FSOUND_STREAM *stream = FSOUND_Stream_Open(filePath(file).c_str(), kStreamMode, 0, 0);
  return fmodStream(std::shared_ptr<FSOUND_STREAM>(stream, CloseStream{}));
}

void fmodSystem::update() {
  FSOUND_Update();
  deliverInstEvents();
}

std::uint64_t fmodSystem::droppedEvents() { return droppedInstEvents(); }
