// SPDX-License-Identifier: MIT
// Native cost of the sonavox calls a script makes once per frame: update() with no events and
// with 100 queued events (each delivered to a Python callable), one density query over all 512
// bins, and one spectrum update. The library runs on its silent output with nothing playing.
#include "fmod_fft.h"
#include "fmod_system.h"
#include "inst_events.h"

#include <boost/python.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;
constexpr int kEventsPerUpdate = 100;

// Best and median ns per call over `kRounds` rounds of `calls` calls; `prepare` runs untimed
// before each call.
template <typename Prepare, typename Call>
void report(const char *name, int calls, Prepare prepare, Call call) {
  std::vector<double> perCall;
  for (int round = 0; round < kRounds; ++round) {
    Clock::duration spent{};
    for (int i = 0; i < calls; ++i) {
      prepare();
      const auto start = Clock::now();
      call();
      spent += Clock::now() - start;
    }
    perCall.push_back(std::chrono::duration<double, std::nano>(spent).count() / calls);
  }
  std::sort(perCall.begin(), perCall.end());
  std::printf("%-48s best %10.1f ns   median %10.1f ns\n", name, perCall.front(), perCall[perCall.size() / 2]);
}

template <typename Call>
void report(const char *name, int calls, Call call) {
  report(
      name, calls, [] {}, call);
}

volatile float sink;

}  // namespace

int main() {
  Py_Initialize();
  namespace bp = boost::python;
  try {
    // A callable of C's speed, so the figures are sonavox's and not the callback's.
    bp::object last = bp::import("collections").attr("deque")(bp::list(), 1);
    bp::object callable = last.attr("append");

    fmodSystem system(false);
    // Events need a registered module, not a loaded song: any distinct address will do.
    static char moduleAddress;
    auto *module = reinterpret_cast<FMUSIC_MODULE *>(&moduleAddress);
    setModuleCallback(module, callable);

    report("update(), no events", 20000, [&] { system.update(); });
    // Recorded outside the library's callback, the events carry no heard frame: due at once.
    report(
        "update(), 100 queued events", 2000,
        [&] {
          for (int i = 0; i < kEventsPerUpdate; ++i) {
            onInstrument(module, static_cast<unsigned char>(i % 30));
          }
        },
        [&] { system.update(); });
    // Drained every 100 events, as a script's frame would, so the queue stays small.
    int pushed = 0;
    report(
        "onInstrument (mixing thread's share)", 200000,
        [&] {
          if (++pushed % kEventsPerUpdate == 0) {
            system.update();
          }
        },
        [&] { onInstrument(module, 7); });
    system.update();

    fmodFFT fft;
    fft.updateSpectrum(1.0f);
    report("getSpectralDensity(0, 512)", 200000, [&] { sink = fft.getSpectralDensity(0, 512); });
    report("updateSpectrum(0.5)", 200000, [&] { fft.updateSpectrum(0.5f); });
    report("  of which the library's FSOUND_DSP_GetSpectrum", 200000, [&] { sink = FSOUND_DSP_GetSpectrum()[0]; });

    std::printf("events left undelivered: %zu, last delivered: %d\n", queuedInstEvents(),
                static_cast<int>(bp::extract<int>(last[0])));
  } catch (const bp::error_already_set &) {
    PyErr_Print();
    return 1;
  }
  return 0;
}
