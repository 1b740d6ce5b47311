/*
 * tracksound: plays tracker music modules and streamed audio files, and gives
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
 * FMUSIC_SetOrder shows in FMUSIC_GetOrder at once, whatever the output.
 * Inside an instrument callback, a module's position is the one at which the
 * note is heard.
 *
 * Errors: a failing call returns 0, null or -1 and leaves its code for
 * FSOUND_GetError (codes below). The code is kept per thread: FSOUND_GetError
 * tells the calling thread's last failure. Successful calls leave it alone.
 */
#ifndef TRACKSOUND_H
#define TRACKSOUND_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct FMUSIC_MODULE FMUSIC_MODULE;
typedef struct FSOUND_STREAM FSOUND_STREAM;
typedef struct FSOUND_DSPUNIT FSOUND_DSPUNIT;

/* One-byte truth value: nonzero for success. */
typedef signed char FSOUND_BOOL;

/* Called once per note triggered on an instrument (0-based number in `instrument`). */
typedef void (*FMUSIC_CALLBACK)(FMUSIC_MODULE *mod, unsigned char instrument);

/* Outputs for FSOUND_SetOutput. The default is FSOUND_OUTPUT_SDL. */
enum {
  FSOUND_OUTPUT_NOSOUND = 0, /* silent: mixed in real time, heard by nobody */
  /* The sound server when one answers (not started for the call), else SDL's
   * audio device; SDL's device alone when SDL_AUDIODRIVER names a driver.
   * FSOUND_Init fails with 3 when neither opens. */
  FSOUND_OUTPUT_SDL = 1,
  /* This library's own: no device, no thread, no clock. Nothing moves until
   * TRACKSOUND_Render mixes it; callbacks then run on the rendering thread. */
  TRACKSOUND_OUTPUT_MANUAL = 2,
  /* This library's own: the sound server only (PulseAudio, or PipeWire's pulse
   * server; PULSE_SERVER tells which); FSOUND_Init fails with 3 when none answers. */
  TRACKSOUND_OUTPUT_PULSE = 3
};

/* Stream mode bits for FSOUND_Stream_Open. */
enum {
  FSOUND_16BITS = 0x00010,
  FSOUND_MONO = 0x00020,
  FSOUND_SIGNED = 0x00100,
  FSOUND_ACCURATETIME = 0x20000, /* exact length and seeking in compressed files */
  FSOUND_NORMAL = FSOUND_16BITS | FSOUND_SIGNED | FSOUND_MONO
};

/* Error codes left by failing calls, read with FSOUND_GetError. */
enum {
  FSOUND_ERR_NONE = 0,
  FSOUND_ERR_BUSY = 1,          /* not allowed after FSOUND_Init */
  FSOUND_ERR_UNINITIALIZED = 2, /* FSOUND_Init was not called */
  FSOUND_ERR_INIT = 3,          /* no usable output device */
  FSOUND_ERR_ALLOCATED = 4,
  FSOUND_ERR_PLAY = 5,
  FSOUND_ERR_OUTPUT_FORMAT = 6,
  FSOUND_ERR_COOPERATIVELEVEL = 7,
  FSOUND_ERR_CREATEBUFFER = 8,
  FSOUND_ERR_FILE_NOTFOUND = 9,
  FSOUND_ERR_FILE_FORMAT = 10, /* not a format the library reads */
  FSOUND_ERR_FILE_BAD = 11,    /* unreadable, truncated or corrupt; a song beyond the limits below */
  FSOUND_ERR_MEMORY = 12,      /* out of memory, threads or file descriptors; a song file too large */
  FSOUND_ERR_VERSION = 13,
  FSOUND_ERR_INVALID_PARAM = 14, /* bad handle or argument */
  FSOUND_ERR_NO_EAX = 15,
  FSOUND_ERR_CHANNEL_ALLOC = 16,
  FSOUND_ERR_RECORD = 17,
  FSOUND_ERR_MEDIAPLAYER = 18
};

/* Limits on music modules, far above any real song, so that a small damaged or
 * hostile file cannot make the library allocate gigabytes. A song file larger
 * than FMUSIC_MAX_FILE_BYTES fails with FSOUND_ERR_MEMORY; one whose header
 * declares more than the other limits fails with FSOUND_ERR_FILE_BAD. Both
 * fail before the song is read or loaded. The counts are read from XM headers. */
#define FMUSIC_MAX_FILE_BYTES (256u * 1024u * 1024u)
#define FMUSIC_MAX_CHANNELS 127 /* as many as the XM player takes */
#define FMUSIC_MAX_PATTERNS 1024
#define FMUSIC_MAX_ROWS 1024                           /* in one pattern */
#define FMUSIC_MAX_PATTERN_CELLS (16u * 1024u * 1024u) /* rows times channels, all patterns */
#define FMUSIC_MAX_SAMPLES 4000                        /* all instruments together */

