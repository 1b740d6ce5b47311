// SPDX-License-Identifier: MIT
// The Python module: four classes, registered in this order, nothing else. Docstrings give the
// Python signatures (the stub sonavox.pyi repeats them word for word). Boost.Python puts a
// newline before a function's docstring: inspect.getdoc() and help() show it as written.
#include "fmod_fft.h"
#include "fmod_sound.h"
#include "fmod_stream.h"
#include "fmod_system.h"

#include <boost/python.hpp>

#include <stdexcept>
#include <type_traits>

namespace bp = boost::python;

namespace {

// Adjacent literals join into one string, so the line breaks Python shows come only from the \n
// escapes; a piece added without one runs into the next.
constexpr const char kModuleDoc[] =
    "Music modules and audio streams played through the tracksound library, the spectrum of the\n"
    "mix, and instrument events delivered to Python.\n"
    "\n"
    "Make one System first. File arguments are str, bytes or os.PathLike, as open() takes them.\n"
    "A failure the library cannot go on from (too old, no output device, a song that does not\n"
    "load) prints one line on standard output and raises SystemExit(1).";

// The bin width is the mixing rate over the transform size: 32000 / 1024 = 31.25 Hz. Bin 32 thus
// sits around 1000 Hz and the last, bin 511, around 15969 Hz. Another mixing rate would change
// each frequency given in these texts.
constexpr const char kFftDoc[] =
    "The spectrum of the mix: 512 bins, bin k around k * 31.25 Hz (a 1024-sample transform at\n"
    "the 32000 Hz mixing rate), raw and smoothed, summed over ranges of bins.";
constexpr const char kFftInitDoc[] = "FFT() -> None\n\nBoth spectra start at zero.";
// A factor of 0 leaves the smoothed bins as they are and 1 replaces them with the current ones. In
// between, a smoothed 0.2 and a current 0.6 with factor 0.25 give 0.2 * 0.75 + 0.25 * 0.6 = 0.3.
constexpr const char kUpdateSpectrumDoc[] =
    "updateSpectrum(factor: float) -> None\n"
    "\n"
    "Takes the library's current spectrum and blends it into the smoothed one:\n"
    "smooth = smooth * (1 - factor) + factor * current, factor clamped to 0 ... 1. Without a\n"
    "spectrum from the library nothing changes. Raises ValueError when factor is NaN.";
// The range is half-open, so neighbouring bands share no bin: (0, 4) sums bins 0 to 3 and (4, 8)
// bins 4 to 7. Out-of-range ends are cut, not refused: (-5, 600) is the whole spectrum.
constexpr const char kSpectralDensityDoc[] =
    "getSpectralDensity(first: int, end: int) -> float\n"
    "\n"
    "The sum of the raw spectrum over bins [first, end) (31.25 Hz each), first raised to 0 and\n"
    "end lowered to 512; an empty range gives 0.0.";
constexpr const char kSmoothSpectralDensityDoc[] =
    "getSmoothSpectralDensity(first: int, end: int) -> float\n"
    "\n"
    "The sum of the smoothed spectrum over bins [first, end) (31.25 Hz each), first raised to 0\n"
    "and end lowered to 512; an empty range gives 0.0.";

constexpr const char kSoundDoc[] =
    "One music module loaded by System.createSound, and a context manager: leaving a with\n"
    "block closes it. A Sound made with Sound() holds nothing: its methods raise RuntimeError.\n"
    "After close() they raise ValueError.";
constexpr const char kSoundInitDoc[] = "Sound() -> None\n\nA Sound holding no module.";
constexpr const char kSoundPlayDoc[] = "play() -> None\n\nPlays the song from its current order.";
constexpr const char kSoundStopDoc[] = "stop() -> None\n\nStops the song.";
constexpr const char kGetOrderDoc[] = "getOrder() -> int\n\nThe position playing in the order list, from 0.";
constexpr const char kGetMaxOrderDoc[] = "getMaxOrder() -> int\n\nThe number of entries in the order list.";
constexpr const char kSetOrderDoc[] =
    "setOrder(order: int) -> None\n\nMoves the song to entry `order` of its order list, from 0.";
// deliverInstEvents() looks the callable up by module when an event falls due, not when it is
// recorded, so after a replacement the events still waiting go to the new callable. Numbers are
// one below the file's own: its instrument 1 arrives as 0.
constexpr const char kSetInstCallbackDoc[] =
    "setInstCallback(callback: Callable[[int], object]) -> None\n"
    "\n"
    "System.update() calls callback(instrument) with the 0-based instrument (0 ... 29) of each\n"
    "note heard since; an exception it raises leaves update() with it.";
// That a second close does nothing is part of the contract leave() rests on: a script may close
// the Sound inside its with block, and the end of the block closes it again.
constexpr const char kSoundCloseDoc[] =
    "close() -> None\n"
    "\n"
    "Stops the song and frees it with its callback and waiting events. Closing again does\n"
    "nothing; every other method of a closed Sound raises ValueError.";
constexpr const char kSoundEnterDoc[] = "__enter__() -> Sound\n\nThe Sound itself; ValueError when closed.";
constexpr const char kSoundExitDoc[] = "__exit__(*exc_info: object) -> bool\n\nCloses the Sound; returns False.";

constexpr const char kStreamDoc[] =
    "An audio file (WAV, FLAC, Ogg Vorbis, MP3) decoded as it plays, from System.createStream,\n"
    "and a context manager: leaving a with block closes it. A Stream made with Stream(), or of a\n"
    "file that did not open, holds nothing: its methods raise RuntimeError. After close() they\n"
    "raise ValueError.";
constexpr const char kStreamInitDoc[] = "Stream() -> None\n\nA Stream holding nothing.";
constexpr const char kStreamPlayDoc[] = "play() -> None\n\nPlays the stream on a free channel.";
constexpr const char kStreamStopDoc[] = "stop() -> None\n\nStops the stream.";
// Seconds here, but milliseconds in getLength(): halfway through a 90 s file the two give 45.0 and
// 90000.0, so a script must scale one before comparing them.
constexpr const char kGetTimeDoc[] = "getTime() -> float\n\nThe position playing, in seconds.";
constexpr const char kGetLengthDoc[] = "getLength() -> float\n\nThe length of the stream, in milliseconds.";
// The library takes whole milliseconds as an int: 1.2345 s becomes 1234 ms, and the largest value
// that fits is 2147483647 ms, a little under 25 days.
constexpr const char kSeekDoc[] =
    "seek(seconds: float) -> None\n"
    "\n"
    "Moves to `seconds` from the start, whole milliseconds (truncated toward 0). Raises\n"
    "ValueError when seconds is NaN and OverflowError beyond the range of an int of ms.";
constexpr const char kStreamCloseDoc[] =
    "close() -> None\n"
    "\n"
    "Stops the stream and closes it in the library. Closing again does nothing; every other\n"
    "method of a closed Stream raises ValueError.";
constexpr const char kStreamEnterDoc[] = "__enter__() -> Stream\n\nThe Stream itself; ValueError when closed.";
constexpr const char kStreamExitDoc[] = "__exit__(*exc_info: object) -> bool\n\nCloses the Stream; returns False.";

constexpr const char kSystemDoc[] =
    "The sound library, started once per process: loads songs and streams and hands instrument\n"
    "events to Python on update(). Mixes at 32000 Hz.";
constexpr const char kSystemInitDoc[] =
    "System(useDevice: bool) -> None\n"
    "\n"
    "True: the default SDL audio device; False: the silent output (no sound card needed). Prints\n"
    "a line on standard output and raises SystemExit(1) when the library is too old or cannot\n"
    "start (no output device).";
// The message goes to C's standard output, which Python's sys.stdout does not share a buffer with;
// endProcess() flushes Python's side first so that earlier prints come out before it.
constexpr const char kCreateSoundDoc[] =
    "createSound(path: str | bytes | os.PathLike) -> Sound\n"
    "\n"
    "Loads a music module (XM, IT, S3M, MOD ...). When it does not load, prints\n"
    "\"error in createsound(<path>): <reason>\" on standard output and raises SystemExit(1).\n"
    "Raises TypeError when path is not a path, ValueError when it holds a NUL.";
// Unlike createSound, a failed open raises nothing here; a script learns of it from the
// RuntimeError of the first method it calls on the Stream.
constexpr const char kCreateStreamDoc[] =
    "createStream(path: str | bytes | os.PathLike) -> Stream\n"
    "\n"
    "Opens an audio file (WAV, FLAC, Ogg Vorbis, MP3) to play as a stream; a file that does not\n"
    "open gives a Stream holding nothing. Raises TypeError when path is not a path, ValueError\n"
    "when it holds a NUL.";
// The heard frame is read once per call and compared strictly: with 1000 heard, an event at frame
// 999 is delivered and one at 1000 waits for a later call.
constexpr const char kUpdateDoc[] =
    "update() -> None\n"
    "\n"
    "Calls the instrument callbacks of the events heard by the start of the call, in the order\n"
    "heard; an exception a callback raises propagates, and the later events wait.";
// The 4096 is kKeptInstEvents written out as text, so it must change with
// InstEventRing::kCapacity. The count joins events overwritten in the ring and those pushed off
// the front of the waiting queue: 4100 recorded with no update() between gives 4.
constexpr const char kDroppedEventsDoc[] =
    "droppedEvents() -> int\n"
    "\n"
    "Instrument events dropped so far, oldest first, because more than 4096 were waiting.";

// The with statement of a Sound or Stream: entering a closed one fails as for a closed file.
template <typename Held>
bp::object enter(bp::object self) {
  // Since `self` arrives as a plain object, Boost.Python has not checked its type; this extract
  // does, raising TypeError for a foreign one. The reference reaches the C++ object inside the
  // Python one, not a copy.
  if (bp::extract<Held &>(self)().closed()) {
    // Boost.Python turns std::invalid_argument into ValueError, which is what Python's own closed
    // files raise. The text is picked by type, and a third Held type would get the Stream wording.
    throw std::invalid_argument(std::is_same_v<Held, fmodSound> ? "this Sound is closed" : "this Stream is closed");
  }
  // Handing back the same Python object keeps identity: in `with s as x`, x is s. Returning a Held
  // by value would wrap a copy in a new object.
  return self;
}

// The three unnamed arguments are the exception's type, value and traceback, all None when the
// block ended normally. Python passes exactly three, and the wrapper refuses any other count.
template <typename Held>
bool leave(Held &held, const bp::object &, const bp::object &, const bp::object &) {
  // Runs whether or not the block raised, so the handle is given up at the end of the block rather
  // than when the object is collected.
  held.close();
  // A true result would make Python swallow the block's exception.
  return false;
}

}  // namespace

