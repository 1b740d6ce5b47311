// SPDX-License-Identifier: MIT
// Instrument events: recorded by the library's mixing thread, delivered to Python by update()
// once they are heard.
#pragma once

#include "inst_event_ring.h"

#include <boost/python/object_fwd.hpp>
#include <tracksound.h>

#include <cstddef>
#include <cstdint>

// Events kept at most, recorded and undelivered alike; beyond that the oldest are dropped.
constexpr std::size_t kKeptInstEvents = InstEventRing::kCapacity;

// The library's instrument callback: records the event with the frame at which its note is
// heard, and nothing else. Mixing thread; never allocates, locks or waits.
void onInstrument(FMUSIC_MODULE *module, unsigned char instrument);

// Calls the callable of each event heard by the start of the call (frame before
// TRACKSOUND_GetHeardFrame() then: the frames before it are heard), in the order they are heard, equal frames in the
// order recorded; later events wait for a later call. Events of modules without a callable are dropped. A raising
// callable stops delivery and its exception propagates, leaving the later events waiting. Python threads only;
// callables may call it again.
void deliverInstEvents();

// Whether the output plays what was mixed ahead of its listener whatever happens (a device),
// rather than dropping it when a song stops or moves (the silent output). Set by the System
// before any song plays; a device is assumed until then.
void setMixedAheadIsHeard(bool heard);

// After `module` stopped or moved when TRACKSOUND_GetHeardFrame() was `heard`: where what was
// mixed ahead is dropped, drops the module's events of notes from that frame on, which nobody
// hears. Python thread only.
void dropEventsNeverHeard(FMUSIC_MODULE *module, long long heard);

// Stores `callable` for `module`, releasing the one it replaces. Python thread only.
void setModuleCallback(FMUSIC_MODULE *module, const boost::python::object &callable);

// Drops the module's callable and its waiting events once the library has freed the module:
// its handle never comes back, so nothing of it is delivered again, and the callable (with
// whatever it holds) is released now rather than at exit. Python thread only.
void forgetModule(FMUSIC_MODULE *module);

// Events recorded and not yet delivered or dropped. Python thread only.
std::size_t queuedInstEvents();

// Events lost so far because more were waiting than are kept. Python thread only.
std::uint64_t droppedInstEvents();
