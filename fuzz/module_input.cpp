// SPDX-License-Identifier: MIT
// Arbitrary bytes as a music module: loaded the way FMUSIC_LoadSong loads,
// mixed for a few seconds of song time with a callback on every instrument
// (order jumps and looping included), then freed. The mixer is driven
// directly, so no real-time output slows the run.
#include "input_file.h"
#include "inputs.h"
#include "mixer.h"
#include "module_loader.h"
#include "module_player.h"
#include "tracksound.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace tracksound;

namespace {

constexpr int kRate = 8000;  // low, for more song time per run
constexpr int kBlocks = 64;  // about 2 s of song at kRate
constexpr int kInstrumentSlots = 256;

void onNote(FMUSIC_MODULE *, unsigned char) {}

void check(bool ok) {
  if (!ok) {
    std::abort();
  }
}

}  // namespace

namespace fuzz {

void moduleInput(const std::uint8_t *data, std::size_t size) {
  int error = -1;
  std::unique_ptr<ModulePlayer> loaded = loadModule(fuzz::writeInput(data, size), error);
  if (!loaded) {
    check(error == FSOUND_ERR_FILE_FORMAT || error == FSOUND_ERR_FILE_BAD);
    return;
  }
  check(error == FSOUND_ERR_NONE);

  Mixer mixer;
  mixer.setRate(kRate);
  ModulePlayer *player = nullptr;
  int orders = 0;
  {
    MutexLock lock(mixer.state());
    player = mixer.addModule(std::move(loaded));
    for (int i = 0; i < kInstrumentSlots; ++i) {
      player->setCallback(i, &onNote);
    }
    orders = player->numOrders();
    check(orders >= 1);
    player->play();
    mixer.startModule(*player);
  }

  std::vector<float> block(2 * kMixBlockFrames);
  for (int b = 0; b < kBlocks; ++b) {
    if (b == kBlocks / 2) {
      MutexLock lock(mixer.state());
      player->setLooping(true);
      check(player->setOrder(orders - 1));
      mixer.startModule(*player);
      check(!player->setOrder(orders));
    }
    mixer.mixFloat(block.data(), kMixBlockFrames);
    for (float sample : block) {
      check(std::isfinite(sample) && sample >= -1.0f && sample <= 1.0f);
    }
    MutexLock lock(mixer.state());
    const std::int64_t heard = mixer.mixedFrames();
    check(player->order(heard) >= 0 && player->order(heard) < orders && player->row(heard) >= 0);
  }

  std::unique_ptr<ModulePlayer> freed;
  {
    MutexLock lock(mixer.state());
    freed = mixer.removeModule(player);
  }
  check(freed != nullptr);
}

}  // namespace fuzz
