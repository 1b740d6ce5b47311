// SPDX-License-Identifier: MIT
#include "fmod_sound.h"

#include "inst_events.h"
#include "trace.h"

#include <boost/python/object.hpp>

#include <stdexcept>
#include <utility>

namespace {

// Instruments 0 to 29 report events; higher ones never do.
constexpr int kReportedInstruments = 30;

}  // namespace

void FreeSong::operator()(FMUSIC_MODULE *module) const {
  FMUSIC_FreeSong(module);
  forgetModule(module);
}

fmodSound::fmodSound() { trace("fmodSound()\n"); }

fmodSound::fmodSound(std::shared_ptr<FMUSIC_MODULE> module) : handle_(std::move(module)) { trace("fmodSound(a);\n"); }

fmodSound::~fmodSound() {
  trace("stopsound()\n");
  if (handle_) {
    const long long heard = TRACKSOUND_GetHeardFrame();
    FMUSIC_StopSong(handle_.get());
    dropEventsNeverHeard(handle_.get(), heard);
  }
  trace("~fmodSound()\n");
}

void fmodSound::close() {
  closed_ = true;
  if (handle_) {
    const long long heard = TRACKSOUND_GetHeardFrame();
    FMUSIC_StopSong(handle_.get());
    dropEventsNeverHeard(handle_.get(), heard);
    handle_.reset();
  }
}

FMUSIC_MODULE *fmodSound::module() const {
  if (closed_) {
    throw std::invalid_argument("this Sound is closed");
  }
  if (!handle_) {
    throw std::runtime_error("this Sound holds no music module");
  }
  return handle_.get();
}

void fmodSound::play() {
  FMUSIC_MODULE *song = module();
  trace("playsound()\n");
  // Callbacks before the song starts, so the first row's events are not lost.
  for (int instrument = 0; instrument < kReportedInstruments; ++instrument) {
    FMUSIC_SetInstCallback(song, onInstrument, instrument);
  }
  FMUSIC_PlaySong(song);
}

// What was mixed ahead of the frame heard when the song stops or moves may be dropped by the
// library, and with it the notes whose events wait here. A stop records nothing more, so the
// events are dropped after it, once the last callbacks of the old position have run; a move
// records the new position's notes at once, so the old ones are dropped before it.
void fmodSound::stop() {
  FMUSIC_MODULE *song = module();
  trace("stopsound()\n");
  const long long heard = TRACKSOUND_GetHeardFrame();
  FMUSIC_StopSong(song);
  dropEventsNeverHeard(song, heard);
}

int fmodSound::getOrder() { return FMUSIC_GetOrder(module()); }

int fmodSound::getMaxOrder() { return FMUSIC_GetNumOrders(module()); }

void fmodSound::setOrder(int order) {
  FMUSIC_MODULE *song = module();
  if (order >= 0 && order < FMUSIC_GetNumOrders(song)) {
    dropEventsNeverHeard(song, TRACKSOUND_GetHeardFrame());
  }
  FMUSIC_SetOrder(song, order);
}

void fmodSound::setInstCallback(boost::python::object callable) {
  FMUSIC_MODULE *song = module();
  trace("setinstcallback\n");
  setModuleCallback(song, callable);
}