/* Number of magnitudes FSOUND_DSP_GetSpectrum gives. */
#define FSOUND_SPECTRUM_BINS 512

/* System */
float FSOUND_GetVersion(void);
FSOUND_BOOL FSOUND_SetOutput(int outputType); /* before FSOUND_Init only */
FSOUND_BOOL FSOUND_Init(int mixRate, int maxSoftwareChannels, unsigned int flags);
void FSOUND_Close(void);
int FSOUND_GetError(void);
void FSOUND_Update(void);

/* Spectrum of the mix */
FSOUND_DSPUNIT *FSOUND_DSP_GetFFTUnit(void);
FSOUND_BOOL FSOUND_DSP_SetActive(FSOUND_DSPUNIT *unit, FSOUND_BOOL active);
/* 512 magnitudes of the 1024 mono samples that end at the frame heard now; null when not initialised
 * or the FFT unit is off. The array stays valid until the next call. */
float *FSOUND_DSP_GetSpectrum(void);

/* Music modules */
FMUSIC_MODULE *FMUSIC_LoadSong(const char *path);
FSOUND_BOOL FMUSIC_FreeSong(FMUSIC_MODULE *mod);
FSOUND_BOOL FMUSIC_PlaySong(FMUSIC_MODULE *mod);
FSOUND_BOOL FMUSIC_StopSong(FMUSIC_MODULE *mod);
FSOUND_BOOL FMUSIC_SetLooping(FMUSIC_MODULE *mod, FSOUND_BOOL looping);
int FMUSIC_GetOrder(FMUSIC_MODULE *mod);
int FMUSIC_GetRow(FMUSIC_MODULE *mod);
int FMUSIC_GetNumOrders(FMUSIC_MODULE *mod);
FSOUND_BOOL FMUSIC_SetOrder(FMUSIC_MODULE *mod, int order);
FSOUND_BOOL FMUSIC_SetMasterVolume(FMUSIC_MODULE *mod, int volume); /* 0..256 */
FSOUND_BOOL FMUSIC_SetInstCallback(FMUSIC_MODULE *mod, FMUSIC_CALLBACK callback, int instrument);

/* Streams */
/* offset and length must be 0. */
FSOUND_STREAM *FSOUND_Stream_Open(const char *path, unsigned int mode, int offset, int length);
/* Plays from the current position, or from the start once it has played to its end. */
int FSOUND_Stream_Play(int channel, FSOUND_STREAM *stream); /* channel used, or -1 */
FSOUND_BOOL FSOUND_Stream_Stop(FSOUND_STREAM *stream);      /* keeps the position */
FSOUND_BOOL FSOUND_Stream_Close(FSOUND_STREAM *stream);
int FSOUND_Stream_GetTime(FSOUND_STREAM *stream);     /* ms heard */
int FSOUND_Stream_GetLengthMs(FSOUND_STREAM *stream); /* exact */
/* To the first frame at or after `ms`, so FSOUND_Stream_GetTime reads back `ms`. */
FSOUND_BOOL FSOUND_Stream_SetTime(FSOUND_STREAM *stream, int ms);

/* This library's own */
/* On the manual output: mixes the next `frames` frames into `stereo`
 * (interleaved 16-bit stereo, 2 * frames values; any count up to INT_MAX).
 * Returns frames, or -1. Calls from other threads wait for it to end; a call
 * from an instrument callback fails with 1. */
int TRACKSOUND_Render(short *stereo, int frames);
/* The output frame being heard now, counted from FSOUND_Init at the output's
 * rate; -1 when not initialised. */
long long TRACKSOUND_GetHeardFrame(void);
/* Inside an instrument callback: the output frame at which its note is heard,
 * on the same count as TRACKSOUND_GetHeardFrame; -1 anywhere else. */
long long TRACKSOUND_GetCallbackFrame(void);
/* The order and row heard at output `frame` (on TRACKSOUND_GetHeardFrame's
 * count), read together: always one row's pair, even across an order change.
 * A frame mixed but not yet heard gives the row the song reaches there; a frame
 * beyond what was mixed gives the last row mixed (on the manual output, the row
 * heard now), which a later FMUSIC_SetOrder or tempo may still change; a frame
 * before the one heard now gives the row heard now. On failure both are -1
 * (where the pointers are not null). */
FSOUND_BOOL TRACKSOUND_GetPositionAt(FMUSIC_MODULE *mod, long long frame, int *order, int *row);

#ifdef __cplusplus
}
#endif

#endif /* TRACKSOUND_H */
