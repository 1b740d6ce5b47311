// SPDX-License-Identifier: MIT
/**
 * @file tracksound.h
 * @brief tracksound: plays tracker music modules and streamed audio files, and gives
 * the spectrum of what is playing.
 *
 * Ownership: handles (FMUSIC_MODULE, FSOUND_STREAM, FSOUND_DSPUNIT) belong to
 * the library. A module lives until FMUSIC_FreeSong, a stream until
 * FSOUND_Stream_Close, everything until FSOUND_Close. A handle is never given
 * out twice, so a freed one fails with 14 even after new songs and streams.
 *
 * Threads: every call may be made from any thread. Instrument callbacks run on
 * the mixing thread, outside every lock of the library, so they may call back
 * into it; they must not block. From a callback, FSOUND_Close and
 * TRACKSOUND_Render fail with 1; FSOUND_Init succeeds and changes nothing, and
 * FSOUND_SetOutput fails with 1, even while another thread's FSOUND_Close waits
 * for that callback to end. TRACKSOUND_Render from several threads renders one
 * call after another: every frame goes to exactly one of them, in order within
 * each call.
 *
 * Fork: the child starts with the library closed (FSOUND_Init starts it
 * afresh; the parent's handles are stale there). What the parent had open is
 * left unfreed in the child, whose copies of the library's threads do not run;
 * the parent's SDL audio device cannot be opened again in the child, nor the
 * sound server once the parent has used it (libpulse refuses a forked child):
 * there the default output is SDL's device.
 *
 * Heard: positions and times (FMUSIC_GetOrder, FMUSIC_GetRow,
 * FSOUND_Stream_GetTime, TRACKSOUND_GetHeardFrame, the callback frame) and the
 * spectrum are those of the output frame being heard now, not of the last one
 * mixed: the row of the last frame heard, found to the frame where the song's
 * tempo tells when the next row is due (always in MOD and XM files), and within
 * a mixing block of 256 frames otherwise; never early, however far
 * ahead of the listener the output mixes. Where the listener is:
 *   Server output (PulseAudio, or PipeWire's pulse server): the frame the server
 *   says it plays now (the stream's time, from its timing reports, between them
 *   by the clock), whatever its buffering, its set-up or PULSE_LATENCY_MSEC; the
 *   server is asked to hold 150 ms. A server that dies, or says nothing for
 *   3 s, is left: the output carries on as the silent one would, its clock
 *   starting at the frame heard last, until FSOUND_Close, which never waits on
 *   the server. No error code: positions and callbacks go on as before.
 *   SDL output: frames handed to SDL, less what SDL 1.2 and the device still
 *   hold, which SDL does not tell: four buffers of the size SDL granted for its
 *   pulse driver (which asks the server for four), two elsewhere (the one just
 *   filled and one in the device), advanced by the clock since SDL last took a
 *   buffer.
 *   Both: less TRACKSOUND_LATENCY_MS from the environment (a delay after the
 *   output that only the user can measure, such as a wireless headset's; 0 to
 *   10000).
 *   Silent output: the frame due by its clock since FSOUND_Init. It mixes 100 ms
 *   ahead, heard by nobody, so a song started or moved is heard from the moment
 *   the call returns.
 *   Manual output: the end of what TRACKSOUND_Render has mixed.
 *   In a web page (the library built with emscripten), the default output is
 *   Web Audio, at the asked rate where the browser allows: the frame the audio
 *   context says its output plays now (getOutputTimestamp, else its time less
 *   its output latency), against where the queued buffers start on its clock,
 *   advanced by the clock between readings. Open it while the page handles a
 *   person's click or key. It keeps about 0.3 s queued, topped up from a timer
 *   between the page's frames; FSOUND_Close stops what is queued and closes the
 *   context. The manual output is as above; a page has no sound server and no
 *   silent output (FSOUND_Init fails with 3 for it).
 * FMUSIC_SetOrder shows in FMUSIC_GetOrder at once, whatever the output.
 * Inside an instrument callback, a module's position is the one at which the
 * note is heard.
 *
 * Errors: a failing call returns 0, null or -1 and leaves its code for
 * FSOUND_GetError (codes below). The code is kept per thread: FSOUND_GetError
 * tells the calling thread's last failure. Successful calls leave it alone.
 * Every call that takes a handle or needs the library started fails with 2
 * (FSOUND_ERR_UNINITIALIZED) before FSOUND_Init and after FSOUND_Close, and
 * with 14 (FSOUND_ERR_INVALID_PARAM) for a null, foreign or freed handle. Any
 * call that runs out of memory or threads fails with 12 (FSOUND_ERR_MEMORY).
 * TRACKSOUND_ErrorString gives each code's text.
 *
 * A minimal program (error checks left out):
 * @code
 * static void onNote(FMUSIC_MODULE *mod, unsigned char instrument) { ... }
 *
 * FSOUND_Init(44100, 32, 0);
 * FMUSIC_MODULE *song = FMUSIC_LoadSong("song.xm");
 * for (int i = 0; i < 256; ++i) FMUSIC_SetInstCallback(song, onNote, i);  // one instrument a call
 * FMUSIC_PlaySong(song);
 * ...
 * FSOUND_Close();
 * @endcode
 */
