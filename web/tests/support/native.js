// SPDX-License-Identifier: MIT
// The native build's side of the comparisons: the library's own mix of the song and the
// program's own recording, for the page's to be held against.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, symlinkSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import process from 'node:process';

import { SOURCE_DIR } from './build.js';

export const SONG = path.join(SOURCE_DIR, 'data', 'plinkplon.xm');
export const SAMPLE_RATE = 44100;
const nativeBuild = process.env.REDHILL_BUILD_DIR || path.join(SOURCE_DIR, 'build');
const renderReference = process.env.REDHILL_RENDER_REFERENCE || path.join(nativeBuild, 'web', 'tests', 'render_reference');
const demo = process.env.REDHILL_DEMO || path.join(nativeBuild, 'demo', 'demo');

/** Where each row of the first `seconds` of the song starts: [{ order, row, frame }], frames from its start. */
export function songRows(seconds) {
  const text = execFileSync(renderReference, ['rows', SONG, String(seconds)], { encoding: 'utf8' });
  return text
    .trim()
    .split('\n')
    .map((line) => {
      const [order, row, frame] = line.split(' ').map(Number);
      return { order, row, frame };
    });
}

/** The first `seconds` of the native mix, stereo 16-bit, mixed one picture frame at a time at `fps`. */
export function songSamples(seconds, fps = 60) {
  const bytes = execFileSync(renderReference, ['samples', SONG, String(seconds), String(fps)], {
    maxBuffer: seconds * SAMPLE_RATE * 4 + 1024,
  });
  return new Int16Array(bytes.buffer, bytes.byteOffset, bytes.length / 2);
}

/**
 * Records the show with the native program (`demo --record`, 60 frames a second) through a
 * stand-in ffmpeg that keeps what it is sent: every sample, and the frames numbered in `frames`.
 * Needs an X display (DISPLAY). Returns { samples: Int16Array, frames: Map(n -> BGRA rows bottom first) }.
 */
export function nativeRecording(frames) {
  const folder = mkdtempSync(path.join(os.tmpdir(), 'redhill-native-'));
  try {
    const bin = path.join(folder, 'bin');
    mkdirSync(bin);
    symlinkSync(path.join(SOURCE_DIR, 'web', 'tests', 'support', 'capturing_ffmpeg.py'), path.join(bin, 'ffmpeg'));
    execFileSync(demo, ['--record', path.join(folder, 'show.mp4')], {
      cwd: SOURCE_DIR,
      env: {
        ...process.env,
        PATH: `${bin}:/usr/bin:/bin`,
        REDHILL_CAPTURE_DIR: folder,
        REDHILL_KEEP_FRAMES: frames.join(' '),
      },
      stdio: ['ignore', 'ignore', 'inherit'],
      timeout: 900 * 1000,
    });
    const audio = readFileSync(path.join(folder, 'audio.raw'));
    const kept = new Map(frames.map((n) => [n, readFileSync(path.join(folder, `frame-${n}.bgra`))]));
    return { samples: new Int16Array(audio.buffer, audio.byteOffset, audio.length / 2), frames: kept };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
