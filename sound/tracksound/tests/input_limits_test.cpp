// SPDX-License-Identifier: MIT
// Inputs that must fail soon and cleanly, or play: songs whose headers or size ask for
// more memory than any real song, files written to pipes, damaged MP3 files (which must
// print nothing), paths swapped for FIFOs, and opens when the process is out of file
// descriptors or of memory.
#include "child_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace tracksound_test {
namespace {

struct Refused {
  const char *label;
  const char *name;
  int code;
};

void PrintTo(const Refused &r, std::ostream *os) { *os << r.name; }

// A song in a child with a deadline: a loader that believes its header takes seconds
// and gigabytes before it fails, or succeeds.
class OversizedSong : public ::testing::TestWithParam<Refused> {};

TEST_P(OversizedSong, FailsAtOnce) {
  const std::string path = fixture(GetParam().name);
  const int code = GetParam().code;
  EXPECT_EQ(runInChild(
                [&] {
                  if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) return 1;
                  const bool refused = FMUSIC_LoadSong(path.c_str()) == nullptr;
                  if (refused && FSOUND_GetError() == code) return 0;
                  std::fprintf(stderr, "%s: %s, error %d\n", path.c_str(), refused ? "refused" : "loaded",
                               FSOUND_GetError());
                  return 2;
                },
                10.0),
            "");
}

INSTANTIATE_TEST_SUITE_P(Tracksound, OversizedSong,
                         ::testing::Values(Refused{"rows", "bomb_rows.xm", FSOUND_ERR_FILE_BAD},
                                           Refused{"patterns", "bomb_patterns.xm", FSOUND_ERR_FILE_BAD}),
                         [](const auto &info) { return std::string(info.param.label); });

struct ChannelCount {
  int channels;
  int code;  // 0: loads and plays
};

void PrintTo(const ChannelCount &c, std::ostream *os) { *os << c.channels << " channels"; }

class ChannelLimit : public SilentLibrary, public ::testing::WithParamInterface<ChannelCount> {};

// The limit the header states (127) is the one that holds: a song at it plays, one past
// it is refused as beyond the limits, not as a file the library cannot read.
TEST_P(ChannelLimit, AsStated) {
  const std::string name = "channels_" + std::to_string(GetParam().channels) + ".xm";
  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture(name).c_str());
  if (GetParam().code == 0) {
    ASSERT_NE(mod, nullptr) << FSOUND_GetError();
    EXPECT_TRUE(FMUSIC_PlaySong(mod));
  } else {
    EXPECT_EQ(mod, nullptr);
    EXPECT_EQ(FSOUND_GetError(), GetParam().code);
  }
}

INSTANTIATE_TEST_SUITE_P(Tracksound, ChannelLimit,
                         ::testing::Values(ChannelCount{127, 0}, ChannelCount{128, FSOUND_ERR_FILE_BAD},
                                           ChannelCount{129, FSOUND_ERR_FILE_BAD}),
                         [](const auto &info) { return std::to_string(info.param.channels); });

// A real song followed by more bytes than FMUSIC_MAX_FILE_BYTES allows, as a sparse
// file: refused from its size, unread.
TEST(OversizedSongFile, FailsWithOutOfMemoryUnread) {
  std::ifstream in(fixture("tempo.xm"), std::ios::binary);
  const std::vector<char> song((std::istreambuf_iterator<char>(in)), {});
  const std::string path = ::testing::TempDir() + "tracksound-huge-" + std::to_string(getpid()) + ".xm";
  std::ofstream(path, std::ios::binary).write(song.data(), static_cast<std::streamsize>(song.size()));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(FMUSIC_MAX_FILE_BYTES) + 1), 0);
  EXPECT_EQ(runInChild(
                [&] {
                  if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) return 1;
                  const bool refused = FMUSIC_LoadSong(path.c_str()) == nullptr;
                  return refused && FSOUND_GetError() == FSOUND_ERR_MEMORY ? 0 : 2;
                },
                10.0),
            "");
  std::remove(path.c_str());
}

// Writers that cannot seek back leave an unknown size in the header; all the sound is there.
class PipedFile : public SilentLibrary, public ::testing::WithParamInterface<const char *> {};