#ifndef TRACKSOUND_H
#define TRACKSOUND_H

/** @name Version
 * The library's version at compile time, the same as its file's
 * (libtracksound.so.MAJOR.MINOR.PATCH) and its packages'. FSOUND_GetVersion
 * tells the version of the library a program runs with.
 * @{ */
#define TRACKSOUND_VERSION_MAJOR 3  /**< Changes with the soname (libtracksound.so.3). */
#define TRACKSOUND_VERSION_MINOR 75 /**< Grows with additions to the API. */
#define TRACKSOUND_VERSION_PATCH 0  /**< Grows with fixes. */
/** One number to compare: major * 10000 + minor * 100 + patch (30000 + 7500 + 0). */
#define TRACKSOUND_VERSION \
  (TRACKSOUND_VERSION_MAJOR * 10000 + TRACKSOUND_VERSION_MINOR * 100 + TRACKSOUND_VERSION_PATCH)
/** @} */

#ifdef __cplusplus
extern "C" {
#endif

/** A loaded music module (song), from FMUSIC_LoadSong. */
typedef struct FMUSIC_MODULE FMUSIC_MODULE;
/** An open audio file stream, from FSOUND_Stream_Open. */
typedef struct FSOUND_STREAM FSOUND_STREAM;
/** The spectrum unit, from FSOUND_DSP_GetFFTUnit (there is one). */
typedef struct FSOUND_DSPUNIT FSOUND_DSPUNIT;

/** One-byte truth value: nonzero for success. */
typedef signed char FSOUND_BOOL;

/** Called once per note triggered on an instrument (0-based number in `instrument`),
 * for the instruments it was set on with FMUSIC_SetInstCallback. */
typedef void (*FMUSIC_CALLBACK)(FMUSIC_MODULE *mod, unsigned char instrument);

/** Outputs for FSOUND_SetOutput. The default is FSOUND_OUTPUT_SDL. */
enum {
  FSOUND_OUTPUT_NOSOUND = 0, /**< silent: mixed in real time, heard by nobody */
  /** The sound server when one answers (not started for the call), else SDL's
   * audio device; SDL's device alone when SDL_AUDIODRIVER names a driver.
   * FSOUND_Init fails with 3 when neither opens. */
  FSOUND_OUTPUT_SDL = 1,
  /** This library's own: no device, no thread, no clock. Nothing moves until
   * TRACKSOUND_Render mixes it; callbacks then run on the rendering thread. */
  TRACKSOUND_OUTPUT_MANUAL = 2,
  /** This library's own: the sound server only (PulseAudio, or PipeWire's pulse
   * server; PULSE_SERVER tells which); FSOUND_Init fails with 3 when none answers. */
  TRACKSOUND_OUTPUT_PULSE = 3
};

/** Stream mode bits for FSOUND_Stream_Open. Every combination is valid; only
 * FSOUND_MONO changes anything. */
enum {
  FSOUND_16BITS = 0x00010, /**< accepted and ignored */
  FSOUND_MONO = 0x00020,   /**< folds the file's channels into one, heard on both sides */
  FSOUND_SIGNED = 0x00100, /**< accepted and ignored */
  /** Exact length and seeking in compressed files. Accepted and ignored: this
   * library is exact to the frame without it too. */
  FSOUND_ACCURATETIME = 0x20000,
  /** 16BITS | SIGNED | MONO: a stream opened with it plays mono. */
  FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO
};

/** Error codes left by failing calls, read with FSOUND_GetError. Those marked
 * "never set" are kept for programs that test for them: this library sets none
 * of them. */
enum {
  FSOUND_ERR_NONE = 0,             /**< no failure on this thread yet */
  FSOUND_ERR_BUSY = 1,             /**< not allowed after FSOUND_Init, or from an instrument callback */
  FSOUND_ERR_UNINITIALIZED = 2,    /**< FSOUND_Init was not called */
  FSOUND_ERR_INIT = 3,             /**< no usable output device */
  FSOUND_ERR_ALLOCATED = 4,        /**< never set */
  FSOUND_ERR_PLAY = 5,             /**< never set */
  FSOUND_ERR_OUTPUT_FORMAT = 6,    /**< never set */
  FSOUND_ERR_COOPERATIVELEVEL = 7, /**< never set */
  FSOUND_ERR_CREATEBUFFER = 8,     /**< never set */
  FSOUND_ERR_FILE_NOTFOUND = 9,    /**< no such file or folder */
  FSOUND_ERR_FILE_FORMAT = 10,     /**< not a format the library reads */
  FSOUND_ERR_FILE_BAD = 11,        /**< unreadable, truncated or corrupt; a song beyond the limits below */
  FSOUND_ERR_MEMORY = 12,          /**< out of memory, threads or file descriptors; a song file too large */
  FSOUND_ERR_VERSION = 13,         /**< never set */
  FSOUND_ERR_INVALID_PARAM = 14,   /**< bad handle or argument */
  FSOUND_ERR_NO_EAX = 15,          /**< never set */
  FSOUND_ERR_CHANNEL_ALLOC = 16,   /**< no free channel for FSOUND_Stream_Play */
  FSOUND_ERR_RECORD = 17,          /**< never set */
  FSOUND_ERR_MEDIAPLAYER = 18      /**< never set */
};

/** @name Song limits
 * Limits on music modules, far above any real song, so that a small damaged or
 * hostile file cannot make the library allocate gigabytes. A song file larger
 * than FMUSIC_MAX_FILE_BYTES fails with FSOUND_ERR_MEMORY; one whose header
 * declares more than the other limits fails with FSOUND_ERR_FILE_BAD. Both
 * fail before the song is read or loaded. The counts are read from XM headers.
 * @{ */
#define FMUSIC_MAX_FILE_BYTES (256u * 1024u * 1024u)   /**< the song file's size */
#define FMUSIC_MAX_CHANNELS 127                        /**< as many as the XM player takes */
#define FMUSIC_MAX_PATTERNS 1024                       /**< patterns in the song */
#define FMUSIC_MAX_ROWS 1024                           /**< in one pattern */
#define FMUSIC_MAX_PATTERN_CELLS (16u * 1024u * 1024u) /**< rows times channels, all patterns */
#define FMUSIC_MAX_SAMPLES 4000                        /**< all instruments together */
/** @} */

/** Number of magnitudes FSOUND_DSP_GetSpectrum gives. */
#define FSOUND_SPECTRUM_BINS 512

/* System */

/** The version of the library the program runs with; see TRACKSOUND_VERSION
 * for the one compiled against. Any time, from any thread; sets no error.
 * @return major + minor / 100: 3.75. */
float FSOUND_GetVersion(void);

/** Chooses the output FSOUND_Init opens; before FSOUND_Init only. The choice
 * stays for later FSOUND_Init calls, also after FSOUND_Close.
 * @param outputType FSOUND_OUTPUT_NOSOUND, FSOUND_OUTPUT_SDL (the default),
 *        TRACKSOUND_OUTPUT_MANUAL or TRACKSOUND_OUTPUT_PULSE.
 * @return 1, or 0 with 1 (FSOUND_ERR_BUSY) while initialised or from an
 *         instrument callback, 14 for any other outputType. */
FSOUND_BOOL FSOUND_SetOutput(int outputType);

/** Starts the library: opens the output chosen by FSOUND_SetOutput, which
 * (except the manual output) then mixes on a thread of its own. While initialised, a second call (or
 * one from an instrument callback) succeeds and changes nothing, whatever its
 * arguments, which are then not checked.
 * @param mixRate the output's rate in frames per second, 4000 to 192000; the
 *        frame counts of TRACKSOUND_GetHeardFrame are at this rate.
 * @param maxSoftwareChannels 1 to 4096: the channels FSOUND_Stream_Play gives
 *        streams (numbered from 0). Songs need none of them.
 * @param flags ignored.
 * @return 1, or 0 with 14 (FSOUND_ERR_INVALID_PARAM) for a rate or channel
 *         count out of range, 3 (FSOUND_ERR_INIT) when the output does not open,
 *         12 out of memory or threads. A failed call leaves the library closed
 *         and usable. */
FSOUND_BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);

