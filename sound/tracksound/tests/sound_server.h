// SPDX-License-Identifier: MIT
// Private sound servers for tests and benchmarks, and a recorder of what they play.
// A server runs from a folder of its own, with a null sink whose monitor gives back
// what was played; the recorder tells, by the server's own timing, when each frame
// recorded there was heard.
#pragma once

#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tracksound_test {

enum class ServerKind { PulseAudio, PipeWire };

inline double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class PrivateServer {
 public:
  static constexpr int kRate = 44100;

  explicit PrivateServer(ServerKind kind) {
    char dir[] = "/tmp/tracksound-server-XXXXXX";
    if (mkdtemp(dir) == nullptr) {
      problem_ = "no temporary folder";
      return;
    }
    dir_ = dir;
    address_ = "unix:" + dir_ + "/native";
    if (kind == ServerKind::PulseAudio) {
      std::ofstream(dir_ + "/server.pa") << "load-module module-null-sink sink_name=heard rate=" << kRate
                                         << " channels=2\n"
                                         << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << dir_
                                         << "/native\n"
                                         << "set-default-sink heard\n";
      start({"pulseaudio", "-n", "-F", dir_ + "/server.pa", "--exit-idle-time=-1", "--daemonize=no",
             "--use-pid-file=no", "--log-target=stderr", "-v"});
    } else {
      pipeWire_ = true;
      problem_ = startPipeWire();
    }
    if (problem_.empty()) {
      problem_ = waitForSocket();
    }
  }
  ~PrivateServer() {
    for (const pid_t pid : pids_) {
      kill(-pid, SIGKILL);  // the server's whole group
      waitpid(pid, nullptr, 0);
    }
    if (!dir_.empty()) {
      std::system(("rm -rf '" + dir_ + "'").c_str());
    }
  }
  PrivateServer(const PrivateServer &) = delete;
  PrivateServer &operator=(const PrivateServer &) = delete;

  // Empty once the server answers; else why it does not.
  const std::string &problem() const { return problem_; }
  // For PULSE_SERVER.
  const std::string &address() const { return address_; }
  // To the process that serves the clients.
  void signal(int sig) {
    if (!pids_.empty()) {
      kill(pids_.back(), sig);
    }
  }
  std::string log() const {
    std::ifstream in(dir_ + "/log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  void start(const std::vector<std::string> &command, const std::vector<std::string> &environment = {}) {
    std::fflush(nullptr);  // the child's freopen would write out the parent's buffered output again
    const pid_t pid = fork();
    if (pid < 0) {
      problem_ = "fork failed";
      return;
    }
    if (pid == 0) {
      setpgid(0, 0);
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // a test that ends by exit() or a crash leaves no server behind
      setenv("HOME", dir_.c_str(), 1);
      setenv("PULSE_RUNTIME_PATH", (dir_ + "/runtime").c_str(), 1);
      setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
      unsetenv("PULSE_SERVER");
      for (const std::string &assignment : environment) {
        putenv(const_cast<char *>(assignment.c_str()));
      }
      const std::string log = dir_ + "/log";
      freopen(log.c_str(), "a", stdout);
      freopen(log.c_str(), "a", stderr);
      std::vector<char *> argv;
      for (const std::string &word : command) {
        argv.push_back(const_cast<char *>(word.c_str()));
      }
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    pids_.push_back(pid);
  }

  // PipeWire, its session manager and its pulse server, on a null sink of their own.
  std::string startPipeWire() {
    const std::string conf = dir_ + "/config/pipewire/pipewire.conf.d";
    std::system(("mkdir -p '" + conf + "' '" + dir_ + "/config/pipewire/pipewire-pulse.conf.d'").c_str());
    // The graph at the sink's rate, so nothing is resampled on the way: at PipeWire's own
    // 48 kHz the positions measured came out about 10 ms early.
    std::ofstream(conf + "/heard.conf")
        << "context.properties = { default.clock.rate = " << kRate << " default.clock.allowed-rates = [ " << kRate
        << " ] }\n"
        << "context.objects = [\n"
        << "  { factory = adapter args = { factory.name = support.null-audio-sink\n"
        << "      node.name = heard media.class = Audio/Sink audio.position = [ FL FR ]\n"
        << "      audio.rate = " << kRate << " object.linger = true } } ]\n";
    std::ofstream(dir_ + "/config/pipewire/pipewire-pulse.conf.d/socket.conf")
        << "pulse.properties = { server.address = [ \"unix:" << dir_ << "/native\" ] }\n";
    // Its session manager needs a session bus: one of their own, ended with them.
    const std::vector<std::string> env = {"PIPEWIRE_RUNTIME_DIR=" + dir_, "DISABLE_RTKIT=1"};
    start({"dbus-run-session", "--", "sh", "-c", "pipewire & sleep 0.3; wireplumber & exec pipewire-pulse"}, env);
    return problem_;
  }

  std::string waitForSocket() {
    const std::string path = dir_ + "/native";
    const double deadline = steadySeconds() + 10;
    while (steadySeconds() < deadline) {
      for (const pid_t pid : pids_) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
          return "the server ended at start: " + log();
        }
      }
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      path.copy(addr.sun_path, sizeof addr.sun_path - 1);
      const bool answered = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
      close(fd);
      // A fresh null sink has rendered silence up to its whole latency ahead (seen up to
      // 400 ms with 16.1), which the first stream waits behind before it is heard: let it settle.
      if (answered && (pipeWire_ || log().find("Daemon startup complete") != std::string::npos)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return "";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "no answer in 10 s: " + log();
  }

  std::string dir_;
  std::string address_;
  std::string problem_;
  std::vector<pid_t> pids_;
  bool pipeWire_ = false;
};

// Records the server's default sink's monitor and places each frame recorded in time.
// PulseAudio: by the record stream's own clock, whose time is the frame heard now.
// PipeWire: by when the frames arrive. Its pulse server answers a timing request with
// the figures of its last graph cycle stamped with the time of the answer, so each answer
// is stale by up to a cycle and the stream's clock, smoothed from a few of them, came out
// with an offset of its own each run (-0.2 to +8 ms against the arrivals). Its null sink
// plays each cycle's frames as its monitor hands them on, so the earliest arrival of the
// frames about a frame, less the frames before it, times it without asking the server.
// About it, not over the whole run: now and then the graph moves on by 128 frames or
// more (once by 100 ms) without a sound, and every frame after is heard that much later.
enum class RecordTiming { StreamClock, Arrival };

class MonitorRecorder {
 public:
  MonitorRecorder(const std::string &address, RecordTiming timing) : timing_(timing) {
    loop_ = pa_threaded_mainloop_new();
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "monitor recorder");
    if (pa_context_connect(context_, address.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
      return;
    }
    pa_threaded_mainloop_lock(loop_);
    const double deadline = steadySeconds() + 5;
    while (pa_context_get_state(context_) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
           steadySeconds() < deadline) {
      unlockedPause();
    }
    if (pa_context_get_state(context_) == PA_CONTEXT_READY) {
      const pa_sample_spec format{PA_SAMPLE_S16NE, PrivateServer::kRate, 2};
      stream_ = pa_stream_new(context_, "monitor", &format, nullptr);
      pa_stream_set_read_callback(stream_, &MonitorRecorder::readable, this);
      pa_buffer_attr attr{};
      attr.maxlength = static_cast<std::uint32_t>(-1);
      attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(5 * PA_USEC_PER_MSEC, &format));
      const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE |
                                                        PA_STREAM_ADJUST_LATENCY);
      if (pa_stream_connect_record(stream_, "@DEFAULT_MONITOR@", &attr, flags) == 0) {
        while (pa_stream_get_state(stream_) == PA_STREAM_CREATING && steadySeconds() < deadline) {
          unlockedPause();
        }
        ready_ = pa_stream_get_state(stream_) == PA_STREAM_READY;
      }
    }
    pa_threaded_mainloop_unlock(loop_);
  }
  ~MonitorRecorder() { stop(); }

  bool ready() const { return ready_; }

  void stop() {
    if (loop_ == nullptr) {
      return;
    }
    pa_threaded_mainloop_lock(loop_);
    if (stream_ != nullptr) {
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  // While recording: a copy of the left channel so far.
  std::vector<float> samplesSoFar() {
    if (loop_ == nullptr) {
      return samples_;
    }
    pa_threaded_mainloop_lock(loop_);
    std::vector<float> copy = samples_;
    pa_threaded_mainloop_unlock(loop_);
    return copy;
  }
  // After stop(): the left channel, and the steady clock's time (s) at which frame `f` was heard.
  const std::vector<float> &samples() const { return samples_; }
  double heardAt(double f) const {
    if (timing_ == RecordTiming::Arrival) {
      return earliestArrivalAbout(f) + f / PrivateServer::kRate;
    }
    std::vector<double> offsets = offsets_;
    std::nth_element(offsets.begin(), offsets.begin() + static_cast<long>(offsets.size() / 2), offsets.end());
    return offsets[offsets.size() / 2] + f / PrivateServer::kRate;
  }

 private:
  // Frame f came with the first read that reached it; that read and those of the next
  // quarter second bound from above when it was heard.
  double earliestArrivalAbout(double f) const {
    constexpr double kAbout = 0.25 * PrivateServer::kRate;
    double earliest = 1e300;
    for (const Arrival &a : arrivals_) {
      if (static_cast<double>(a.frames) > f && static_cast<double>(a.frames) <= f + kAbout) {
        earliest = std::min(earliest, a.origin);
      }
    }
    return earliest;
  }
  void unlockedPause() {
    pa_threaded_mainloop_unlock(loop_);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    pa_threaded_mainloop_lock(loop_);
  }
  static void readable(pa_stream *stream, std::size_t, void *self) {
    auto *recorder = static_cast<MonitorRecorder *>(self);
    const void *data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
      const auto *pcm = static_cast<const std::int16_t *>(data);
      for (std::size_t i = 0; i < bytes / 4; ++i) {
        recorder->samples_.push_back(pcm == nullptr ? 0.0f : static_cast<float>(pcm[2 * i]) / 32768.0f);
      }
      pa_stream_drop(stream);
    }
    pa_usec_t now = 0;
    const double when = steadySeconds();
    recorder->arrivals_.push_back(
        {recorder->samples_.size(), when - static_cast<double>(recorder->samples_.size()) / PrivateServer::kRate});

    if (pa_stream_get_time(stream, &now) == 0 && now > 0) {
      recorder->offsets_.push_back(when - static_cast<double>(now) / 1e6);
    }
  }

  const RecordTiming timing_;
  pa_threaded_mainloop *loop_ = nullptr;
  pa_context *context_ = nullptr;
  pa_stream *stream_ = nullptr;
  bool ready_ = false;
  std::vector<float> samples_;  // the loop thread's until stop(), as are the two below
  // At each read: the recording's length, and the steady time less that length.
  struct Arrival {
    std::size_t frames;
    double origin;
  };
  std::vector<Arrival> arrivals_;
  std::vector<double> offsets_;  // steady time less stream time, at each read
};

// Frames at which a click starts: loud after at least `quiet` frames of silence.
inline std::vector<std::int64_t> clickStarts(const std::vector<float> &samples, int quiet) {
  float loudest = 0.0f;
  for (const float s : samples) {
    loudest = std::max(loudest, std::fabs(s));
  }
  std::vector<std::int64_t> starts;
  std::int64_t lastSound = -quiet - 1;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) <= 0.1f * loudest) {
      continue;
    }
    const auto frame = static_cast<std::int64_t>(i);
    if (frame - lastSound > quiet) {
      starts.push_back(frame);
    }
    lastSound = frame;
  }
  return starts;
}

}  // namespace tracksound_test