TEST_P(PipedFile, PlaysWhole) {
  FSOUND_STREAM *stream = openStream(GetParam());
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(FSOUND_Stream_GetLengthMs(stream), static_cast<int>(kToneFrames * 1000 / kRate));
  ASSERT_GE(FSOUND_Stream_Play(-1, stream), 0);
  EXPECT_TRUE(waitFor([&] { return FSOUND_Stream_GetTime(stream) > 0; }, 5.0));
}

INSTANTIATE_TEST_SUITE_P(Tracksound, PipedFile,
                         ::testing::Values("tone_ffmpeg_pipe.wav", "tone_sox_pipe.wav", "tone_sox_pipe.aiff"),
                         [](const auto &info) {
                           std::string name = info.param;
                           for (char &c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

// Everything written to file descriptor 2 from construction to text().
class StandardErrorCapture {
 public:
  StandardErrorCapture() : path_(::testing::TempDir() + "tracksound-stderr-" + std::to_string(getpid())) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(file, 2);
    close(file);
  }
  ~StandardErrorCapture() {
    restore();
    std::remove(path_.c_str());
  }
  std::string text() {
    restore();
    std::ifstream in(path_);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }

 private:
  void restore() {
    if (saved_ < 0) {
      return;
    }
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

// Damaged MP3 files, opened and played where they open: nothing on standard error, and
// a file with junk before its first frame still plays.
TEST_F(SilentLibrary, DamagedMp3FilesPrintNothing) {
  const struct {
    const char *name;
    bool opens;
  } cases[] = {{"tone_junk_head.mp3", true}, {"random.mp3", false},    {"tone_sprinkled.mp3", false},
               {"tone_half.mp3", false},     {"tone_head.mp3", false}, {"noise.mp3", true}};
  std::vector<std::string> outcomes;
  std::string printed;
  {
    StandardErrorCapture capture;
    for (const auto &c : cases) {
      FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(c.name).c_str(), FSOUND_NORMAL | FSOUND_ACCURATETIME, 0, 0);
      outcomes.push_back(std::string(c.name) +
                         (stream ? " opens" : " refused, error " + std::to_string(FSOUND_GetError())));
      if (stream != nullptr) {
        FSOUND_Stream_Play(-1, stream);
        sleepSeconds(0.2);
        FSOUND_Stream_Close(stream);
      }
    }
    printed = capture.text();
  }
  EXPECT_EQ(printed, "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(outcomes[i].find(" opens") != std::string::npos, cases[i].opens) << outcomes[i];
  }
}

// Out of file descriptors is a shortage of the process, not a missing or damaged file.
TEST_F(SilentLibrary, OutOfFileDescriptorsIsOutOfMemory) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
    held.push_back(fd);
  }
  const int openError = errno;
  FMUSIC_MODULE *song = FMUSIC_LoadSong(fixture("tempo.xm").c_str());
  const int songError = FSOUND_GetError();
  std::vector<std::pair<std::string, int>> streamErrors;
  for (const char *name : {"tone.wav", "tone.ogg", "tone.mp3", "tone.flac"}) {
    FSOUND_STREAM *stream = FSOUND_Stream_Open(fixture(name).c_str(), FSOUND_NORMAL, 0, 0);
    streamErrors.emplace_back(name, stream == nullptr ? FSOUND_GetError() : 0);
  }
  for (int fd : held) {
    close(fd);
  }
  setrlimit(RLIMIT_NOFILE, &saved);

  ASSERT_EQ(openError, EMFILE);
  EXPECT_EQ(song, nullptr);
  EXPECT_EQ(songError, FSOUND_ERR_MEMORY);
  for (const auto &[name, error] : streamErrors) {
    EXPECT_EQ(error, FSOUND_ERR_MEMORY) << name;
  }
  EXPECT_NE(FMUSIC_LoadSong(fixture("tempo.xm").c_str()), nullptr) << "with descriptors back, it loads";
}

}  // namespace
}  // namespace tracksound_test

