// SPDX-License-Identifier: MIT
#include "key_events.h"

#include "gl_test_context.h"
#include "music.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

// An event the viewer or the window system may queue.
enum class Input { Right, Left, Escape, OtherKey, RightReleased, CloseRequest };

void push(Input input) {
  SDL_Event event{};
  if (input == Input::CloseRequest) {
    event.type = SDL_QUIT;
  } else {
    event.type = input == Input::RightReleased ? SDL_KEYUP : SDL_KEYDOWN;
    event.key.type = event.type;
    event.key.state = input == Input::RightReleased ? SDL_RELEASED : SDL_PRESSED;
    event.key.keysym.sym = input == Input::Right || input == Input::RightReleased ? SDLK_RIGHT
                           : input == Input::Left                                 ? SDLK_LEFT
                           : input == Input::Escape                               ? SDLK_ESCAPE
                                                                                  : SDLK_a;
  }
  ASSERT_EQ(SDL_PushEvent(&event), 0);
}

struct KeyCase {
  std::string name;
  std::vector<Input> inputs;
  int startOrder;
  int expectedOrder;
  bool quit;
};

std::ostream &operator<<(std::ostream &out, const KeyCase &c) { return out << c.name; }

// The real song through the real sound library, on SDL's dummy audio device.
class KeyEvents : public GlTest, public testing::WithParamInterface<KeyCase> {
 protected:
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
  void SetUp() override {
    GlTest::SetUp();
    song = songPlaying();
    SDL_Event stale;
    while (SDL_PollEvent(&stale)) {
    }
  }
  // One song for the whole process, as the library plays it.
  static FMUSIC_MODULE *songPlaying() {
    static Song playing(DEMO_SONG);
    return playing.module();
  }
  FMUSIC_MODULE *song = nullptr;
};

TEST_P(KeyEvents, MoveTheSongOrEndTheShow) {
  const KeyCase c = GetParam();
  ASSERT_TRUE(FMUSIC_SetOrder(song, c.startOrder));
  ASSERT_EQ(FMUSIC_GetOrder(song), c.startOrder);
  for (Input input : c.inputs) {
    push(input);
  }

  bool quit = false;
  handleKeyEvents(song, quit);

  EXPECT_EQ(FMUSIC_GetOrder(song), c.expectedOrder);
  EXPECT_EQ(quit, c.quit);
  SDL_Event left;
  EXPECT_EQ(SDL_PollEvent(&left), 0) << "the queue is drained";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEvents,
    testing::Values(KeyCase{"RightOnce", {Input::Right}, 1, 2, false},
                    // Each press reads the order anew, so two presses in one drain move two orders.
                    KeyCase{"RightTwice", {Input::Right, Input::Right}, 1, 3, false},
                    KeyCase{"LeftOnce", {Input::Left}, 5, 4, false},
                    KeyCase{"RightThenLeft", {Input::Right, Input::Left}, 7, 7, false},
                    // Escape ends the show after the pass; the rest of the queue still counts.
                    KeyCase{"EscapeThenRight", {Input::Escape, Input::Right}, 2, 3, true},
                    KeyCase{
                        "OthersAreDropped", {Input::CloseRequest, Input::OtherKey, Input::RightReleased}, 4, 4, false}),
    [](const testing::TestParamInfo<KeyCase> &info) { return info.param.name; });

TEST_F(KeyEvents, LeftAtTheFirstOrderLeavesTheSongPlayable) {
  ASSERT_TRUE(FMUSIC_SetOrder(song, 0));
  push(Input::Left);  // asks the library for order -1
  bool quit = false;
  handleKeyEvents(song, quit);
  const int order = FMUSIC_GetOrder(song);
  EXPECT_GE(order, 0);
  EXPECT_LT(order, FMUSIC_GetNumOrders(song));
  EXPECT_FALSE(quit);
  push(Input::Right);
  handleKeyEvents(song, quit);
  EXPECT_EQ(FMUSIC_GetOrder(song), order + 1);
}

}  // namespace