// The name must match the extension's file name, as import looks for an init function built from
// it. Importing only registers classes; the library starts when a script makes a System. The
// docstring options act while their object lives and on what is registered after it, so they have
// to stay ahead of the first class_.
BOOST_PYTHON_MODULE(sonavox) {
  // The docstrings below carry the Python signatures; the generated C++ ones only confuse help().
  const bp::docstring_options docstrings(true, false, false);
  // During module initialisation the current scope is the module itself, so this sets
  // sonavox.__doc__.
  bp::scope().attr("__doc__") = kModuleDoc;

  bp::class_<fmodFFT>("FFT", kFftDoc, bp::init<>(kFftInitDoc))
      .def("updateSpectrum", &fmodFFT::updateSpectrum, kUpdateSpectrumDoc)
      .def("getSpectralDensity", &fmodFFT::getSpectralDensity, kSpectralDensityDoc)
      .def("getSmoothSpectralDensity", &fmodFFT::getSmoothSpectralDensity, kSmoothSpectralDensityDoc);

  // Registered without boost::noncopyable, which gives the by-value conversion to Python that
  // createSound needs to return its fmodSound; the type must therefore stay copyable. The same
  // holds for Stream and createStream.
  bp::class_<fmodSound>("Sound", kSoundDoc, bp::init<>(kSoundInitDoc))
      .def("play", &fmodSound::play, kSoundPlayDoc)
      .def("stop", &fmodSound::stop, kSoundStopDoc)
      .def("getOrder", &fmodSound::getOrder, kGetOrderDoc)
      .def("getMaxOrder", &fmodSound::getMaxOrder, kGetMaxOrderDoc)
      .def("setOrder", &fmodSound::setOrder, kSetOrderDoc)
      .def("setInstCallback", &fmodSound::setInstCallback, kSetInstCallbackDoc)
      .def("close", &fmodSound::close, kSoundCloseDoc)
      .def("__enter__", &enter<fmodSound>, kSoundEnterDoc)
      .def("__exit__", &leave<fmodSound>, kSoundExitDoc);

  bp::class_<fmodStream>("Stream", kStreamDoc, bp::init<>(kStreamInitDoc))
      .def("play", &fmodStream::play, kStreamPlayDoc)
      .def("stop", &fmodStream::stop, kStreamStopDoc)
      .def("getTime", &fmodStream::getTime, kGetTimeDoc)
      .def("getLength", &fmodStream::getLength, kGetLengthDoc)
      .def("seek", &fmodStream::seek, kSeekDoc)
      .def("close", &fmodStream::close, kStreamCloseDoc)
      .def("__enter__", &enter<fmodStream>, kStreamEnterDoc)
      .def("__exit__", &leave<fmodStream>, kStreamExitDoc);

  // Naming init<bool> replaces the default constructor, so System() without an argument raises
  // TypeError instead of choosing an output by itself.
  bp::class_<fmodSystem>("System", kSystemDoc, bp::init<bool>(kSystemInitDoc))
      .def("createSound", &fmodSystem::createSound, kCreateSoundDoc)
      .def("createStream", &fmodSystem::createStream, kCreateStreamDoc)
      .def("update", &fmodSystem::update, kUpdateDoc)
      .def("droppedEvents", &fmodSystem::droppedEvents, kDroppedEventsDoc);
}
