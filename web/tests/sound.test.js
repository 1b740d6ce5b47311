// SPDX-License-Identifier: MIT
// The page's sound against what Web Audio plays: the sound library's heard position is the
// frame of the mix the context's output is playing, and the sound stops with the show.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './support/browser.js';
import { webBuildDir } from './support/build.js';
import { SAMPLE_RATE, songRows, songSamples } from './support/native.js';
import { attachRecorder, click, evaluate, openPage, waitForState } from './support/page.js';
import { startServer } from './support/server.js';
import { locate, quantile } from './support/sound_match.js';

const LISTEN_SECONDS = 10;
const READING_MS = 23;
const WITHIN_MS = 5;
// A stretch the search cannot place exactly is one the recorder missed a block of.
const EXACT = 1e-3;

let browser;
let server;
let page;
before(async () => {
  browser = await launchBrowser();
  server = await startServer(webBuildDir());
  ({ page } = await openPage(browser, server.url));
});
after(async () => {
  await page?.close();
  await server?.close();
  await browser?.close();
});

// Output frames count from the output's start; the song starts some way in. Where is read from
// the library's row timeline ahead of the listener, which the heard clock plays no part in: the
// first frame of the next row, against where that row starts in the native mix.
async function songStartFrame(rows) {
  const next = await evaluate(page, () => {
    const heard = window.redhill.heardFrame();
    const now = window.redhill.positionAt(heard);
    const differs = (frame) => {
      const there = window.redhill.positionAt(frame);
      return there.order !== now.order || there.row !== now.row;
    };
    // Within the queue: a row is about a tenth of a second, the queue three.
    let low = heard;
    let high = heard + Math.round(0.25 * 44100);
    if (!differs(high)) {
      return null;
    }
    while (high - low > 1) {
      const middle = Math.floor((low + high) / 2);
      if (differs(middle)) {
        high = middle;
      } else {
        low = middle;
      }
    }
    return { frame: high, ...window.redhill.positionAt(high) };
  });
  assert.ok(next, 'no row change within a quarter second of the heard frame');
  const row = rows.find((r) => r.order === next.order && r.row === next.row);
  assert.ok(row, `row ${next.order}:${next.row} is not in the song's first rows`);
  return next.frame - row.frame;
}

describe('the heard position in the page', () => {
  it(`is the frame Web Audio plays, within ±${WITHIN_MS} ms`, async () => {
    await waitForState(page, 'ready');
    await click(page, '#start');
    await waitForState(page, 'playing');
    const recorder = await attachRecorder(page, { keepSamples: true });
    // Each reading: the library's heard frame, and the context time the output plays at that moment.
    await evaluate(
      page,
      (every) => {
        const context = window.redhill.audio.context;
        window.heardReadings = [];
        window.heardReader = setInterval(() => {
          const stamp = context.getOutputTimestamp();
          const now = performance.now();
          const heard = window.redhill.heardFrame();
          window.heardReadings.push({ heard, playing: stamp.contextTime + (now - stamp.performanceTime) / 1000 });
        }, every);
      },
      READING_MS,
    );
    // Early, while the rows ahead are among the first of the song.
    const songStart = await songStartFrame(songRows(LISTEN_SECONDS + 10));
    await new Promise((resolve) => setTimeout(resolve, LISTEN_SECONDS * 1000));
    const readings = await evaluate(page, () => {
      clearInterval(window.heardReader);
      return window.heardReadings;
    });
    const blocks = await recorder.blocks();
    const rate = await evaluate(page, () => window.redhill.audio.context.sampleRate);
    assert.equal(rate, SAMPLE_RATE);

    // What the output played, frame by frame of the context's clock.
    const first = blocks[0].frame;
    const played = new Float32Array(blocks.at(-1).frame + 128 - first);
    for (const block of blocks) {
      // A block with nothing playing into the recorder has no channels: silence.
      if (block.samples.length > 0) {
        played.set(block.samples[0], block.frame - first);
      }
    }
    const reference = Float32Array.from(songSamples(LISTEN_SECONDS + 10).filter((_, i) => i % 2 === 0), (v) => v / 32768);

    const offsetsMs = [];
    for (const { heard, playing } of readings) {
      const claimed = heard - songStart;
      const found = locate(played, Math.round(playing * rate) - first, reference, claimed);
      if (found && found.mismatch < EXACT) {
        offsetsMs.push(((claimed - found.frame) / rate) * 1000);
      }
    }
    const summary = `${offsetsMs.length} of ${readings.length} readings placed; heard less played, ms: ` +
      `median ${quantile(offsetsMs, 0.5)?.toFixed(2)}, 5% ${quantile(offsetsMs, 0.05)?.toFixed(2)}, ` +
      `95% ${quantile(offsetsMs, 0.95)?.toFixed(2)}; the queue ran dry ${await evaluate(page, () => window.redhill.underruns())} times`;
    console.log(summary);
    // Most readings fall where the music plays; a few land in a block the recorder missed.
    assert.ok(offsetsMs.length >= readings.length / 2, summary);
    const within = offsetsMs.filter((ms) => Math.abs(ms) <= WITHIN_MS).length;
    assert.ok(within >= 0.95 * offsetsMs.length, summary);
    assert.ok(Math.abs(quantile(offsetsMs, 0.5)) <= 1, summary);
  });

  it('stops with the show: the context is closed and nothing more is played', async () => {
    await page.keyboard.press('Escape');
    await waitForState(page, 'ended', { seconds: 60 });
    const state = await evaluate(page, () => window.redhill.audio.context.state);
    assert.equal(state, 'closed');
  });

  // With the show over the library is closed, and the page may start it as a program would.
  it('has no silent output in a page', async () => {
    const silent = await evaluate(page, () => {
      const call = (name, ...args) => Module.ccall(name, 'number', args.map(() => 'number'), args);
      return [call('FSOUND_SetOutput', 0), call('FSOUND_Init', 44100, 32, 0), call('FSOUND_GetError')];
    });
    assert.deepEqual(silent, [1, 0, 3], 'FSOUND_SetOutput, FSOUND_Init and its error for the silent output');
  });
});
