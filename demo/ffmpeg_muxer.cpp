// SPDX-License-Identifier: MIT
#include "ffmpeg_muxer.h"

#include "process_guards.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Picture frames allowed to wait for ffmpeg before adding more waits.
constexpr std::size_t kFramesAhead = 8;
// ffmpeg reads the picture and the sound on these descriptors.
constexpr int kVideoFd = 3;
constexpr int kAudioFd = 4;
// Above every descriptor the child is given, so no dup2 below overwrites a source.
constexpr int kFirstFreeFd = 10;
// How long ffmpeg may take none of what waits for it, or not end once it has all, before it
// counts as hung: far beyond what it needs for a frame, or for the end of the file.
constexpr std::chrono::seconds kPatience{60};
// Longest single wait, so that an exit is seen soon even while ffmpeg's standard error stays open.
constexpr long kLongestNapMs = 100;
// Longest a first line of ffmpeg's complaints is quoted.
constexpr std::size_t kComplaintQuoted = 300;

// ffmpeg's process group while it runs, for a termination signal's handler.
std::atomic<pid_t> runningGroup{0};

void endRecordingOnSignal() {
  const pid_t group = runningGroup;
  if (group > 0) {
    kill(-group, SIGKILL);
  }
  RecordingFile::removeFromSignalHandler();
}

std::runtime_error systemError(const std::string &what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(left)>(left, 0, kLongestNapMs));
}

// Starts argv[0] found on PATH with the given descriptors as 3, 4 and its standard error, in
// a process group of its own (a terminal's Ctrl+C is the demo's to act on) and killed if the
// demo dies first. Throws std::runtime_error.
pid_t startChild(std::vector<char *> &argv, int videoRead, int audioRead, int errorWrite) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    throw systemError("cannot start ffmpeg");
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // Only async-signal-safe calls until exec: the demo has other threads.
    int failed = 0;
    if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
      failed = errno;
    }
    if (failed == 0 && getppid() != parent) {
      _exit(127);  // the demo is already gone
    }
    if (failed == 0 &&
        (dup2(videoRead, kVideoFd) < 0 || dup2(audioRead, kAudioFd) < 0 || dup2(errorWrite, STDERR_FILENO) < 0)) {
      failed = errno;
    }
    if (failed == 0) {
      execvp(argv[0], argv.data());
      failed = errno;
    }
    // Closed on exec: anything read from it in the parent is why exec did not happen.
    while (write(report[1], &failed, sizeof failed) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  const int forkError = errno;
  close(report[1]);
  if (child < 0) {
    close(report[0]);
    errno = forkError;
    throw systemError("cannot start ffmpeg");
  }
  int failed = 0;
  ssize_t got;
  while ((got = read(report[0], &failed, sizeof failed)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (got > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = failed;
    throw systemError("cannot start ffmpeg");
  }
  return child;
}

}  // namespace

FfmpegMuxer::FfmpegMuxer(const std::string &path, const MuxerFormat &format)
    : file_(path), frameBytes_(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height) * 4) {
  // A dead ffmpeg must show as a write error, not end the demo.
  std::signal(SIGPIPE, SIG_IGN);
  int videoPipe[2], audioPipe[2], errorPipe[2];
  if (pipe2(videoPipe, O_CLOEXEC) != 0) {
    throw systemError("cannot make a pipe for ffmpeg");
  }
  if (pipe2(audioPipe, O_CLOEXEC) != 0) {
    close(videoPipe[0]);
    close(videoPipe[1]);
    throw systemError("cannot make a pipe for ffmpeg");
  }
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    for (int fd : {videoPipe[0], videoPipe[1], audioPipe[0], audioPipe[1]}) {
      close(fd);
    }
    throw systemError("cannot make a pipe for ffmpeg");
  }
  video_.fd = videoPipe[1];
  audio_.fd = audioPipe[1];
  complaints_ = errorPipe[0];
  const int videoRead = fcntl(videoPipe[0], F_DUPFD_CLOEXEC, kFirstFreeFd);
  const int audioRead = fcntl(audioPipe[0], F_DUPFD_CLOEXEC, kFirstFreeFd);
  const int errorWrite = fcntl(errorPipe[1], F_DUPFD_CLOEXEC, kFirstFreeFd);
  const int dupError = errno;
  close(videoPipe[0]);
  close(audioPipe[0]);
  close(errorPipe[1]);

  const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
  const std::string fps = std::to_string(format.framesPerSecond);
  const std::string rate = std::to_string(format.sampleRate);
  // The file protocol by name: ffmpeg reads any "word:" at the start of a name as a protocol.
  const std::string output = "file:" + file_.partPath();
  std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
      // Both inputs are fully described: probing them would wait for seconds of sound not yet made.
      "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pixel_format", "bgra", "-video_size", size,
      "-framerate", fps, "-i", "pipe:" + std::to_string(kVideoFd), "-probesize", "32", "-analyzeduration", "0", "-f",
      "s16le", "-ar", rate, "-ac", "2", "-i", "pipe:" + std::to_string(kAudioFd), "-vf", "vflip", "-c:v", "libx264",
      "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags",
      "+faststart", output};
  std::vector<char *> argv;
  for (auto &arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);

  try {
    if (videoRead < 0 || audioRead < 0 || errorWrite < 0) {
      errno = dupError;
      throw systemError("cannot start ffmpeg");
    }
    child_ = startChild(argv, videoRead, audioRead, errorWrite);
  } catch (...) {
    for (int fd : {videoRead, audioRead, errorWrite}) {
      if (fd >= 0) {
        close(fd);
      }
    }
    closePipes();
    close(complaints_);
    throw;
  }
  for (int fd : {videoRead, audioRead, errorWrite}) {
    close(fd);
  }
  runningGroup = child_;
  setTerminationCleanup(endRecordingOnSignal);
  for (int fd : {video_.fd, audio_.fd, complaints_}) {
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
}

