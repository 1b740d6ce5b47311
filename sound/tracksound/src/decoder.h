// SPDX-License-Identifier: MIT
// Audio file decoders behind one small contract; only stream workers use them.
#pragma once

#include "file_probe.h"

#include <cstdint>
#include <memory>

namespace tracksound {

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int channels() const = 0;
  virtual int rate() const = 0;
  virtual std::int64_t frames() const = 0;  // exact: what read() will deliver
  // Interleaved float frames, up to `frames`; 0 at the end or on a decoding error.
  virtual long read(float *out, long frames) = 0;
  virtual bool seek(std::int64_t frame) = 0;  // sample-accurate
};

// WAV, FLAC, Ogg Vorbis and the rest libsndfile reads; MP3 through libmpg123.
// Null on failure, with `error` set to the library's code for it.
std::unique_ptr<Decoder> openDecoder(const char *path, int &error);

// Per format, over a file openDecoder opened: a decoder takes `file` over
// when it succeeds and leaves it to the caller when it fails.
std::unique_ptr<Decoder> openSndfileDecoder(FileHandle &file, int &error);
std::unique_ptr<Decoder> openMpg123Decoder(FileHandle &file, int &error);

}  // namespace tracksound
