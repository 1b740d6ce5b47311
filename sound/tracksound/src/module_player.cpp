#include "module_player.h"

#include <algorithm>

#include <libopenmpt/libopenmpt.hpp>

namespace tracksound {
namespace {

// Pattern values as libopenmpt reports them, whatever the file format.
constexpr std::uint8_t kFirstNote = 1;
constexpr std::uint8_t kLastNote = 120;  // above: key-off, note-cut, fade
constexpr std::uint8_t kEffectTonePortamento = 4;
constexpr std::uint8_t kEffectTonePortamentoVolumeSlide = 6;
constexpr std::uint8_t kVolumeTonePortamento = 11;

bool underTonePortamento(std::uint8_t effect, std::uint8_t volumeEffect) {
  return effect == kEffectTonePortamento || effect == kEffectTonePortamentoVolumeSlide ||
         volumeEffect == kVolumeTonePortamento;
}

}  // namespace

ModulePlayer::ModulePlayer(std::unique_ptr<openmpt::module> module) : module_(std::move(module)) {
  module_->set_repeat_count(0);
  lastInstrument_.assign(static_cast<std::size_t>(std::max(module_->get_num_channels(), 0)), 0);
}

ModulePlayer::~ModulePlayer() = default;

void ModulePlayer::play() {
  module_->set_position_order_row(0, 0);
  order_ = 0;
  row_ = 0;
  scannedOrder_ = scannedRow_ = -1;
  resetChannels();
  playing_ = true;
}

void ModulePlayer::setLooping(bool looping) { module_->set_repeat_count(looping ? -1 : 0); }

int ModulePlayer::numOrders() const { return module_->get_num_orders(); }

bool ModulePlayer::setOrder(int order) {
  if (order < 0 || order >= numOrders()) return false;
  module_->set_position_order_row(order, 0);
  order_ = order;
  row_ = 0;
  scannedOrder_ = scannedRow_ = -1;
  return true;
}

void ModulePlayer::resetChannels() { std::fill(lastInstrument_.begin(), lastInstrument_.end(), 0); }

void ModulePlayer::renderAdd(float *mix, float *scratch, int frames, int rate,
                             std::vector<InstrumentTrigger> &triggers) {
  if (!playing_) return;
  std::size_t done = 0;
  const auto wanted = static_cast<std::size_t>(frames);
  while (done < wanted) {
    std::size_t got = 0;
    try {
      got = module_->read_interleaved_stereo(rate, wanted - done, scratch + 2 * done);
    } catch (const openmpt::exception &) {
      // A song libopenmpt cannot render further stops, like one that has ended.
    }
    if (got == 0) {  // the end, and not looping
      playing_ = false;
      break;
    }
    done += got;
  }
  const float gain = gain_;
  for (std::size_t i = 0; i < 2 * done; ++i) mix[i] += gain * scratch[i];
  if (!playing_) return;
  order_ = module_->get_current_order();
  row_ = module_->get_current_row();
  if (order_ != scannedOrder_ || row_ != scannedRow_) scanRow(triggers);
}

// A note 1..120 triggers the cell's instrument or else the channel's last one,
// unless tone portamento bends the playing note towards it instead.
void ModulePlayer::scanRow(std::vector<InstrumentTrigger> &triggers) {
  scannedOrder_ = order_;
  scannedRow_ = row_;
  const int pattern = module_->get_order_pattern(order_);
  if (pattern < 0 || row_ < 0 || row_ >= module_->get_pattern_num_rows(pattern)) return;
  const int channels = static_cast<int>(lastInstrument_.size());
  for (int channel = 0; channel < channels; ++channel) {
    const auto cell = [&](int command) {
      return module_->get_pattern_row_channel_command(pattern, row_, channel, command);
    };
    const std::uint8_t instrument = cell(openmpt::module::command_instrument);
    std::uint8_t &last = lastInstrument_[static_cast<std::size_t>(channel)];
    if (instrument != 0) last = instrument;
    const std::uint8_t note = cell(openmpt::module::command_note);
    if (note < kFirstNote || note > kLastNote || last == 0) continue;
    if (underTonePortamento(cell(openmpt::module::command_effect), cell(openmpt::module::command_volumeffect)))
      continue;
    const auto index = static_cast<unsigned char>(last - 1);
    if (callbacks_[index] != nullptr) triggers.push_back({this, index});
  }
}

}  // namespace tracksound
