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
    FMUSIC_StopSong(handle_.get());
  }
  trace("~fmodSound()\n");
}

FMUSIC_MODULE *fmodSound::module() const {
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

void fmodSound::stop() {
  FMUSIC_MODULE *song = module();
  trace("stopsound()\n");
  FMUSIC_StopSong(song);
}

int fmodSound::getOrder() { return FMUSIC_GetOrder(module()); }

int fmodSound::getMaxOrder() { return FMUSIC_GetNumOrders(module()); }

void fmodSound::setOrder(int order) { FMUSIC_SetOrder(module(), order); }

void fmodSound::setInstCallback(boost::python::object callable) {
  FMUSIC_MODULE *song = module();
  trace("setinstcallback\n");
  setModuleCallback(song, callable);
}
