// SPDX-License-Identifier: MIT
#include "module_player.h"

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>

namespace tracksound {
namespace {

// Pattern values as libopenmpt reports them, whatever the file format.
constexpr std::uint8_t kFirstNote = 1;
constexpr std::uint8_t kLastNote = 120;  // above: key-off, note-cut, fade
constexpr std::uint8_t kEffectTonePortamento = 4;
constexpr std::uint8_t kEffectTonePortamentoVolumeSlide = 6;
constexpr std::uint8_t kVolumeTonePortamento = 11;
constexpr std::uint8_t kEffectPositionJump = 12;
constexpr std::uint8_t kEffectPatternBreak = 14;
constexpr std::uint8_t kEffectExtendedMod = 19;  // MOD and XM Exy: 6 pattern loop, E pattern delay
constexpr std::uint8_t kEffectExtendedS3m = 20;  // S3M and IT Sxy: B pattern loop, E pattern delay, 6 ticks more

// A row's start is found by rendering the frames around its expected start in
// steps this small: the position heard is late by less than a step.
constexpr std::size_t kFineStep = 1;
constexpr std::int64_t kFineZone = 32;

bool underTonePortamento(std::uint8_t effect, std::uint8_t volumeEffect) {
  return effect == kEffectTonePortamento || effect == kEffectTonePortamentoVolumeSlide ||
         volumeEffect == kVolumeTonePortamento;
}

}  // namespace

ModulePlayer::ModulePlayer(std::unique_ptr<openmpt::module> module, TempoModel tempo)
    : module_(std::move(module)), tempo_(tempo) {
  module_->set_repeat_count(0);
  lastInstrument_.assign(static_cast<std::size_t>(std::max(module_->get_num_channels(), 0)), 0);
}

ModulePlayer::~ModulePlayer() = default;

void ModulePlayer::play() {
  module_->set_position_order_row(0, 0);
  jumpedTo(0);
  resetChannels();
  playing_ = true;
}

void ModulePlayer::stopHeardAt(std::int64_t frame) {
  playing_ = false;
  timeline_.dropAfter(frame);
}

void ModulePlayer::setLooping(bool looping) { module_->set_repeat_count(looping ? -1 : 0); }

int ModulePlayer::numOrders() const { return module_->get_num_orders(); }

bool ModulePlayer::setOrder(int order) {
  if (order < 0 || order >= numOrders()) {
    return false;
  }
  module_->set_position_order_row(order, 0);
  jumpedTo(order);
  return true;
}

void ModulePlayer::jumpedTo(int order) {
  order_ = order;
  row_ = 0;
  rowFrames_ = 0;
  rowPending_ = true;
  timeline_.reset(order, 0);
}

void ModulePlayer::resetChannels() { std::fill(lastInstrument_.begin(), lastInstrument_.end(), 0); }

void ModulePlayer::renderAdd(float *mix, float *scratch, int frames, int rate,
                             std::vector<InstrumentTrigger> &triggers) {
  if (!playing_) {
    return;
  }
  const std::size_t done = render(scratch, static_cast<std::size_t>(frames), rate, triggers);
  if (mix == nullptr) {
    return;
  }
  const float gain = gain_;
  for (std::size_t i = 0; i < 2 * done; ++i) {
    mix[i] += gain * scratch[i];
  }
}

std::size_t ModulePlayer::render(float *scratch, std::size_t wanted, int rate,
                                 std::vector<InstrumentTrigger> &triggers) {
  std::size_t done = 0;
  while (done < wanted) {
    const std::size_t chunk = std::min(wanted - done, framesBeforeRowEnd(rate));
    std::size_t got = 0;
    try {
      got = module_->read_interleaved_stereo(rate, chunk, scratch + 2 * done);
    } catch (const openmpt::exception &) {
      // A song libopenmpt cannot render further stops, like one that has ended.
    }
    const std::int64_t first = nextFrame_;
    nextFrame_ += static_cast<std::int64_t>(got);
    done += got;
    if (got < chunk) {  // the end, and not looping: the position read now is past it
      playing_ = false;
      break;
    }
    const int order = module_->get_current_order();
    const int row = module_->get_current_row();
    if (rowPending_ || order != order_ || row != row_) {
      order_ = order;
      row_ = row;
      // After a jump the row starts with the chunk; otherwise somewhere in it, and
      // its last frame is the first one surely heard as the new row.
      rowBegun(rowPending_ ? first : nextFrame_ - 1, rate, triggers);
      rowPending_ = false;
    } else if (mayRepeat_ && rowFrames_ > 0 && nextFrame_ >= rowStart_ + rowFrames_ + kFineZone) {
      // Played again from its end on: the position cannot show it, its length does.
      rowBegun(rowStart_ + rowFrames_, rate, triggers);
    }
  }
  return done;
}

// Large blocks until just before the row is due to end, then fine steps: no block
// reaches past the start of the next row, however short the rows.
std::size_t ModulePlayer::framesBeforeRowEnd(int rate) {
  if (rowPending_ || rowFrames_ <= 0) {
    return kFineStep;
  }
  // Longer than expected (a tempo slide): it goes on for whole ticks.
  const auto tick = static_cast<std::int64_t>(tickFrames(rate));
  while (!mayRepeat_ && tick > 0 && nextFrame_ >= rowStart_ + rowFrames_ + kFineZone) {
    rowFrames_ += tick;
  }
  const std::int64_t ahead = rowStart_ + rowFrames_ - kFineZone - nextFrame_;
  return ahead > static_cast<std::int64_t>(kFineStep) ? static_cast<std::size_t>(ahead) : kFineStep;
}

// In frames, fractional in the modern tempo mode, where libopenmpt carries the
// fractions from tick to tick: rows then start within a frame of a multiple of it.
double ModulePlayer::tickFrames(int rate) const {
  const double frames = rate;
  switch (tempo_.mode) {
    case TempoModel::Mode::Modern: {
      // The tempo with its fraction, which libopenmpt reports as the BPM in this mode.
      const double ticksPerMinute =
          module_->get_current_estimated_bpm() * tempo_.rowsPerBeat * std::max(module_->get_current_speed(), 0);
      return ticksPerMinute > 0.0 ? frames * 60.0 / ticksPerMinute : 0.0;
    }
    case TempoModel::Mode::Alternative: {
      const int tempo = module_->get_current_tempo();
      return tempo > 0 ? std::floor(frames / tempo) : 0.0;
    }
    case TempoModel::Mode::Classic: break;
  }
  const int tempo = module_->get_current_tempo();
  return tempo > 0 ? std::floor(frames * 5.0 / (2.0 * tempo)) : 0.0;
}

void ModulePlayer::rowBegun(std::int64_t frame, int rate, std::vector<InstrumentTrigger> &triggers) {
  timeline_.push({frame, order_, row_});
  rowStart_ = frame;
  readRowFlow(rate);
  scanRow(frame, triggers);
}

// The row's length from its speed, tempo and delays, and whether it may follow
// itself: only a one-row pattern, a pattern loop, a jump or a break lead back to
// the same position.
void ModulePlayer::readRowFlow(int rate) {
  const int pattern = module_->get_order_pattern(order_);
  const int rows = pattern < 0 ? 0 : module_->get_pattern_num_rows(pattern);
  mayRepeat_ = rows == 1;
  int delayRows = -1;   // the first pattern delay of the row counts
  int delayTicks = -1;  // likewise the first fine pattern delay
  const int channels = row_ >= 0 && row_ < rows ? static_cast<int>(lastInstrument_.size()) : 0;
  for (int channel = 0; channel < channels; ++channel) {
    const std::uint8_t effect =
        module_->get_pattern_row_channel_command(pattern, row_, channel, openmpt::module::command_effect);
    const std::uint8_t param =
        module_->get_pattern_row_channel_command(pattern, row_, channel, openmpt::module::command_parameter);
    const int command = param >> 4, value = param & 0x0F;
    if (effect == kEffectPositionJump || effect == kEffectPatternBreak) {
      mayRepeat_ = true;
    }
    if (effect != kEffectExtendedMod && effect != kEffectExtendedS3m) {
      continue;
    }
    const int loop = effect == kEffectExtendedMod ? 0x6 : 0xB;
    if (command == loop && value != 0) {
      mayRepeat_ = true;
    }
    if (command == 0xE && delayRows < 0) {
      delayRows = value;
    }
    if (effect == kEffectExtendedS3m && command == 0x6 && delayTicks < 0) {
      delayTicks = value;
    }
  }
  const int ticks =
      (std::max(module_->get_current_speed(), 0) + std::max(delayTicks, 0)) * (1 + std::max(delayRows, 0));
  rowFrames_ = static_cast<std::int64_t>(ticks * tickFrames(rate));
}

// A note 1..120 triggers the cell's instrument or else the channel's last one,
// unless tone portamento bends the playing note towards it instead.
void ModulePlayer::scanRow(std::int64_t frame, std::vector<InstrumentTrigger> &triggers) {
  const int pattern = module_->get_order_pattern(order_);
  if (pattern < 0 || row_ < 0 || row_ >= module_->get_pattern_num_rows(pattern)) {
    return;
  }
  const int channels = static_cast<int>(lastInstrument_.size());
  for (int channel = 0; channel < channels; ++channel) {
    const auto cell = [&](int command) {
      return module_->get_pattern_row_channel_command(pattern, row_, channel, command);
    };
    const std::uint8_t instrument = cell(openmpt::module::command_instrument);
    std::uint8_t &last = lastInstrument_[static_cast<std::size_t>(channel)];
    if (instrument != 0) {
      last = instrument;
    }
    const std::uint8_t note = cell(openmpt::module::command_note);
    if (note < kFirstNote || note > kLastNote || last == 0) {
      continue;
    }
    if (underTonePortamento(cell(openmpt::module::command_effect), cell(openmpt::module::command_volumeffect))) {
      continue;
    }
    const auto index = static_cast<unsigned char>(last - 1);
    if (callbacks_[index] != nullptr) {
      triggers.push_back({this, index, frame});
    }
  }
}

}  // namespace tracksound
