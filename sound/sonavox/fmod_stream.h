// SPDX-License-Identifier: MIT
// fmodStream (Python `Stream`): an audio file decoded while it plays, shared by copies.
#pragma once

#include <tracksound.h>

#include <memory>

// Closes the stream in the library; the release action of the handle that createStream sets up.
struct CloseStream {
  void operator()(FSOUND_STREAM *stream) const;
};

class fmodStream {
 public:
  fmodStream();
  explicit fmodStream(std::shared_ptr<FSOUND_STREAM> stream);
  fmodStream(const fmodStream &) = default;
  fmodStream &operator=(const fmodStream &) = default;
  // Stops the stream, whoever else holds it.
  ~fmodStream();

  void play();
  void stop();
  float getTime();    // seconds
  float getLength();  // milliseconds
  void seek(float seconds);
  // Stops the stream and lets it go, closed once no other copy holds it; later calls do nothing.
  // Every other method of a closed Stream raises std::invalid_argument (ValueError).
  void close();
  bool closed() const { return closed_; }

 private:
  // The handle; std::invalid_argument once closed, std::runtime_error when this object holds none.
  FSOUND_STREAM *stream() const;

  std::shared_ptr<FSOUND_STREAM> handle_;
  bool closed_ = false;
};
