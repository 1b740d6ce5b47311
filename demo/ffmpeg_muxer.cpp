#include "ffmpeg_muxer.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

extern char **environ;

namespace {

// Picture frames allowed to wait for ffmpeg before adding more waits.
constexpr std::size_t kFramesAhead = 8;
// ffmpeg reads the picture and the sound on these descriptors.
constexpr int kVideoFd = 3;
constexpr int kAudioFd = 4;
// Above every descriptor the child is given, so no dup2 below overwrites a source.
constexpr int kFirstFreeFd = 10;

std::runtime_error systemError(const std::string &what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t *get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

FfmpegMuxer::FfmpegMuxer(const std::string &path, const MuxerFormat &format)
    : frameBytes_(static_cast<std::size_t>(format.width) * static_cast<std::size_t>(format.height) * 4) {
  // A dead ffmpeg must show as a write error, not end the demo.
  std::signal(SIGPIPE, SIG_IGN);
  int videoPipe[2], audioPipe[2];
  if (pipe2(videoPipe, O_CLOEXEC) != 0) throw systemError("cannot make a pipe for ffmpeg");
  if (pipe2(audioPipe, O_CLOEXEC) != 0) {
    close(videoPipe[0]);
    close(videoPipe[1]);
    throw systemError("cannot make a pipe for ffmpeg");
  }
  video_.fd = videoPipe[1];
  audio_.fd = audioPipe[1];
  const int videoRead = fcntl(videoPipe[0], F_DUPFD_CLOEXEC, kFirstFreeFd);
  const int audioRead = fcntl(audioPipe[0], F_DUPFD_CLOEXEC, kFirstFreeFd);
  close(videoPipe[0]);
  close(audioPipe[0]);

  const std::string size = std::to_string(format.width) + "x" + std::to_string(format.height);
  const std::string fps = std::to_string(format.framesPerSecond);
  const std::string rate = std::to_string(format.sampleRate);
  // A name starting with '-' would read as an option.
  const std::string output = path[0] == '-' ? "./" + path : path;
  std::vector<std::string> args = {
      "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
      // Both inputs are fully described: probing them would wait for seconds of sound not yet made.
      "-probesize", "32", "-analyzeduration", "0", "-f", "rawvideo", "-pixel_format", "bgra", "-video_size", size,
      "-framerate", fps, "-i", "pipe:" + std::to_string(kVideoFd), "-probesize", "32", "-analyzeduration", "0", "-f",
      "s16le", "-ar", rate, "-ac", "2", "-i", "pipe:" + std::to_string(kAudioFd), "-vf", "vflip", "-c:v", "libx264",
      "-preset", "ultrafast", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k", "-movflags",
      "+faststart", output};
  std::vector<char *> argv;
  for (auto &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  FileActions actions;
  int spawned = videoRead < 0 || audioRead < 0 ? errno : 0;
  if (spawned == 0) spawned = posix_spawn_file_actions_adddup2(actions.get(), videoRead, kVideoFd);
  if (spawned == 0) spawned = posix_spawn_file_actions_adddup2(actions.get(), audioRead, kAudioFd);
  if (spawned == 0) spawned = posix_spawnp(&child_, "ffmpeg", actions.get(), nullptr, argv.data(), environ);
  if (videoRead >= 0) close(videoRead);
  if (audioRead >= 0) close(audioRead);
  if (spawned != 0) {
    child_ = -1;
    closePipes();
    errno = spawned;
    throw systemError("cannot start ffmpeg");
  }
  fcntl(video_.fd, F_SETFL, O_NONBLOCK);
  fcntl(audio_.fd, F_SETFL, O_NONBLOCK);
}

FfmpegMuxer::~FfmpegMuxer() {
  closePipes();
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

void FfmpegMuxer::closePipes() {
  for (Pipe *pipe : {&video_, &audio_}) {
    if (pipe->fd >= 0) close(pipe->fd);
    pipe->fd = -1;
  }
}

void FfmpegMuxer::add(const std::int16_t *stereo, int frames, const std::uint8_t *pixels) {
  // Sound first: ffmpeg may want it before it takes the picture of the same moment.
  queue(audio_, reinterpret_cast<const std::uint8_t *>(stereo), static_cast<std::size_t>(frames) * 4);
  queue(video_, pixels, frameBytes_);
  pump(kFramesAhead * frameBytes_);
}

void FfmpegMuxer::finish() {
  pump(0);
  closePipes();
  int status = 0;
  while (waitpid(child_, &status, 0) < 0) {
    if (errno != EINTR) throw systemError("lost ffmpeg");
  }
  child_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ffmpeg failed");
}

void FfmpegMuxer::queue(Pipe &pipe, const std::uint8_t *data, std::size_t bytes) {
  if (bytes == 0) return;
  pipe.queued.emplace_back(data, data + bytes);
  pipe.queuedBytes += bytes;
}

void FfmpegMuxer::writeSome(Pipe &pipe) {
  while (!pipe.queued.empty()) {
    const std::vector<std::uint8_t> &front = pipe.queued.front();
    const ssize_t n = write(pipe.fd, front.data() + pipe.sentOfFront, front.size() - pipe.sentOfFront);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) return;
      throw systemError("ffmpeg stopped taking the recording");
    }
    pipe.sentOfFront += static_cast<std::size_t>(n);
    pipe.queuedBytes -= static_cast<std::size_t>(n);
    if (pipe.sentOfFront == front.size()) {
      pipe.queued.pop_front();
      pipe.sentOfFront = 0;
    }
  }
}

void FfmpegMuxer::pump(std::size_t videoBytesLeft) {
  const auto done = [&] {
    return video_.queuedBytes <= videoBytesLeft && (videoBytesLeft > 0 || audio_.queuedBytes == 0);
  };
  writeSome(audio_);
  writeSome(video_);
  while (!done()) {
    pollfd fds[2] = {{video_.fd, POLLOUT, 0}, {audio_.fd, POLLOUT, 0}};
    const nfds_t count = audio_.queued.empty() ? 1 : 2;
    if (video_.queued.empty()) fds[0].fd = -1;
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      throw systemError("cannot wait for ffmpeg");
    }
    for (const pollfd &fd : fds)
      if (fd.revents & (POLLERR | POLLHUP)) throw std::runtime_error("ffmpeg stopped taking the recording");
    writeSome(audio_);
    writeSome(video_);
  }
}
