// SPDX-License-Identifier: MIT
#include "xm_shape.h"

#include "tracksound.h"

#include <cstring>

namespace tracksound {
namespace {

constexpr char kMagic[] = "Extended Module: ";
constexpr std::size_t kHeaderSizeAt = 60;
constexpr std::size_t kChannelCountAt = 68;
constexpr std::size_t kPatternCountAt = 70;
constexpr std::size_t kInstrumentCountAt = 72;
constexpr std::size_t kPatternRowsAt = 5;           // within a pattern header
constexpr std::size_t kPatternPackedSizeAt = 7;     // within a pattern header
constexpr std::size_t kSampleCountAt = 27;          // within an instrument header
constexpr std::size_t kSampleHeaderSizeAt = 29;     // within an instrument header
constexpr std::uint64_t kMinInstrumentHeader = 33;  // up to and with the sample header size
constexpr std::uint64_t kMinSampleHeader = 40;
// The song extension some trackers append: its tag, then fields of a four-letter code
// (stored reversed), a 16-bit size and a little-endian value.
constexpr char kSongExtension[] = "STPM";
constexpr char kTempoModeCode[] = "..MT";
constexpr char kRowsPerBeatCode[] = ".BPR";
constexpr std::uint64_t kExtensionFieldHeader = 6;

// Little-endian reads that report running off the end instead of reading past it.
class Reader {
 public:
  Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool u16(std::uint64_t at, std::uint64_t &out) const { return read(at, 2, out); }
  bool u32(std::uint64_t at, std::uint64_t &out) const { return read(at, 4, out); }
  // Up to 4 bytes; a field of another size reads as its first 4 bytes, as libopenmpt reads it.
  bool sized(std::uint64_t at, std::uint64_t bytes, std::uint64_t &out) const {
    return read(at, static_cast<std::size_t>(bytes < 4 ? bytes : 4), out);
  }
  bool tagAt(std::uint64_t at, const char *tag) const {
    return at <= size_ && size_ - at >= 4 && std::memcmp(data_ + at, tag, 4) == 0;
  }
  std::size_t size() const { return size_; }

 private:
  bool read(std::uint64_t at, std::size_t bytes, std::uint64_t &out) const {
    if (at > size_ || size_ - at < bytes) {
      return false;
    }
    out = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
      out |= static_cast<std::uint64_t>(data_[at + i]) << (8 * i);
    }
    return true;
  }
  const std::uint8_t *data_;
  std::size_t size_;
};

bool isXm(const std::uint8_t *data, std::size_t size) {
  const std::size_t magicLength = sizeof kMagic - 1;
  return size >= magicLength && std::memcmp(data, kMagic, magicLength) == 0;
}

// The tempo fields of the song extension, found after the samples: other chunks (comments,
// names, plugins, instrument extensions) may come first, so the tag is searched for.
TempoModel readTempoModel(const Reader &r, std::uint64_t from) {
  TempoModel model;
  std::uint64_t at = from;
  while (at < r.size() && !r.tagAt(at, kSongExtension)) {
    ++at;
  }
  if (at >= r.size()) {
    return model;
  }
  at += 4;
  std::uint64_t fieldSize = 0, value = 0;
  while (r.u16(at + 4, fieldSize) && at + kExtensionFieldHeader + fieldSize <= r.size()) {
    const std::uint64_t valueAt = at + kExtensionFieldHeader;
    if (r.tagAt(at, kTempoModeCode) && r.sized(valueAt, fieldSize, value)) {
      if (value == 1) {
        model.mode = TempoModel::Mode::Alternative;
      }
      if (value == 2) {
        model.mode = TempoModel::Mode::Modern;
      }
    } else if (r.tagAt(at, kRowsPerBeatCode) && r.sized(valueAt, fieldSize, value) && value > 0) {
      model.rowsPerBeat = static_cast<int>(value < 0xFFFF ? value : 0xFFFF);
    }
    at = valueAt + fieldSize;
  }
  return model;
}

}  // namespace

// One walk through the file's structure, as far as it reaches.
XmShape xmShape(const std::uint8_t *data, std::size_t size) {
  XmShape shape;
  if (!isXm(data, size)) {
    return shape;
  }
  const Reader r(data, size);
  const auto cut = [&] {
    shape.complete = false;
    return shape;
  };
  const auto overLimit = [&] {
    shape.withinLimits = false;
    return shape;
  };
  std::uint64_t headerSize, channels, patterns, instruments;
  if (!r.u32(kHeaderSizeAt, headerSize) || !r.u16(kChannelCountAt, channels) || !r.u16(kPatternCountAt, patterns) ||
      !r.u16(kInstrumentCountAt, instruments)) {
    return cut();
  }
  if (channels > FMUSIC_MAX_CHANNELS || patterns > FMUSIC_MAX_PATTERNS) {
    return overLimit();
  }
  std::uint64_t at = kHeaderSizeAt + headerSize;
  std::uint64_t cells = 0;
  for (std::uint64_t p = 0; p < patterns; ++p) {
    std::uint64_t patternHeader, rows, packed;
    if (!r.u32(at, patternHeader) || !r.u16(at + kPatternRowsAt, rows) || !r.u16(at + kPatternPackedSizeAt, packed)) {
      return cut();
    }
    cells += rows * channels;
    if (rows > FMUSIC_MAX_ROWS || cells > FMUSIC_MAX_PATTERN_CELLS) {
      return overLimit();
    }
    at += patternHeader + packed;
  }
  std::uint64_t samples = 0;
  for (std::uint64_t i = 0; i < instruments; ++i) {
    std::uint64_t instrumentHeader, count, sampleHeader = 0, sampleBytes = 0;
    if (!r.u32(at, instrumentHeader) || !r.u16(at + kSampleCountAt, count)) {
      return cut();
    }
    samples += count;
    if (samples > FMUSIC_MAX_SAMPLES) {
      return overLimit();
    }
    if (count > 0 && !r.u32(at + kSampleHeaderSizeAt, sampleHeader)) {
      return cut();
    }
    // Odd sizes that libopenmpt mends itself: the walk cannot tell, so it does not judge.
    if (count > 0 && (instrumentHeader < kMinInstrumentHeader || sampleHeader < kMinSampleHeader)) {
      return shape;
    }
    at += instrumentHeader;
    for (std::uint64_t s = 0; s < count; ++s) {
      std::uint64_t length;
      if (!r.u32(at + s * sampleHeader, length)) {
        return cut();
      }
      sampleBytes += length;
    }
    at += count * sampleHeader + sampleBytes;
  }
  if (at > size) {
    return cut();
  }
  shape.tempo = readTempoModel(r, at);
  return shape;
}

}  // namespace tracksound