/** Stops and frees every song and stream, turns the spectrum unit off and
 * closes the output; their handles stay stale for good. Waits for running
 * callbacks and TRACKSOUND_Render calls to end. Harmless when not initialised.
 * From an instrument callback it does nothing and sets 1 (FSOUND_ERR_BUSY). */
void FSOUND_Close(void);

/** The calling thread's last failure. Successful calls leave it alone; reading
 * it does not clear it.
 * @return the code (FSOUND_ERR_*) of the calling thread's last failed call, or
 *         0 when none failed on it. */
int FSOUND_GetError(void);

/** Does nothing: mixing and decoding run on the library's own threads, so
 * nothing is left for the caller's. Kept for programs that call it once a
 * frame; any time, sets no error. */
void FSOUND_Update(void);

/* Spectrum of the mix */

/** The one spectrum unit, off until FSOUND_DSP_SetActive turns it on (and off
 * again after FSOUND_Close).
 * @return the unit, or null with 2 (FSOUND_ERR_UNINITIALIZED). */
FSOUND_DSPUNIT *FSOUND_DSP_GetFFTUnit(void);

/** Turns the spectrum unit on or off. It costs the mixing nothing: the
 * spectrum is worked out when asked for.
 * @param unit the unit from FSOUND_DSP_GetFFTUnit.
 * @param active nonzero for on.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 for another unit. */