FfmpegMuxer::~FfmpegMuxer() {
  closePipes();
  if (child_ > 0) {
    readComplaints();  // what it said before it went, often why
    // What it would still write is removed: no need to let it finish.
    kill(-child_, SIGKILL);
    while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  setTerminationCleanup(nullptr);
  runningGroup = 0;
  if (complaints_ >= 0) {
    close(complaints_);
  }
}

void FfmpegMuxer::closePipes() {
  for (Pipe *pipe : {&video_, &audio_}) {
    if (pipe->fd >= 0) {
      close(pipe->fd);
    }
    pipe->fd = -1;
  }
}

void FfmpegMuxer::add(const std::int16_t *stereo, int frames, const std::uint8_t *pixels) {
  // Sound first: ffmpeg may want it before it takes the picture of the same moment.
  queue(audio_, reinterpret_cast<const std::uint8_t *>(stereo), static_cast<std::size_t>(frames) * 4);
  queue(video_, pixels, frameBytes_);
  pump(kFramesAhead * frameBytes_, false);
}

void FfmpegMuxer::finish() {
  pump(0, true);
  int status = 0;
  if (!awaitExit(Clock::now() + kPatience, status)) {
    throw failure("ffmpeg did not end after the last frame");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw failure("ffmpeg failed");
  }
  // ffmpeg ends well even when it could not write the end of the file, a full disk above all.
  if (complained_) {
    throw failure("ffmpeg reported an error");
  }
  const std::string flaw = file_.flaw();
  if (!flaw.empty()) {
    throw std::runtime_error(flaw);
  }
  file_.commit();
}

std::runtime_error FfmpegMuxer::failure(const std::string &what) const {
  const std::string said = firstComplaint_.substr(0, std::min(firstComplaint_.find('\n'), kComplaintQuoted));
  return std::runtime_error(said.empty() ? what : what + ": " + said);
}

bool FfmpegMuxer::awaitExit(Clock::time_point deadline, int &status) {
  for (;;) {
    const pid_t ended = waitpid(child_, &status, WNOHANG);
    if (ended == child_) {
      child_ = -1;
      runningGroup = 0;
      readComplaints();
      return true;
    }
    if (ended < 0 && errno != EINTR) {
      throw systemError("lost ffmpeg");
    }
    if (Clock::now() >= deadline) {
      return false;
    }
    // Its complaints as they come, or a nap once they have ended (fd -1).
    pollfd fd = {complaints_, POLLIN, 0};
    if (poll(&fd, 1, millisecondsUntil(deadline)) < 0 && errno != EINTR) {
      throw systemError("cannot wait for ffmpeg");
    }
    readComplaints();
  }
}

void FfmpegMuxer::readComplaints() {
  char buffer[4096];
  while (complaints_ >= 0) {
    const ssize_t n = read(complaints_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      return;
    }
    if (n <= 0) {
      close(complaints_);
      complaints_ = -1;
      return;
    }
    if (firstComplaint_.size() < kComplaintQuoted && firstComplaint_.find('\n') == std::string::npos) {
      firstComplaint_.append(buffer, static_cast<std::size_t>(n));
    }
    complained_ = true;
    // Passed on as ffmpeg would have said it; if standard error is gone there is nowhere else.
    for (ssize_t sent = 0, wrote = 0; sent < n && wrote >= 0; sent += std::max<ssize_t>(wrote, 0)) {
      wrote = write(STDERR_FILENO, buffer + sent, static_cast<std::size_t>(n - sent));
    }
  }
}

void FfmpegMuxer::queue(Pipe &pipe, const std::uint8_t *data, std::size_t bytes) {
  if (bytes == 0) {
    return;
  }
  pipe.queued.emplace_back(data, data + bytes);
  pipe.queuedBytes += bytes;
}

bool FfmpegMuxer::writeSome(Pipe &pipe) {
  bool took = false;
  while (!pipe.queued.empty()) {
    const std::vector<std::uint8_t> &front = pipe.queued.front();
    const ssize_t n = write(pipe.fd, front.data() + pipe.sentOfFront, front.size() - pipe.sentOfFront);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        return took;
      }
      throw systemError("ffmpeg stopped taking the recording");
    }
    took = true;
    pipe.sentOfFront += static_cast<std::size_t>(n);
    pipe.queuedBytes -= static_cast<std::size_t>(n);
    if (pipe.sentOfFront == front.size()) {
      pipe.queued.pop_front();
      pipe.sentOfFront = 0;
    }
  }
  return took;
}