namespace tracksound_test {
namespace {

// A FIFO renamed over the path between a check and an open by name would block that
// open for ever: the library opens once, without blocking, and reads what it opened.
TEST(SwappedForAFifo, NeverHangs) {
  EXPECT_EQ(runInChild(
                [] {
                  if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) return 1;
                  const std::string dir = ::testing::TempDir() + "tracksound-fifo-" + std::to_string(getpid());
                  if (mkdir(dir.c_str(), 0700) != 0) return 2;
                  const std::string song = dir + "/song.xm", stream = dir + "/stream.wav";
                  std::atomic<bool> stop{false};
                  std::thread swapper([&] {
                    const std::string fifo = dir + "/fifo", link = dir + "/link";
                    for (int i = 0; !stop; ++i) {
                      const std::string &path = i % 2 ? song : stream;
                      const std::string original = fixture(i % 2 ? "tempo.xm" : "tone.wav");
                      unlink(link.c_str());
                      if (::link(original.c_str(), link.c_str()) != 0) std::rename(original.c_str(), link.c_str());
                      std::rename(link.c_str(), path.c_str());
                      mkfifo(fifo.c_str(), 0600);
                      std::rename(fifo.c_str(), path.c_str());
                    }
                  });
                  for (int i = 0; i < 2000; ++i) {
                    if (FMUSIC_MODULE *mod = FMUSIC_LoadSong(song.c_str())) FMUSIC_FreeSong(mod);
                    if (FSOUND_STREAM *s = FSOUND_Stream_Open(stream.c_str(), FSOUND_NORMAL, 0, 0))
                      FSOUND_Stream_Close(s);
                  }
                  stop = true;
                  swapper.join();
                  return 0;
                },
                60.0),
            "");
}

// A stream's buffers are taken at open, so a shortage fails the open. Under a
// limit on the address space a little above what the process has, a stream of 1024
// channels opens and plays, or fails with 12; nothing aborts. AddressSanitizer needs
// more address space than any such limit leaves.
#if !defined(__SANITIZE_ADDRESS__)
TEST(StreamUnderMemoryLimit, OpensOrFailsWithOutOfMemory) {
  for (long megabytes = 4; megabytes <= 64; megabytes += 6) {
    EXPECT_EQ(
        runInChild(
            [&] {
              if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) return 1;
              std::ifstream statm("/proc/self/statm");
              long pages = 0;
              statm >> pages;
              const rlimit limit{static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE) + (megabytes << 20)), RLIM_INFINITY};
              if (setrlimit(RLIMIT_AS, &limit) != 0) return 2;
              for (int i = 0; i < 4; ++i) {
                FSOUND_STREAM *s = FSOUND_Stream_Open(fixture("channels_1024.wav").c_str(), FSOUND_NORMAL, 0, 0);
                if (s == nullptr && FSOUND_GetError() != FSOUND_ERR_MEMORY) {
                  std::fprintf(stderr, "refused with error %d\n", FSOUND_GetError());
                  return 3;
                }
                if (s != nullptr) FSOUND_Stream_Play(-1, s);
              }
              sleepSeconds(0.2);
              return 0;
            },
            20.0),
        "")
        << "limit: " << megabytes << " MB above the start";
  }
}

// A song at the limits takes a hundred megabytes in small blocks; freed, they go back,
// whatever the program has allocated since.
TEST(LargeSong, GivesItsMemoryBackWhenFreed) {
  const auto residentMegabytes = [] {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE) >> 20;
  };
  EXPECT_EQ(runInChild(
                [&] {
                  if (!FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND) || !FSOUND_Init(kRate, 32, 0)) return 1;
                  const long before = residentMegabytes();
                  FMUSIC_MODULE *mod = FMUSIC_LoadSong(fixture("at_limits.xm").c_str());
                  if (mod == nullptr) return 2;
                  // Loaded after it, as a program goes on: blocks above the large song's.
                  if (FMUSIC_LoadSong(fixture("tempo.xm").c_str()) == nullptr) return 5;
                  const long loaded = residentMegabytes();
                  FMUSIC_FreeSong(mod);
                  const long freed = residentMegabytes();
                  std::fprintf(stderr, "resident: %ld MB, loaded %ld MB, freed %ld MB\n", before, loaded, freed);
                  if (loaded - before < 50) return 3;  // the song did not take what it should
                  return freed - before < (loaded - before) / 4 ? 0 : 4;
                },
                30.0),
            "");
}
#endif

}  // namespace
}  // namespace tracksound_test