FSOUND_BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT *unit, FSOUND_BOOL active);

/** 512 magnitudes of the 1024 mono samples that end at the frame heard now; null when not
 * initialised or the FFT unit is off. The array stays valid until the next call. Each
 * thread gets an array of its own. About 3 s of the mix are kept (2^17 frames): a
 * TRACKSOUND_LATENCY_MS that puts the listener further behind reads silence.
 * @return FSOUND_SPECTRUM_BINS magnitudes, lowest frequency first, or null
 *         with 2 (FSOUND_ERR_UNINITIALIZED), 14 when the unit is off. */
float *FSOUND_DSP_GetSpectrum(void);

/* Music modules */

/** Loads a song (XM, MOD, S3M, IT and the other formats libopenmpt reads),
 * stopped at order 0, row 0, not looping, at full volume, with no callbacks.
 * The file is read whole and closed before the call returns.
 * @param path the file's path.
 * @return the song's handle, or null with 2 (FSOUND_ERR_UNINITIALIZED), 14
 *         for a null path, 9 (FSOUND_ERR_FILE_NOTFOUND), 10 (not a song), 11
 *         (unreadable or damaged, a folder, past the FMUSIC_MAX_ limits) or 12
 *         (larger than FMUSIC_MAX_FILE_BYTES, out of memory or file descriptors). */
FMUSIC_MODULE *FMUSIC_LoadSong(const char *path);

/** Stops and frees a song; its handle stays stale for good. Safe while it
 * plays, and from its own instrument callback. Once it returns, none of the
 * song's callbacks is running (unless the caller is one of them).
 * @param mod the song.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
FSOUND_BOOL FMUSIC_FreeSong(FMUSIC_MODULE *mod);

/** Plays a song from order 0, row 0, whether it was playing, stopped or had
 * ended. Songs and streams play together.
 * @param mod the song.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod);

/** Stops a song where it is heard: FMUSIC_GetOrder and FMUSIC_GetRow keep that
 * position, and no callback comes for notes after it. FMUSIC_PlaySong starts
 * it again from the beginning.
 * @param mod the song.
 * @return 1 (also for a song already stopped), or 0 with 2 or 14. */