void FfmpegMuxer::pump(std::size_t videoBytesLeft, bool closing) {
  Clock::time_point deadline = Clock::now() + kPatience;
  for (;;) {
    // Both, whatever is waited for: ffmpeg may take neither until it has what it wants of one.
    const bool tookSound = writeSome(audio_);
    const bool tookPicture = writeSome(video_);
    if (tookSound || tookPicture) {
      deadline = Clock::now() + kPatience;
    }
    readComplaints();
    if (closing) {
      // The encoder keeps its last frames until the picture ends, and ffmpeg may want those
      // before it reads more sound: a drained pipe is closed at once, not after the other.
      for (Pipe *pipe : {&video_, &audio_}) {
        if (pipe->fd >= 0 && pipe->queued.empty()) {
          close(pipe->fd);
          pipe->fd = -1;
        }
      }
      if (video_.fd < 0 && audio_.fd < 0) {
        return;
      }
    } else if (video_.queuedBytes <= videoBytesLeft) {
      return;
    }
    if (Clock::now() >= deadline) {
      throw failure("ffmpeg took nothing for " + std::to_string(kPatience.count()) + " s");
    }
    pollfd fds[3] = {{video_.queued.empty() ? -1 : video_.fd, POLLOUT, 0},
                     {audio_.queued.empty() ? -1 : audio_.fd, POLLOUT, 0},
                     {complaints_, POLLIN, 0}};
    if (poll(fds, 3, millisecondsUntil(deadline)) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw systemError("cannot wait for ffmpeg");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].revents & (POLLERR | POLLHUP)) {
        throw failure("ffmpeg stopped taking the recording");
      }
    }
  }
}
