// SPDX-License-Identifier: MIT
// The demo's page in Chromium: it waits for a click, plays the show with sound, ends, plays
// again on a click, and says so when a file it needs is missing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './support/browser.js';
import { webBuildDir } from './support/build.js';
import { attachRecorder, click, evaluate, isShown, openPage, pageReport, poll, waitForState } from './support/page.js';
import { startServer } from './support/server.js';

// The song lasts about two minutes; a show drawn in software may run behind.
const SHOW_SECONDS = 600;
// Quieter than any note the show plays, louder than rounding noise.
const SILENCE = 1e-3;

const root = webBuildDir();
let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

describe('a whole show', () => {
  let server;
  let page;
  let problems;
  let recorder;
  // Every file the page fetched for the show, for the missing-file cases below.
  let fetched;

  before(async () => {
    server = await startServer(root);
    ({ page, problems } = await openPage(browser, server.url));
  });
  after(async () => {
    await page?.close();
    await server?.close();
  });

  it('waits for a click, silent, with the canvas and the start prompt shown', async () => {
    await waitForState(page, 'ready');
    const canvas = await evaluate(page, () => [document.querySelector('#screen').width, document.querySelector('#screen').height]);
    assert.deepEqual(canvas, [640, 480]);
    assert.ok(await isShown(page, '#start'), '#start is not shown');
    recorder = await attachRecorder(page);
    // Headless Chromium runs an AudioContext before any click, so whatever the page starts early
    // is recorded; a page whose context waits for the click records nothing here.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const early = (await recorder.blocks()).find((block) => block.peak > SILENCE);
    assert.equal(early, undefined, 'the page made sound before the click');
    assert.equal((await pageReport(page)).state, 'ready', 'the show started with no click');
    assert.equal(await evaluate(page, () => window.redhill.heardFrame()), 0);
  });

  it('plays on a click, and its sound reaches the output', async () => {
    await click(page, '#start');
    await waitForState(page, ['playing', 'ended']);
    assert.ok(!(await isShown(page, '#start')), '#start still covers the show');
    const loud = await recorder.waitForSound({ level: SILENCE, seconds: 60 });
    assert.ok(loud.channels > 0);
    fetched = server.requests.filter((request) => request.status === 200).map((request) => request.path);
  });

  it('reports a heard frame and a position that move on while it plays', async () => {
    const first = await evaluate(page, () => [window.redhill.heardFrame(), window.redhill.position()]);
    assert.ok(await poll(page, 60, (frame) => window.redhill.heardFrame() > frame, first[0]), 'the heard frame stood still');
    const [frame, position] = first;
    assert.ok(Number.isInteger(frame) && frame >= 0, `heard frame ${frame}`);
    assert.ok(Number.isInteger(position.order) && position.order >= 0, `order ${position.order}`);
    assert.ok(Number.isInteger(position.row) && position.row >= 0, `row ${position.row}`);
    const rate = await evaluate(page, () => window.redhill.sampleRate);
    assert.ok(rate >= 8000 && rate <= 192000, `sample rate ${rate}`);
  });

  it('ends, prints what it did, and plays again on a click', async () => {
    await waitForState(page, 'ended', { seconds: SHOW_SECONDS });
    const report = await pageReport(page);
    assert.ok(report.lines.some((line) => /^pattern = \d+$/.test(line)), `no "pattern = N" among\n${report.lines.join('\n')}`);
    await click(page, (await isShown(page, '#start')) ? '#start' : '#screen');
    await waitForState(page, 'playing');
  });

  it('logged no errors', () => {
    assert.deepEqual(problems, []);
  });

  // Each file the show fetched, kept from the page in turn: the page must fail, saying which.
  it('fails with the missing file named when any file it fetched is missing', async (t) => {
    assert.ok(fetched?.length, 'the show fetched nothing');
    for (const file of fetched.filter((name) => name !== 'index.html')) {
      await t.test(file, async () => {
        const broken = await startServer(root, { missing: [file] });
        const { page: shown } = await openPage(browser, broken.url);
        try {
          if ((await waitForState(shown, ['ready', 'failed'])) === 'ready') {
            // Some files are fetched only once the show starts.
            await click(shown, '#start');
          }
          await waitForState(shown, 'failed');
          const report = await pageReport(shown);
          const name = file.split('/').pop();
          assert.match(report.error ?? '', new RegExp(name.replace(/[.]/g, '\\.')), `the error does not name ${name}`);
          assert.ok(await isShown(shown, '#error'), '#error is not shown');
          assert.equal((await evaluate(shown, () => document.querySelector('#error').textContent)).trim(), report.error.trim());
        } finally {
          await shown.close();
          await broken.close();
        }
      });
    }
  });
});