FSOUND_BOOL FMUSIC_StopSong(FMUSIC_MODULE *mod);

/** Whether a song starts over at its end (it then plays on for ever) or stops
 * there (the default). May be changed while it plays.
 * @param mod the song.
 * @param looping nonzero to loop.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
FSOUND_BOOL FMUSIC_SetLooping(FMUSIC_MODULE *mod, FSOUND_BOOL looping);

/** The order (0-based position in the song's order list) heard now.
 * @param mod the song.
 * @return the order, or -1 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
int FMUSIC_GetOrder(FMUSIC_MODULE *mod);

/** The row (0-based, within the pattern of FMUSIC_GetOrder) heard now.
 * @param mod the song.
 * @return the row, or -1 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
int FMUSIC_GetRow(FMUSIC_MODULE *mod);

/** The length of the song's order list.
 * @param mod the song.
 * @return the count, or -1 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
int FMUSIC_GetNumOrders(FMUSIC_MODULE *mod);

/** Moves a song to row 0 of `order`, shown by FMUSIC_GetOrder at once. A
 * playing song is heard from there as soon as the output allows; a stopped one
 * stays stopped there (FMUSIC_PlaySong would start it from order 0 again).
 * @param mod the song.
 * @param order 0 to FMUSIC_GetNumOrders() - 1.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle, order
 *         out of range; the position stays). */
FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order);

/** Sets a song's volume in the mix.
 * @param mod the song.
 * @param volume 0 (silent) to 256 (full, the default), linear.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle, volume
 *         out of range). */
FSOUND_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE *mod, int volume);

/** Sets the function called for each note of ONE instrument of a song; call it
 * once per instrument to hear several (a loop over 0 to 255 hears them all).
 * A note is a pattern cell with a note, on the cell's instrument or else the
 * channel's last one; a note reached by tone portamento is no new note.
 * The callback runs on the mixing thread (on the manual output, the thread in
 * TRACKSOUND_Render) once the note is mixed, which is ahead of the listener by
 * what the output holds (100 ms on the silent output); inside it,
 * TRACKSOUND_GetCallbackFrame and the song's position tell where the note is
 * heard. See Threads above for what it may call.
 * Once this returns, the old callback of that instrument is not running and
 * will not run again (unless the caller is that callback itself).
 * @param mod the song.
 * @param callback the function, or null to stop calls for that instrument.
 * @param instrument the instrument's 0-based number (the file's instrument 1 is
 *        0), 0 to 255; a number the song does not use is accepted and never called.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle,
 *         instrument out of range). */
FSOUND_BOOL FMUSIC_SetInstCallback(FMUSIC_MODULE *mod, FMUSIC_CALLBACK callback, int instrument);

/* Streams */

/** Opens an audio file for streaming (WAV, FLAC and Ogg Vorbis through
 * libsndfile, MP3 through libmpg123), stopped at its start. A worker thread
 * decodes ahead while it plays.
 * @param path the file's path.
 * @param mode FSOUND_ mode bits: any combination; FSOUND_MONO (so also
 *        FSOUND_NORMAL) plays it mono, without it a stereo file plays stereo.
 * @param offset must be 0 (a part of a file in memory, which this library does not read).
 * @param length must be 0.
 * @return the stream's handle, or null with 2 (FSOUND_ERR_UNINITIALIZED), 14
 *         for a null path or a nonzero offset or length, 9
 *         (FSOUND_ERR_FILE_NOTFOUND), 10 (not a format read), 11 (unreadable,
 *         damaged, a folder) or 12 (out of memory, threads or file descriptors). */
FSOUND_STREAM *FSOUND_Stream_Open(const char *path, unsigned int mode, int offset, int length);

/** Plays a stream from the current position, or from the start once it has played to its end.
 * A stream that plays to its end stops and frees its channel.
 * @param channel -1 for the lowest free channel; or a channel from 0 to
 *        maxSoftwareChannels - 1 (of FSOUND_Init), whose stream, if another
 *        holds it, is stopped first. A stream already playing keeps its channel
 *        when given -1 or that channel, and moves when given another.
 * @param stream the stream.
 * @return the channel used, or -1 with 2 (FSOUND_ERR_UNINITIALIZED), 14 (bad
 *         handle, channel out of range) or 16 (FSOUND_ERR_CHANNEL_ALLOC: -1
 *         given and every channel is taken). */
