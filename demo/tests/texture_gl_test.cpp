// SPDX-License-Identifier: MIT
// The loader end to end: PNG files to textures in a real GL context, read back with glGetTexImage.
#include "gl_test_context.h"
#include "picture_fixtures.h"
#include "texture.h"
#include "texture_size.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Loads PNG fixtures with loadTexture and checks what reached OpenGL: size, format, filters,
// wrapping and every texel. The helpers query whichever texture is bound to GL_TEXTURE_2D, so they
// depend on loadTexture leaving its new texture bound. Failures end the process, so those cases
// run as death tests that match the exit code and the text on stderr.
GLint level0(GLenum parameter, GLint level = 0) {
  GLint v = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, parameter, &v);
  return v;
}

GLint textureParameter(GLenum parameter) {
  GLint v = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, parameter, &v);
  return v;
}

std::vector<uint8_t> texels(int width, int height) {
  // Expected alpha is 0 or 255, so a texel left at the 0xAA filler cannot pass for a real one.
  std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4, 0xAA);
  // With an alignment of 8, a row 5 texels wide would take 24 bytes instead of 20 and overrun the
  // buffer; 1 rules out padding whatever was set before.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// Paths go into regular expressions, where an unescaped '.' would match any character.
std::string escapeRegex(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

class LoadedPng : public GlTest, public testing::WithParamInterface<LoaderFixture> {};

TEST_P(LoadedPng, UploadsItsColoursTopRowFirstWithTheKeyedAlpha) {
  const LoaderFixture &f = GetParam();
  testing::internal::CaptureStdout();
  const GLuint name = loadTexture(loaderFixturePng(f).c_str());
  // The capture works on the file descriptor, so text still held in stdio's buffer has to be
  // pushed out first.
  std::fflush(stdout);
  const std::string printed = testing::internal::GetCapturedStdout();

  std::string warnings;
  for (const std::string &line : textureSizeWarnings(f.width, f.height)) {
    warnings += line;
  }
  // Equality also shows that nothing but the warnings is printed: rgb_16x16 must load in silence.
  EXPECT_EQ(printed, warnings);

  ASSERT_NE(name, 0u);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), name);
  EXPECT_EQ(level0(GL_TEXTURE_WIDTH), f.width);
  EXPECT_EQ(level0(GL_TEXTURE_HEIGHT), f.height);
  EXPECT_EQ(level0(GL_TEXTURE_INTERNAL_FORMAT), GL_RGBA);
  EXPECT_EQ(level0(GL_TEXTURE_WIDTH, 1), 0) << "no mipmaps";
  EXPECT_EQ(textureParameter(GL_TEXTURE_MIN_FILTER), GL_NEAREST);
  EXPECT_EQ(textureParameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST);
  EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_S), GL_REPEAT);
  EXPECT_EQ(textureParameter(GL_TEXTURE_WRAP_T), GL_REPEAT);
  EXPECT_EQ(texels(f.width, f.height), expectedTexels(f));
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LoadedPng, testing::ValuesIn(loaderFixtures()),
                         [](const testing::TestParamInfo<LoaderFixture> &info) {
                           // This becomes part of the test's name, so fixture names may hold only
                           // letters, digits and underscores.
                           return std::string(info.param.name);
                         });

using LoadTexture = GlTest;

TEST_F(LoadTexture, EachCallMakesANewTexture) {
  const std::string path = loaderFixturePng(loaderFixtures().front());
  testing::internal::CaptureStdout();
  const GLuint a = loadTexture(path.c_str());
  const GLuint b = loadTexture(path.c_str());
  // Ends the capture and drops the text; only one stdout capture can be open at a time.
  testing::internal::GetCapturedStdout();
  EXPECT_NE(a, b);
  // glIsTexture is true only for a name that has been bound and not deleted, so the second load
  // must have left the first texture alive.
  EXPECT_TRUE(glIsTexture(a));
  EXPECT_TRUE(glIsTexture(b));
}

// Each death test runs in a fresh process of its own (window included).
class LoadTextureDeath : public GlTest {
 protected:
  void SetUp() override {
    // In this style the child runs the test again from its start, so SetUp and the lines before
    // EXPECT_EXIT are repeated there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GlTest::SetUp();
  }
};

TEST_F(LoadTextureDeath, MissingFileReportsThroughPerrorAndExits1) {
  const std::string path = "no-such-folder/missing.png";
  EXPECT_EXIT(loadTexture(path.c_str()), testing::ExitedWithCode(1),
              "^error loading texture '" + escapeRegex(path) + "': No such file or directory\n$");
}

// Files that open but do not decode leave errno unset: the decoder's reason is given instead of
// perror's "Success". Paths that do not open keep the system's reason.
TEST_F(LoadTextureDeath, UnreadableFilesExit1WithTheReason) {
  const std::string text = testing::TempDir() + "not-an-image.png";
  // The temporary stream is destroyed at the end of the statement, which closes the file before it
  // is loaded.
  std::ofstream(text) << "plain text, not a picture\n";
  const std::vector<uint8_t> png = readFileBytes(loaderFixturePng(loaderFixtures().front()));
  const std::string cut = testing::TempDir() + "cut-short.png";
  // 60 bytes cover the 8-byte signature and the 25-byte IHDR chunk, so the file is still
  // recognised as a PNG and fails during reading. The fixture must be at least that long.
  std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char *>(png.data()), 60);
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case &c : {Case{text, "Unsupported image format"}, Case{cut, "Error reading the PNG file\\."},
                        Case{testing::TempDir(), "Is a directory"}}) {
    // The reason is inserted as a pattern, not escaped like the path, hence the "\\." in the
    // table. libpng may print a line of its own first.
    EXPECT_EXIT(loadTexture(c.path.c_str()), testing::ExitedWithCode(1),
                "^(libpng error: [^\n]*\n)?error loading texture '" + escapeRegex(c.path) + "': " + c.reason + "\n$")
        << c.path;
  }
  std::remove(text.c_str());
  std::remove(cut.c_str());
}

// The decoded picture fits in the address space but its texture buffer does not: the loader
// says so and exits instead of writing through a null pointer. The size warning, printed
// between decoding and allocating, shows that the decoding itself succeeded.
TEST_F(LoadTextureDeath, BufferThatCannotBeAllocatedExits1) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit would leave";
#else
  const std::string path = std::string(DEMO_PICTURE_FIXTURES) + "/huge_black_8192x4096.png";
  const size_t decoded = 8192ull * 4096 * 3;
  // Runs only in the death test's child, so the lowered limit does not touch the other tests.
  auto loadWithLimitedMemory = [&] {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    // EXPECT_EXIT sees only stderr, so the warning on stdout is sent there too; turning buffering
    // off keeps it ahead of the error.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::ifstream status("/proc/self/statm");
    size_t pages = 0;
    status >> pages;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    rlimit limit{};
    // The first field of statm is the program's size in pages. On top of that come 96 MiB for the
    // decoded picture and 64 MiB to spare: enough to decode, but too little for the RGBA buffer of
    // 8192 * 4096 * 4 bytes, 128 MiB.
    limit.rlim_cur = limit.rlim_max = pages * page + decoded + (64u << 20);
    setrlimit(RLIMIT_AS, &limit);
    loadTexture(path.c_str());
  };
  EXPECT_EXIT(loadWithLimitedMemory(), testing::ExitedWithCode(1),
              "^Warning: Texture width \\(8192\\) and height \\(4096\\) are not the same[^\n]*\n"
              "error loading texture '" +
                  escapeRegex(path) + "': Cannot allocate memory\n$");
#endif
}

}  // namespace
