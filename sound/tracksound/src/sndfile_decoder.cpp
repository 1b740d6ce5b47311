// WAV, FLAC, Ogg Vorbis and every other format libsndfile reads.
#include <sndfile.h>

#include <sstream>
#include <string>
#include <vector>

#include "decoder.h"
#include "tracksound.h"

namespace tracksound {
namespace {

class SndfileDecoder final : public Decoder {
 public:
  SndfileDecoder(SNDFILE *file, const SF_INFO &info) : file_(file), info_(info) {}
  ~SndfileDecoder() override { sf_close(file_); }

  int channels() const override { return info_.channels; }
  int rate() const override { return info_.samplerate; }
  std::int64_t frames() const override { return info_.frames; }
  long read(float *out, long frames) override {
    const sf_count_t got = sf_readf_float(file_, out, frames);
    return got > 0 ? static_cast<long>(got) : 0;
  }
  bool seek(std::int64_t frame) override { return sf_seek(file_, frame, SEEK_SET) == frame; }

  // libsndfile quietly shortens a cut-off WAV or AIFF to what is there; its log
  // tells, on the sound data chunk's line: "data : 220526 (should be 110241)".
  bool dataChunkCut() {
    char log[8192] = {};
    sf_command(file_, SFC_GET_LOG_INFO, log, sizeof log);
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
      if ((line.rfind("data", 0) == 0 || line.rfind("SSND", 0) == 0) && line.find("should be") != std::string::npos)
        return true;
    return false;
  }

  // A header may promise more than the file holds: the last frame must decode.
  bool lastFrameReadable() {
    if (info_.frames == 0) return true;
    std::vector<float> frame(static_cast<std::size_t>(info_.channels));
    const bool ok = seek(info_.frames - 1) && sf_readf_float(file_, frame.data(), 1) == 1;
    return ok && seek(0);
  }

 private:
  SNDFILE *file_;
  SF_INFO info_;
};

int openErrorCode(int sfError) {
  switch (sfError) {
    case SF_ERR_UNRECOGNISED_FORMAT:
    case SF_ERR_UNSUPPORTED_ENCODING:
      return FSOUND_ERR_FILE_FORMAT;
    default:
      return FSOUND_ERR_FILE_BAD;
  }
}

}  // namespace

std::unique_ptr<Decoder> openSndfileDecoder(const char *path, int &error) {
  SF_INFO info{};
  SNDFILE *file = sf_open(path, SFM_READ, &info);
  if (file == nullptr) {
    error = openErrorCode(sf_error(nullptr));
    return nullptr;
  }
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
    sf_close(file);  // its MP3 length is an estimate; libmpg123 counts exactly
    return openMpg123Decoder(path, error);
  }
  auto decoder = std::make_unique<SndfileDecoder>(file, info);
  if (info.channels < 1 || info.samplerate < 1 || info.frames < 0 || decoder->dataChunkCut() ||
      !decoder->lastFrameReadable()) {
    error = FSOUND_ERR_FILE_BAD;
    return nullptr;
  }
  return decoder;
}

}  // namespace tracksound