int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream);

/** Stops a stream and frees its channel; keeps the position, where
 * FSOUND_Stream_Play resumes.
 * @param stream the stream.
 * @return 1 (also for a stream not playing), or 0 with 2 or 14. */
FSOUND_BOOL FSOUND_Stream_Stop(FSOUND_STREAM *stream);

/** Stops and closes a stream, and its file; its handle stays stale for good.
 * Safe while it plays.
 * @param stream the stream.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
FSOUND_BOOL FSOUND_Stream_Close(FSOUND_STREAM *stream);

/** The stream's position heard now, in ms from the file's start (ms heard).
 * @param stream the stream.
 * @return the time, or -1 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
int FSOUND_Stream_GetTime(FSOUND_STREAM *stream);

/** The file's length in ms, exact (to the frame, rounded down), also for
 * compressed files without FSOUND_ACCURATETIME.
 * @param stream the stream.
 * @return the length, or -1 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle). */
int FSOUND_Stream_GetLengthMs(FSOUND_STREAM *stream);

/** Moves to the first frame at or after `ms`, so FSOUND_Stream_GetTime reads back `ms`.
 * Playing or stopped; a playing stream is heard from there as soon as the
 * output allows.
 * @param stream the stream.
 * @param ms 0 to FSOUND_Stream_GetLengthMs().
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle, ms out
 *         of range; the position stays). */
FSOUND_BOOL FSOUND_Stream_SetTime(FSOUND_STREAM *stream, int ms);

/* This library's own */

/** On the manual output: mixes the next `frames` frames into `stereo`
 * (interleaved 16-bit stereo, 2 * frames values; any count up to INT_MAX).
 * Returns frames, or -1. Calls from other threads wait for it to end; a call
 * from an instrument callback fails with 1. Instrument callbacks of the notes
 * mixed run on the calling thread, before the call returns.
 * @param stereo where the frames go: 2 * frames values.
 * @param frames how many frames, 0 or more.
 * @return frames, or -1 with 1 (FSOUND_ERR_BUSY, from a callback), 2
 *         (FSOUND_ERR_UNINITIALIZED) or 14 (another output, null `stereo`,
 *         negative `frames`). */
int TRACKSOUND_Render(short *stereo, int frames);

/** The output frame being heard now, counted from FSOUND_Init at the output's
 * rate; -1 when not initialised.
 * @return the frame, or -1 with 2 (FSOUND_ERR_UNINITIALIZED). */
long long TRACKSOUND_GetHeardFrame(void);

/** Inside an instrument callback: the output frame at which its note is heard,
 * on the same count as TRACKSOUND_GetHeardFrame; -1 anywhere else.
 * Sets no error.
 * @return the frame, or -1 outside a callback. */
long long TRACKSOUND_GetCallbackFrame(void);

/** The order and row heard at output `frame` (on TRACKSOUND_GetHeardFrame's
 * count), read together: always one row's pair, even across an order change.
 * A frame mixed but not yet heard gives the row the song reaches there; a frame
 * beyond what was mixed gives the last row mixed (on the manual output, the row
 * heard now), which a later FMUSIC_SetOrder or tempo may still change; a frame
 * before the one heard now gives the row heard now. On failure both are -1
 * (where the pointers are not null).
 * @param mod the song.
 * @param frame an output frame.
 * @param order receives the order.
 * @param row receives the row.
 * @return 1, or 0 with 2 (FSOUND_ERR_UNINITIALIZED) or 14 (bad handle, a null pointer). */
FSOUND_BOOL TRACKSOUND_GetPositionAt(FMUSIC_MODULE *mod, long long frame, int *order, int *row);

/** The English text of an error code, for messages. Any time, from any thread
 * (callbacks too), before FSOUND_Init too; sets no error.
 * @param code an FSOUND_ERR_ code, such as FSOUND_GetError()'s.
 * @return a static string, never null: "File not found" for
 *         FSOUND_ERR_FILE_NOTFOUND, and so on; "Unknown error" for a code
 *         outside 0 to 18. */
const char *TRACKSOUND_ErrorString(int code);

#ifdef __cplusplus
}
#endif

#endif /* TRACKSOUND_H */
