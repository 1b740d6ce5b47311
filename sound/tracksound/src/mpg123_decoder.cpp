// SPDX-License-Identifier: MIT
// MP3 through libmpg123: gapless, with a full scan so length and seeking are exact.
#include "decoder.h"
#include "tracksound.h"

#include <mpg123.h>
#include <unistd.h>

#include <mutex>

namespace tracksound {
namespace {

// Closing comes before deletion because mpg123_delete frees the handle. As the deleter of a
// unique_ptr, this also runs on each early return in openMpg123Decoder once a handle exists.
struct HandleDeleter {
  void operator()(mpg123_handle *h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

class Mpg123Decoder final : public Decoder {
 public:
  Mpg123Decoder(FileHandle file, Handle handle, int channels, int rate, std::int64_t frames)
      : file_(std::move(file)), handle_(std::move(handle)), channels_(channels), rate_(rate), frames_(frames) {}

  int channels() const override { return channels_; }
  int rate() const override { return rate_; }
  std::int64_t frames() const override { return frames_; }
  // libmpg123 counts bytes, so frames are converted on the way in and back on the way out: 1024
  // stereo frames ask for 1024 * 2 * 4 = 8192 bytes, and 4096 bytes decoded return 512.
  long read(float *out, long frames) override {
    const std::size_t wanted = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_) * sizeof(float);
    std::size_t done = 0;
    const int result = mpg123_read(handle_.get(), reinterpret_cast<unsigned char *>(out), wanted, &done);
    // An error that comes after some bytes were decoded still delivers those bytes.
    if (result != MPG123_OK && result != MPG123_DONE && done == 0) {
      return 0;
    }
    return static_cast<long>(done / (static_cast<std::size_t>(channels_) * sizeof(float)));
  }
  // mpg123_seek returns the offset reached, or a negative error code, so one comparison catches
  // both a failure and a landing elsewhere.
  bool seek(std::int64_t frame) override {
    return mpg123_seek(handle_.get(), static_cast<off_t>(frame), SEEK_SET) == static_cast<off_t>(frame);
  }

 private:
  // Declared before handle_ and so destroyed after it: the descriptor outlives the handle that
  // reads it.
  FileHandle file_;  // libmpg123 reads it but leaves closing it to us
  Handle handle_;
  int channels_;
  int rate_;
  std::int64_t frames_;
};

}  // namespace

// `file` is moved from only on success; after a failure the caller still owns it, though its read
// offset may have changed.
std::unique_ptr<Decoder> openMpg123Decoder(FileHandle &file, int &error) {
  static std::once_flag initialised;
  std::call_once(initialised, [] { mpg123_init(); });

  int status = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &status));
  if (!handle) {
    error = FSOUND_ERR_MEMORY;
    return nullptr;
  }
  // Quiet: garbage input must not print; no resync: garbage is not an MP3.
  mpg123_param(handle.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_RESYNC, 0.0);
  // Clears the default formats so that only 32-bit float can come out, which the sizeof(float)
  // arithmetic in read() relies on.
  mpg123_format_none(handle.get());
  const long *rates = nullptr;
  std::size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (std::size_t i = 0; i < rateCount; ++i) {
    mpg123_format(handle.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }

  long rate = 0;
  int channels = 0;
  int encoding = 0;
  // Set ahead of the checks, so each early return below carries the latest value.
  error = FSOUND_ERR_FILE_FORMAT;
  if (lseek(file.fd(), 0, SEEK_SET) != 0 || mpg123_open_fd(handle.get(), file.fd()) != MPG123_OK) {
    return nullptr;
  }
  if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK) {
    return nullptr;
  }
  error = FSOUND_ERR_FILE_BAD;
  // An encoder's info frame states the length; a full scan counts what is there.
  long encoderDelay = -1;
  double unused = 0.0;
  const bool hasInfoFrame =
      mpg123_getstate(handle.get(), MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK && encoderDelay >= 0;
  // Must be read before the scan, which replaces it with the counted length. With an info frame,
  // 441000 stated but 300000 counted is refused below; without one it is only an estimate and is
  // not compared.
  const off_t stated = mpg123_length(handle.get());
  if (mpg123_scan(handle.get()) != MPG123_OK) {
    return nullptr;
  }
  const off_t frames = mpg123_length(handle.get());
  if (frames <= 0 || rate <= 0 || channels < 1) {
    return nullptr;
  }
  if (hasInfoFrame && frames < stated) {
    return nullptr;  // cut off
  }
  mpg123_format_none(handle.get());
  mpg123_format(handle.get(), rate, channels, MPG123_ENC_FLOAT_32);  // no format change mid-file
  if (mpg123_seek(handle.get(), 0, SEEK_SET) != 0) {
    return nullptr;
  }
  error = FSOUND_ERR_NONE;
  return std::make_unique<Mpg123Decoder>(std::move(file), std::move(handle), channels, static_cast<int>(rate), frames);
}

}  // namespace tracksound
