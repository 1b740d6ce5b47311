#include "fmod_system.h"

#include "inst_events.h"
#include "sound_error_text.h"
#include "trace.h"

#include <tracksound.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr float kRequiredVersion = 3.75f;
constexpr int kMixRate = 32000;
constexpr int kSoftwareChannels = 64;
constexpr unsigned int kInitFlags = 1;
// 16-bit signed mono with exact length and seeking.
constexpr unsigned int kStreamMode = FSOUND_NORMAL | FSOUND_ACCURATETIME;
static_assert(kStreamMode == 131376);

// C paths end at the first NUL: refuse rather than open some other file.
const char *filePath(const std::string &path) {
  if (path.find('\0') != std::string::npos) {
    throw std::invalid_argument("embedded null character in path");
  }
  return path.c_str();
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

fmodSound fmodSystem::createSound(std::string path) {
  FMUSIC_MODULE *module = FMUSIC_LoadSong(filePath(path));
  if (module == nullptr) {
    endProcess("error in createsound(%s): %s\n", path.c_str(), soundErrorText(FSOUND_GetError()));
  }
  return fmodSound(std::shared_ptr<FMUSIC_MODULE>(module, FreeSong{}));
}

fmodStream fmodSystem::createStream(std::string path) {
  FSOUND_STREAM *stream = FSOUND_Stream_Open(filePath(path), kStreamMode, 0, 0);
  return fmodStream(std::shared_ptr<FSOUND_STREAM>(stream, CloseStream{}));
}

void fmodSystem::update() {
  FSOUND_Update();
  deliverInstEvents();
}

std::uint64_t fmodSystem::droppedEvents() { return droppedInstEvents(); }
