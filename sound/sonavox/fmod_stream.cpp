// SPDX-License-Identifier: MIT
#include "fmod_stream.h"

#include "trace.h"

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Any free channel.
constexpr int kAnyChannel = -1;

// Seconds to the library's milliseconds, truncated toward zero; negatives pass unchanged.
int toMilliseconds(float seconds) {
  // 1.5 gives 1500, and -0.0005 gives -0.5, which truncates to 0.
  const float ms = seconds * 1000.0f;
  // Tested apart from the range, because comparisons with NaN are false and a range check can't be
  // relied on to catch it.
  if (std::isnan(ms)) {
    throw std::invalid_argument("seek position is not a number");
  }
  // Out of int's range the plain conversion is undefined; this one raises OverflowError.
  return boost::numeric_cast<int>(ms);
}

}  // namespace

void CloseStream::operator()(FSOUND_STREAM *stream) const {
  // A shared_ptr given a null pointer and a deleter still runs the deleter.
  if (stream != nullptr) {
    FSOUND_Stream_Close(stream);
  }
}

fmodStream::fmodStream() { trace("fmodStream()\n"); }

fmodStream::fmodStream(std::shared_ptr<FSOUND_STREAM> stream) : handle_(std::move(stream)) {
  trace("fmodStream(a);\n");
}

fmodStream::~fmodStream() {
  if (handle_) {
    // Runs before the handle is released, which may close the stream.
    FSOUND_Stream_Stop(handle_.get());
  }
  trace("~fmodStream()\n");
}

void fmodStream::close() {
  // Set even when there is no handle, so an empty Stream also counts as closed afterwards.
  closed_ = true;
  if (handle_) {
    FSOUND_Stream_Stop(handle_.get());
    handle_.reset();
  }
}

FSOUND_STREAM *fmodStream::stream() const {
  // Tested first because close() also empties the handle; the other order would report a closed
  // Stream as one that holds none.
  if (closed_) {
    throw std::invalid_argument("this Stream is closed");
  }
  if (!handle_) {
    throw std::runtime_error("this Stream holds no open stream");
  }
  return handle_.get();
}

void fmodStream::play() { FSOUND_Stream_Play(kAnyChannel, stream()); }

void fmodStream::stop() { FSOUND_Stream_Stop(stream()); }

float fmodStream::getTime() { return static_cast<float>(FSOUND_Stream_GetTime(stream())) / 1000.0f; }

float fmodStream::getLength() { return static_cast<float>(FSOUND_Stream_GetLengthMs(stream())); }

void fmodStream::seek(float seconds) {
  // Fetched before the conversion, so a closed Stream reports that even when the position is bad
  // too.
  FSOUND_STREAM *open = stream();
  FSOUND_Stream_SetTime(open, toMilliseconds(seconds));
}
