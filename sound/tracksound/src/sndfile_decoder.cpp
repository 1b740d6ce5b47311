// SPDX-License-Identifier: MIT
// WAV, FLAC, Ogg Vorbis and every other format libsndfile reads.
#include "decoder.h"
#include "pcm_data_cut.h"
#include "tracksound.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <vector>

namespace tracksound {
namespace {

// Enough for the chunks that come before a WAV or AIFF file's sound data.
constexpr std::size_t kHeadBytes = 65536;

struct SoundCloser {
  void operator()(SNDFILE *sound) const { sf_close(sound); }
};
using Sound = std::unique_ptr<SNDFILE, SoundCloser>;

class SndfileDecoder final : public Decoder {
 public:
  SndfileDecoder(FileHandle file, Sound sound, const SF_INFO &info)
      : file_(std::move(file)), sound_(std::move(sound)), info_(info) {}

  int channels() const override { return info_.channels; }
  int rate() const override { return info_.samplerate; }
  std::int64_t frames() const override { return info_.frames; }
  long read(float *out, long frames) override {
    const sf_count_t got = sf_readf_float(sound_.get(), out, frames);
    return got > 0 ? static_cast<long>(got) : 0;
  }
  bool seek(std::int64_t frame) override { return sf_seek(sound_.get(), frame, SEEK_SET) == frame; }

 private:
  FileHandle file_;  // the head was read from it; libsndfile reads a copy
  Sound sound_;
  SF_INFO info_;
};

// A header may promise more than the file holds: the last frame must decode.
bool lastFrameReadable(SNDFILE *sound, const SF_INFO &info) {
  if (info.frames == 0) {
    return true;
  }
  std::vector<float> frame(static_cast<std::size_t>(info.channels));
  const bool ok =
      sf_seek(sound, info.frames - 1, SEEK_SET) == info.frames - 1 && sf_readf_float(sound, frame.data(), 1) == 1;
  return ok && sf_seek(sound, 0, SEEK_SET) == 0;
}

int openErrorCode(int sfError) {
  switch (sfError) {
    case SF_ERR_UNRECOGNISED_FORMAT:
    case SF_ERR_UNSUPPORTED_ENCODING: return FSOUND_ERR_FILE_FORMAT;
    default: return FSOUND_ERR_FILE_BAD;
  }
}

}  // namespace

std::unique_ptr<Decoder> openSndfileDecoder(FileHandle &file, int &error) {
  error = FSOUND_ERR_FILE_BAD;
  if (lseek(file.fd(), 0, SEEK_SET) != 0) {
    return nullptr;  // libsndfile takes the position as the start
  }
  // libsndfile closes a descriptor it fails to open even when told not to: it
  // gets a copy of its own, which it closes on every path.
  const int copy = fcntl(file.fd(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = FSOUND_ERR_MEMORY;
    return nullptr;
  }
  SF_INFO info{};
  Sound sound(sf_open_fd(copy, SFM_READ, &info, SF_TRUE));
  if (!sound) {
    error = openErrorCode(sf_error(nullptr));
    return nullptr;
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    sound.reset();  // its MP3 length is an estimate; libmpg123 counts exactly
    return openMpg123Decoder(file, error);
  }
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 ||
      pcmDataCut(readHead(file, kHeadBytes), fileSize(file)) || !lastFrameReadable(sound.get(), info)) {
    return nullptr;
  }
  error = FSOUND_ERR_NONE;
  return std::make_unique<SndfileDecoder>(std::move(file), std::move(sound), info);
}

}  // namespace tracksound
