// SPDX-License-Identifier: MIT
/*
 * Plays a tracker song for a few seconds and prints each note as it is heard.
 *
 *   play_song [--silent] SONG [SECONDS]
 *
 * --silent plays on the library's silent output (no sound device needed): the song moves on in
 * real time all the same. Each note is printed with the time it is heard, counted from FSOUND_Init.
 */
#define _POSIX_C_SOURCE 200809L /* nanosleep */

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <tracksound.h>

#define RATE 44100

/* The callback runs on the library's mixing thread and must not block, so it only records the
 * note; the main thread prints it. One writer (the mixing thread), one reader (main). */
struct Note {
  unsigned char instrument;
  int order;
  int row;
  long long frame;
};

#define NOTE_SLOTS 1024 /* far more than a song plays between two reads */
static struct Note notes[NOTE_SLOTS];
static atomic_uint written; /* notes recorded, by the callback */
static atomic_uint taken;   /* notes printed, by main */
static atomic_uint dropped; /* notes that found the ring full */

static void onNote(FMUSIC_MODULE *song, unsigned char instrument) {
  const unsigned slot = atomic_load_explicit(&written, memory_order_relaxed);
  if (slot - atomic_load_explicit(&taken, memory_order_acquire) >= NOTE_SLOTS) {
    atomic_fetch_add_explicit(&dropped, 1, memory_order_relaxed);
    return;
  }
  struct Note *note = &notes[slot % NOTE_SLOTS];
  note->instrument = instrument;
  /* Inside the callback these are where the note is heard. */
  note->order = FMUSIC_GetOrder(song);
  note->row = FMUSIC_GetRow(song);
  note->frame = TRACKSOUND_GetCallbackFrame();
  atomic_store_explicit(&written, slot + 1, memory_order_release);
}

static int fail(const char *what) {
  const int code = FSOUND_GetError();
  fprintf(stderr, "play_song: %s: %s (%d)\n", what, TRACKSOUND_ErrorString(code), code);
  FSOUND_Close();
  return 1;
}

static void sleepMs(long ms) {
  const struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&pause, NULL);
}

int main(int argc, char **argv) {
  int silent = 0;
  int arg = 1;
  if (arg < argc && strcmp(argv[arg], "--silent") == 0) {
    silent = 1;
    ++arg;
  }
  if (arg >= argc || argc - arg > 2) {
    fprintf(stderr, "usage: play_song [--silent] SONG [SECONDS]\n");
    return 2;
  }
  const char *path = argv[arg];
  const double seconds = arg + 1 < argc ? atof(argv[arg + 1]) : 5.0;
  if (!(seconds > 0.0 && seconds <= 3600.0)) {
    fprintf(stderr, "play_song: SECONDS must be more than 0 and at most 3600\n");
    return 2;
  }

  printf("tracksound %d.%d.%d, running %.2f\n", TRACKSOUND_VERSION_MAJOR, TRACKSOUND_VERSION_MINOR,
         TRACKSOUND_VERSION_PATCH, FSOUND_GetVersion());
  if (silent && !FSOUND_SetOutput(FSOUND_OUTPUT_NOSOUND)) return fail("choosing the silent output");
  if (!FSOUND_Init(RATE, 32, 0)) return fail("starting");
  FMUSIC_MODULE *song = FMUSIC_LoadSong(path);
  if (song == NULL) return fail(path);
  /* One instrument a call, numbered from 0; set before playing so the first notes are caught. */
  for (int instrument = 0; instrument < 256; ++instrument)
    if (!FMUSIC_SetInstCallback(song, onNote, instrument)) return fail("setting the callback");
  if (!FMUSIC_PlaySong(song)) return fail("playing");
  printf("playing %s (%d orders) for %.1f s\n", path, FMUSIC_GetNumOrders(song), seconds);

  unsigned printed = 0;
  const long steps = (long)(seconds * 100.0);
  for (long step = 0; step <= steps; ++step) {
    const unsigned end = atomic_load_explicit(&written, memory_order_acquire);
    for (unsigned next = atomic_load_explicit(&taken, memory_order_relaxed); next != end; ++next) {
      const struct Note *note = &notes[next % NOTE_SLOTS];
      printf("note: instrument %3u at order %d row %2d, heard at %.3f s\n", (unsigned)note->instrument, note->order,
             note->row, (double)note->frame / RATE);
      ++printed;
      atomic_store_explicit(&taken, next + 1, memory_order_release);
    }
    fflush(stdout);
    FSOUND_Update(); /* does nothing in this library; kept as the habit of its callers */
    if (step < steps) sleepMs(10);
  }

  /* The callback is done once the song is freed: FMUSIC_FreeSong waits for it. */
  if (!FMUSIC_FreeSong(song)) return fail("freeing the song");
  FSOUND_Close();
  printf("%u notes", printed);
  if (atomic_load(&dropped) > 0) printf(" (%u more not shown)", atomic_load(&dropped));
  printf("\n");
  return 0;
}
