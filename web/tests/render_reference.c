// SPDX-License-Identifier: MIT
// The native library's mix of the demo's song as the demo starts it (playing, then order 1), on the
// manual output at 44.1 kHz, for the page's tests to hold the web build against.
//   render_reference rows SONG SECONDS          "order row frame" for each row, from the song's start
//   render_reference samples SONG SECONDS FPS   the stereo 16-bit samples, mixed one picture frame
//                                               at a time as the recorder mixes them, on stdout
#include "tracksound.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kRate = 44100, kChannels = 32, kMostFrames = kRate };

static FMUSIC_MODULE *startSong(const char *path) {
  if (!FSOUND_SetOutput(TRACKSOUND_OUTPUT_MANUAL) || !FSOUND_Init(kRate, kChannels, 0)) {
    return NULL;
  }
  FMUSIC_MODULE *song = FMUSIC_LoadSong(path);
  if (song != NULL) {
    FMUSIC_SetLooping(song, 1);
    FMUSIC_PlaySong(song);
    FMUSIC_SetOrder(song, 1);
  }
  return song;
}

// One frame at a time, so each row's first frame is exact.
static int printRows(FMUSIC_MODULE *song, long frames) {
  int order = -1;
  int row = -1;
  for (long frame = 0; frame < frames; ++frame) {
    const int nowOrder = FMUSIC_GetOrder(song);
    const int nowRow = FMUSIC_GetRow(song);
    if (nowOrder != order || nowRow != row) {
      order = nowOrder;
      row = nowRow;
      printf("%d %d %ld\n", order, row, frame);
    }
    short stereo[2];
    if (TRACKSOUND_Render(stereo, 1) != 1) {
      return 0;
    }
  }
  return 1;
}

static int writeSamples(long seconds, long framesPerSecond) {
  static short stereo[2 * kMostFrames];
  for (long picture = 0; picture < seconds * framesPerSecond; ++picture) {
    const int frames = (int)((picture + 1) * kRate / framesPerSecond - picture * kRate / framesPerSecond);
    if (TRACKSOUND_Render(stereo, frames) != frames || fwrite(stereo, 4, (size_t)frames, stdout) != (size_t)frames) {
      return 0;
    }
  }
  return 1;
}

int main(int argc, char **argv) {
  const int rows = argc == 4 && strcmp(argv[1], "rows") == 0;
  const int samples = argc == 5 && strcmp(argv[1], "samples") == 0;
  const long seconds = argc >= 4 ? atol(argv[3]) : 0;
  const long framesPerSecond = samples ? atol(argv[4]) : 1;
  if ((!rows && !samples) || seconds < 1 || framesPerSecond < 1 || framesPerSecond > kRate) {
    fprintf(stderr, "usage: %s rows SONG SECONDS | samples SONG SECONDS FPS\n", argv[0]);
    return 2;
  }
  FMUSIC_MODULE *song = startSong(argv[2]);
  if (song == NULL) {
    fprintf(stderr, "cannot play %s\n", argv[2]);
    return 1;
  }
  const int done = rows ? printRows(song, seconds * kRate) : writeSamples(seconds, framesPerSecond);
  FSOUND_Close();
  if (!done || fflush(stdout) != 0) {
    fprintf(stderr, "cannot render\n");
    return 1;
  }
  return 0;
}
