// Instrument events: queued by the library's mixing thread, delivered to Python by update().
#pragma once

#include <boost/python/object_fwd.hpp>

#include <tracksound.h>

#include <cstddef>

struct InstEvent {
  FMUSIC_MODULE *module;
  unsigned char instrument;
};

// The library's instrument callback: queues the event and nothing else. Any thread.
void onInstrument(FMUSIC_MODULE *module, unsigned char instrument);

// Calls the callable of each queued event's module, oldest first; events of modules without
// one are dropped. A raising callable stops delivery and its exception propagates, leaving
// the later events queued. Python thread only.
void deliverInstEvents();

// Stores `callable` for `module`, releasing the one it replaces. Python thread only.
void setModuleCallback(FMUSIC_MODULE *module, const boost::python::object &callable);

// Drops the module's callable and its queued events, so that a module later loaded at the
// same address inherits neither. Python thread only, after the library has freed the module.
void forgetModule(FMUSIC_MODULE *module);

// Events waiting for delivery.
std::size_t queuedInstEvents();
