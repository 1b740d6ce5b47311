/*
 * Checks whether an XM file in memory is long enough for what it declares by walking it from the
 * header through the patterns to the instruments. One running offset carries the walk, stepping
 * over packed patterns and sample data by their declared sizes without decoding them. Reader
 * bounds each read, so a walk that leaves the file ends in false. Data without the XM magic, or
 * with header sizes too small to follow, gets true.
 */
#include "xm_extent.h"

#include <cstring>

namespace tracksound {
namespace {

constexpr char kMagic[] = "Extended Module: ";
constexpr std::size_t kHeaderSizeAt = 60;
constexpr std::size_t kPatternCountAt = 70;
constexpr std::size_t kInstrumentCountAt = 72;
constexpr std::size_t kSampleCountAt = 27;       // within an instrument header
constexpr std::size_t kSampleHeaderSizeAt = 29;  // within an instrument header
constexpr std::uint64_t kMinInstrumentHeader = 33;  // up to and with the sample header size
constexpr std::uint64_t kMinSampleHeader = 40;

// Little-endian reads that report running off the end instead of reading past it.
class Reader {
 public:
  Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool u16(std::size_t at, std::uint64_t &out) const { return read(at, 2, out); }
  bool u32(std::size_t at, std::uint64_t &out) const { return read(at, 4, out); }

 private:
  bool read(std::size_t at, std::size_t bytes, std::uint64_t &out) const {
    // The order matters: with at beyond size_, size_ - at would wrap to a huge value and let the
    // read through.
    if (at > size_ || size_ - at < bytes) return false;
    out = 0;
    for (std::size_t i = 0; i < bytes; ++i) out |= static_cast<std::uint64_t>(data_[at + i]) << (8 * i);
    return true;
  }
  const std::uint8_t *data_;
  std::size_t size_;
};

}  // namespace

bool xmComplete(const std::uint8_t *data, std::size_t size) {
  const std::size_t magicLength = sizeof kMagic - 1;
  if (size < magicLength || std::memcmp(data, kMagic, magicLength) != 0) return true;
  const Reader r(data, size);
  std::uint64_t headerSize, patterns, instruments;
  if (!r.u32(kHeaderSizeAt, headerSize) || !r.u16(kPatternCountAt, patterns) ||
      !r.u16(kInstrumentCountAt, instruments))
    return false;
  // The header size counts from its own field at 60, so a size of 276 puts the first pattern at
  // 336.
  std::uint64_t at = kHeaderSizeAt + headerSize;
  for (std::uint64_t p = 0; p < patterns; ++p) {
    std::uint64_t patternHeader, packed;
    if (!r.u32(at, patternHeader) || !r.u16(at + 7, packed)) return false;
    at += patternHeader + packed;
  }
  for (std::uint64_t i = 0; i < instruments; ++i) {
    std::uint64_t instrumentHeader, samples, sampleHeader = 0, sampleBytes = 0;
    if (!r.u32(at, instrumentHeader) || !r.u16(at + kSampleCountAt, samples)) return false;
    if (samples > 0 && !r.u32(at + kSampleHeaderSizeAt, sampleHeader)) return false;
    // Odd sizes that libopenmpt mends itself: the walk cannot tell, so it does not judge.
    if (samples > 0 && (instrumentHeader < kMinInstrumentHeader || sampleHeader < kMinSampleHeader)) return true;
    at += instrumentHeader;
    for (std::uint64_t s = 0; s < samples; ++s) {
      std::uint64_t length;
      if (!r.u32(at + s * sampleHeader, length)) return false;
      sampleBytes += length;
    }
    at += samples * sampleHeader + sampleBytes;
  }
  // The last block of pattern or sample data is stepped over, not read, so a cut inside it shows
  // up only here.
  return at <= size;
}

}  // namespace tracksound
