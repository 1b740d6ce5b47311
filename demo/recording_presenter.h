// SPDX-License-Identifier: MIT
// The show recorded into a video frame by frame: the clock stepped by one frame's time per
// pass, however long the pass took, and each pass read back and handed with its frame's music
// to ffmpeg.
#pragma once

#include "demo_clock.h"
#include "presenter.h"
#include "show_recorder.h"

#include <memory>
#include <string>

class RecordingPresenter : public Presenter {
 public:
  // Sets the sound library to mix on demand, with no device: call before it starts.
  RecordingPresenter(const std::string &path, int framesPerSecond);

  void begin() override;  // starts ffmpeg
  const DemoClock &clock() const override { return clock_; }
  // The frame heard now: each picture belongs to the sound mixed up to it.
  long long soundFrameToDraw() override;
  void present() override;
  void end() override;  // waits for the video and puts it in place

 private:
  // Runs a step of the recording; on failure the recording goes, its file with it, before the
  // reason reaches the caller.
  template <typename Step>
  void guarded(Step step);

  std::string path_;
  int framesPerSecond_;
  SteppedClock clock_;
  std::unique_ptr<ShowRecorder> recorder_;
};
