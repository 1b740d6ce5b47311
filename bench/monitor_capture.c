// SPDX-License-Identifier: MIT
/* Records a PulseAudio source (a sink's monitor) for av_sync_bench.py: the samples, 16-bit
 * stereo at 44100 Hz, to RAW_FILE, and after every read one line to TIMING_FILE, "FRAMES NS":
 * frames read so far, and the CLOCK_MONOTONIC time the last of them was played, which is now
 * less the stream's record latency. Runs until SIGTERM or SIGINT.
 *
 *   monitor_capture SOURCE RAW_FILE TIMING_FILE */
#include <pulse/error.h>
#include <pulse/simple.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

#define RATE 44100
#define CHANNELS 2
#define READ_FRAMES 220 /* 5 ms: each read is timed on its own */

static volatile sig_atomic_t stopping;

static void stop(int signal) {
  (void)signal;
  stopping = 1;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: monitor_capture SOURCE RAW_FILE TIMING_FILE\n");
    return 2;
  }
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = stop;
  sigaction(SIGTERM, &action, NULL);
  sigaction(SIGINT, &action, NULL);
  const pa_sample_spec format = {PA_SAMPLE_S16LE, RATE, CHANNELS};
  const pa_buffer_attr attr = {(uint32_t)-1, (uint32_t)-1, (uint32_t)-1, (uint32_t)-1,
                               READ_FRAMES * CHANNELS * sizeof(short)};
  int error = 0;
  pa_simple *source =
      pa_simple_new(NULL, "monitor_capture", PA_STREAM_RECORD, argv[1], "bench", &format, NULL, &attr, &error);
  if (source == NULL) {
    fprintf(stderr, "monitor_capture: %s\n", pa_strerror(error));
    return 1;
  }
  FILE *raw = fopen(argv[2], "wb");
  FILE *timing = fopen(argv[3], "w");
  if (raw == NULL || timing == NULL) {
    perror("monitor_capture");
    return 1;
  }
  short block[READ_FRAMES * CHANNELS];
  long long frames = 0;
  int status = 0;
  while (!stopping) {
    if (pa_simple_read(source, block, sizeof block, &error) < 0) {
      if (!stopping) {
        fprintf(stderr, "monitor_capture: %s\n", pa_strerror(error));
        status = 1;
      }
      break;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const pa_usec_t latency = pa_simple_get_latency(source, &error);
    if (latency == (pa_usec_t)-1) {
      fprintf(stderr, "monitor_capture: %s\n", pa_strerror(error));
      status = 1;
      break;
    }
    frames += READ_FRAMES;
    const long long played = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - (long long)latency * 1000LL;
    if (fwrite(block, sizeof block, 1, raw) != 1 || fprintf(timing, "%lld %lld\n", frames, played) < 0) {
      perror("monitor_capture");
      status = 1;
      break;
    }
  }
  pa_simple_free(source);
  if (fclose(raw) != 0 || fclose(timing) != 0) {
    status = 1;
  }
  return status;
}
