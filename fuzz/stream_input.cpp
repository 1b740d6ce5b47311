// SPDX-License-Identifier: MIT
// Arbitrary bytes as an audio stream: opened through FSOUND_Stream_Open on the
// silent output (its worker decodes ahead while the stream is sought, played and
// closed), then decoded directly for a while, with seeks to the middle and the end,
// then played into a mixer driven here, whose every sample must be a sound one.
#include "decoder.h"
#include "input_file.h"
#include "inputs.h"
#include "mixer.h"
#include "stream_player.h"
#include "tracksound.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

using namespace tracksound;

namespace {

constexpr long kReadFrames = 4096;
constexpr int kReads = 16;
constexpr int kMixBlocks = 64;
constexpr auto kWorkerPause = std::chrono::microseconds(100);  // lets the worker fill the ring

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

bool openFailure(int error) {
  return error == FSOUND_ERR_FILE_FORMAT || error == FSOUND_ERR_FILE_BAD || error == FSOUND_ERR_MEMORY;
}

void throughTheLibrary(const char *path) {
  FSOUND_STREAM *stream = FSOUND_Stream_Open(path, FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0);
  if (stream == nullptr) {
    check(openFailure(FSOUND_GetError()));
    return;
  }
  const int length = FSOUND_Stream_GetLengthMs(stream);
  check(length >= 0);
  check(FSOUND_Stream_SetTime(stream, length / 2));
  const int time = FSOUND_Stream_GetTime(stream);
  check(time >= 0 && time <= length);
  check(!FSOUND_Stream_SetTime(stream, length + 1));
  check(FSOUND_Stream_Play(-1, stream) >= 0);
  check(FSOUND_Stream_Close(stream));
}

long readSome(Decoder &decoder, std::vector<float> &buffer, int reads) {
  long total = 0;
  for (int i = 0; i < reads; ++i) {
    const long got = decoder.read(buffer.data(), kReadFrames);
    check(got >= 0 && got <= kReadFrames);
    if (got == 0) {
      break;
    }
    total += got;
  }
  return total;
}

void throughTheDecoder(const char *path) {
  int error = -1;
  std::unique_ptr<Decoder> decoder = openDecoder(path, error);
  if (!decoder) {
    check(openFailure(error));
    return;
  }
  check(decoder->channels() >= 1 && decoder->rate() >= 1 && decoder->frames() >= 0);
  std::vector<float> buffer(static_cast<std::size_t>(kReadFrames) * static_cast<std::size_t>(decoder->channels()));
  readSome(*decoder, buffer, kReads);
  const std::int64_t frames = decoder->frames();
  if (decoder->seek(frames / 2)) {
    readSome(*decoder, buffer, 2);
  }
  if (frames > 0 && decoder->seek(frames - 1)) {
    readSome(*decoder, buffer, 1);
  }
}

void throughTheMixer(const char *path) {
  int error = -1;
  std::unique_ptr<Decoder> decoder = openDecoder(path, error);
  if (!decoder) {
    return;
  }
  Mixer mixer;
  StreamPlayer *stream = nullptr;
  {
    MutexLock lock(mixer.state());
    stream = mixer.addStream(std::make_unique<StreamPlayer>(std::move(decoder), false));
    stream->startPlaying(0);
  }
  std::vector<float> block(2 * kMixBlockFrames);
  for (int b = 0; b < kMixBlocks; ++b) {
    mixer.mixFloat(block.data(), kMixBlockFrames);
    for (float sample : block) {
      check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f);
    }
    {
      MutexLock lock(mixer.state());
      if (stream->channel() < 0) {
        break;  // played to its end
      }
    }
    std::this_thread::sleep_for(kWorkerPause);
  }
}

}  // namespace

namespace fuzz {

void startSilentLibrary() {
  check(FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND));
  check(FSOUND_Init(44100, 4, 0));
}

void streamInput(const std::uint8_t *data, std::size_t size) {
  const char *path = writeInput(data, size);
  throughTheLibrary(path);
  throughTheDecoder(path);
  throughTheMixer(path);
}

}  // namespace fuzz
