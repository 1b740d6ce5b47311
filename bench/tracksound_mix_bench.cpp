// SPDX-License-Identifier: MIT
// Mixing cost per second of music: the sound library's mixer playing a song
// (render, volume, clip, spectrum history, row scan, callbacks) against
// libopenmpt rendering the same song alone. CPU time of the rendering thread;
// the variants take turns in every round so machine noise hits them alike. The
// user-space instructions they retire (when the kernel lets us count them) do not
// depend on the machine's load at all.
//
//   tracksound_mix_bench [SONG] [SECONDS_OF_MUSIC] [ROUNDS]
#include "mixer.h"
#include "module_loader.h"
#include "module_player.h"

#include <libopenmpt/libopenmpt.hpp>
#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kLargeBlock = 4096;
constexpr int kCallbackInstruments = 30;  // as the Python module registers them

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Instructions retired in user space by the calling thread; -1 where perf events are not allowed.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  long long read() const {
    long long count = -1;
    if (fd_ < 0 || ::read(fd_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) {
      return -1;
    }
    return count;
  }

 private:
  int fd_ = -1;
};

struct Cost {
  double cpuSeconds;
  long long instructions;  // -1 when not counted
};

// Times `work` on this thread.
template <typename Work>
Cost measure(Work &&work) {
  const InstructionCounter counter;
  const long long instructionsBefore = counter.read();
  const double start = threadSeconds();
  work();
  const double cpu = threadSeconds() - start;
  const long long instructionsAfter = counter.read();
  return {cpu, instructionsBefore < 0 ? -1 : instructionsAfter - instructionsBefore};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::atomic<long> callbacks{0};
void countCallback(FMUSIC_MODULE *, unsigned char) { callbacks.fetch_add(1, std::memory_order_relaxed); }

// Cost of rendering `seconds` of the song with libopenmpt alone, in blocks of `block` frames.
Cost openmptAlone(const std::vector<char> &bytes, double seconds, int block) {
  std::ostringstream log;
  openmpt::module module(bytes, log, {{"play.at_end", "continue"}});
  module.set_repeat_count(-1);
  std::vector<float> out(2 * static_cast<std::size_t>(block));
  const long total = static_cast<long>(seconds * kRate);
  return measure([&] {
    for (long done = 0; done < total;) {
      const auto n = static_cast<std::size_t>(std::min<long>(block, total - done));
      done += static_cast<long>(module.read_interleaved_stereo(kRate, n, out.data()));
    }
  });
}

// Cost of the library's mixer mixing `seconds` of the song.
Cost libraryMixer(const char *path, double seconds) {
  int error = 0;
  std::unique_ptr<tracksound::ModulePlayer> loaded = tracksound::loadModule(path, error);
  if (!loaded) {
    std::fprintf(stderr, "cannot load %s: error %d\n", path, error);
    std::exit(1);
  }
  tracksound::Mixer mixer;
  mixer.setRate(kRate);
  {
    tracksound::MutexLock lock(mixer.state());
    tracksound::ModulePlayer *player = mixer.addModule(std::move(loaded));
    player->setLooping(true);
    for (int i = 0; i < kCallbackInstruments; ++i) {
      player->setCallback(i, countCallback);
    }
    player->play();
    mixer.startModule(*player);
  }
  std::vector<float> out(2 * tracksound::kMixBlockFrames);
  const long total = static_cast<long>(seconds * kRate);
  return measure([&] {
    for (long done = 0; done < total; done += tracksound::kMixBlockFrames) {
      mixer.mixFloat(out.data(), tracksound::kMixBlockFrames);
    }
  });
}

}  // namespace

int main(int argc, char **argv) {
  const char *song = argc > 1 ? argv[1] : TRACKSOUND_BENCH_SONG;
  const double seconds = argc > 2 ? std::atof(argv[2]) : 120.0;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 7;
  std::ifstream in(song, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.empty() || seconds <= 0 || rounds < 1) {
    std::fprintf(stderr, "usage: %s [SONG] [SECONDS_OF_MUSIC] [ROUNDS]\n", argv[0]);
    return 2;
  }

  std::map<std::string, std::vector<double>> costs;  // ms of CPU per second of music
  std::map<std::string, long long> instructions;     // per second of music, fewest of the rounds
  const auto run = [&](const std::string &name, Cost cost) {
    costs[name].push_back(1000.0 * cost.cpuSeconds / seconds);
    const auto perSecond = static_cast<long long>(static_cast<double>(cost.instructions) / seconds);
    if (cost.instructions >= 0 && (!instructions.count(name) || perSecond < instructions[name])) {
      instructions[name] = perSecond;
    }
  };
  for (int r = 0; r < rounds; ++r) {
    // Rotate the order so no variant always runs first (cold caches) or last.
    for (int k = 0; k < 3; ++k) {
      switch ((r + k) % 3) {
        case 0: run("alone256", openmptAlone(bytes, seconds, tracksound::kMixBlockFrames)); break;
        case 1: run("alone4096", openmptAlone(bytes, seconds, kLargeBlock)); break;
        case 2: run("mixer", libraryMixer(song, seconds)); break;
      }
    }
  }

  // Best of the rounds is what the code costs; the median shows the machine's load too.
  const auto best = [&](const char *name) { return *std::min_element(costs[name].begin(), costs[name].end()); };
  const auto mid = [&](const char *name) { return median(costs[name]); };
  std::printf("song %s: %.0f s of music at %d Hz, %d rounds; CPU ms per second of music, best and median\n", song,
              seconds, kRate, rounds);
  std::printf("  libopenmpt alone, %4d-frame blocks   %7.3f  %7.3f\n", tracksound::kMixBlockFrames, best("alone256"),
              mid("alone256"));
  std::printf("  libopenmpt alone, %4d-frame blocks   %7.3f  %7.3f\n", kLargeBlock, best("alone4096"),
              mid("alone4096"));
  std::printf("  tracksound mixer, %4d-frame blocks   %7.3f  %7.3f  (%ld callbacks on %d instruments)\n",
              tracksound::kMixBlockFrames, best("mixer"), mid("mixer"), callbacks.load(), kCallbackInstruments);
  std::printf("  mixer against libopenmpt in the same blocks: %+.1f %% best, %+.1f %% median\n",
              100.0 * (best("mixer") / best("alone256") - 1.0), 100.0 * (mid("mixer") / mid("alone256") - 1.0));
  std::printf("  mixer against libopenmpt in large blocks:    %+.1f %% best, %+.1f %% median\n",
              100.0 * (best("mixer") / best("alone4096") - 1.0), 100.0 * (mid("mixer") / mid("alone4096") - 1.0));
  if (instructions.size() == 3) {
    const auto millions = [&](const char *name) { return static_cast<double>(instructions[name]) / 1e6; };
    std::printf(
        "user-space instructions per second of music (millions): %.2f alone in %d-frame blocks, "
        "%.2f in %d-frame blocks, %.2f through the mixer\n",
        millions("alone256"), tracksound::kMixBlockFrames, millions("alone4096"), kLargeBlock, millions("mixer"));
    std::printf("  mixer against libopenmpt in the same blocks: %+.1f %%, in large blocks: %+.1f %%\n",
                100.0 * (millions("mixer") / millions("alone256") - 1.0),
                100.0 * (millions("mixer") / millions("alone4096") - 1.0));
  } else {
    std::printf("(instruction counts unavailable: perf events not permitted here)\n");
  }
  return 0;
}
