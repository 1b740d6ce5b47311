// SPDX-License-Identifier: MIT
#include "recording_presenter.h"

#include "tracksound.h"

#include <stdexcept>

RecordingPresenter::RecordingPresenter(const std::string &path, int framesPerSecond)
    : path_(path), framesPerSecond_(framesPerSecond), clock_(framesPerSecond) {
  // No device: the music is mixed for each frame as it is made.
  FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL);
}

template <typename Step>
void RecordingPresenter::guarded(Step step) {
  try {
    step();
  } catch (const std::runtime_error &failure) {
    // Half a video is no video: the recorder removes its own file when it does not finish.
    recorder_.reset();
    throw std::runtime_error("Could not record " + path_ + ": " + failure.what());
  }
}

void RecordingPresenter::begin() {
  guarded([&] { recorder_ = std::make_unique<ShowRecorder>(path_, framesPerSecond_); });
}

long long RecordingPresenter::soundFrameToDraw() { return TRACKSOUND_GetHeardFrame(); }

void RecordingPresenter::present() {
  guarded([&] { recorder_->presentFrame(); });
  clock_.step();
}

void RecordingPresenter::end() {
  guarded([&] { recorder_->finish(); });
  recorder_.reset();
}
