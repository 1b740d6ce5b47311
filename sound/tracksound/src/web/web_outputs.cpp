// SPDX-License-Identifier: MIT
// The outputs a web page has: Web Audio is the device, and the manual output mixes on demand.
// No sound server is reachable from a page, and the silent output's mixing thread and the
// stream decoders' libraries are not built for it.
#include "decoder.h"
#include "output.h"
#include "tracksound.h"
#include "web_audio_output.h"

namespace tracksound {

std::unique_ptr<Output> openSdlOutput(Mixer &mixer, int rate) { return openWebAudioOutput(mixer, rate); }
std::unique_ptr<Output> openPulseOutput(Mixer & /*mixer*/, int /*rate*/) { return nullptr; }
std::unique_ptr<Output> openSilentOutput(Mixer & /*mixer*/, int /*rate*/) { return nullptr; }

std::unique_ptr<Decoder> openSndfileDecoder(FileHandle & /*file*/, int &error) {
  error = FSOUND_ERR_FILE_FORMAT;
  return nullptr;
}
std::unique_ptr<Decoder> openMpg123Decoder(FileHandle & /*file*/, int &error) {
  error = FSOUND_ERR_FILE_FORMAT;
  return nullptr;
}

}  // namespace tracksound
