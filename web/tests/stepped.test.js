// SPDX-License-Identifier: MIT
// The page made frame by frame (?stepped=60) against the native program's recording of the same
// show: the music mixed for each frame is the same sample for sample, and the pictures at the
// same demo time match but for the two software renderers' rounding.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './support/browser.js';
import { webBuildDir } from './support/build.js';
import { nativeRecording } from './support/native.js';
import { click, evaluate, openPage, poll, waitForState } from './support/page.js';
import { startServer } from './support/server.js';

const FPS = 60;
// Frames of the opening (sprite, logo, scroller and bars all moving) and further on.
const COMPARED_FRAMES = [30, 150, 270];
const LAST_FRAME = Math.max(...COMPARED_FRAMES);
const WIDTH = 640;
const HEIGHT = 480;
// Two rasterisers (the native llvmpipe, the browser's software WebGL) round colours and edges
// their own way: a level or two over the lit picture, whole pixels along some edges.
const NEAR_LEVELS = 16;
const MOST_FAR_SHARE = 0.005;
const MOST_MEAN_LEVELS = 1.5;

let browser;
let server;
let page;
let web;
let native;
before(async () => {
  native = nativeRecording(COMPARED_FRAMES);
  // Mesa's llvmpipe draws the native recording; the browser's WebGL on Mesa too rounds as it does.
  browser = await launchBrowser({ gl: 'mesa-egl' });
  server = await startServer(webBuildDir());
  ({ page } = await openPage(browser, `${server.url}index.html?stepped=${FPS}`));
  await waitForState(page, 'ready');
  await evaluate(
    page,
    (kept, last) => {
      window.stepped = { samples: [], frames: {}, count: 0 };
      window.redhill.onSteppedFrame = (index, rgba, width, height, samples) => {
        if (index > last) {
          return;
        }
        window.stepped.samples.push(...samples);
        if (kept.includes(index)) {
          // A view into the program's memory, valid only now: copied out as text.
          let text = '';
          for (let i = 0; i < rgba.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
          }
          window.stepped.frames[index] = btoa(text);
        }
        window.stepped.count = index + 1;
      };
    },
    COMPARED_FRAMES,
    LAST_FRAME,
  );
  await click(page, '#start');
  assert.ok(await poll(page, 900, (last) => window.stepped.count > last, LAST_FRAME), 'the stepped show did not get far enough');
  web = await evaluate(page, () => window.stepped);
});
after(async () => {
  await page?.close();
  await server?.close();
  await browser?.close();
});

describe('the page made frame by frame', () => {
  it('mixes the same samples as the native recording, frame for frame', () => {
    const count = web.samples.length;
    assert.ok(count > 0);
    const nativeSamples = Array.from(native.samples.subarray(0, count));
    let firstDifference = -1;
    for (let i = 0; i < count && firstDifference < 0; ++i) {
      if (web.samples[i] !== nativeSamples[i]) {
        firstDifference = i;
      }
    }
    assert.equal(firstDifference, -1, `the samples part at stereo sample ${firstDifference} of ${count}`);
  });

  for (const frame of COMPARED_FRAMES) {
    it(`draws frame ${frame} (${(frame / FPS).toFixed(2)} s) as the native recording does`, () => {
      const rgba = Buffer.from(web.frames[frame], 'base64');
      const bgra = native.frames.get(frame);
      assert.equal(rgba.length, WIDTH * HEIGHT * 4);
      let far = 0;
      let total = 0;
      for (let pixel = 0; pixel < WIDTH * HEIGHT; ++pixel) {
        const at = pixel * 4;
        const difference = Math.max(
          Math.abs(rgba[at] - bgra[at + 2]),
          Math.abs(rgba[at + 1] - bgra[at + 1]),
          Math.abs(rgba[at + 2] - bgra[at]),
        );
        total += difference;
        if (difference > NEAR_LEVELS) {
          far += 1;
        }
      }
      const farShare = far / (WIDTH * HEIGHT);
      const mean = total / (WIDTH * HEIGHT);
      const summary = `${(100 * farShare).toFixed(2)}% of pixels more than ${NEAR_LEVELS} levels apart, mean ${mean.toFixed(2)} levels`;
      console.log(`frame ${frame}: ${summary}`);
      assert.ok(farShare <= MOST_FAR_SHARE && mean <= MOST_MEAN_LEVELS, summary);
    });
  }
});
