// SPDX-License-Identifier: MIT
// The demo's page in Chromium: it waits for a click, plays the show with sound, ends, plays
// again on a click, and says so when a file it needs is missing.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser } from './support/browser.js';
import { webBuildDir } from './support/build.js';
import { attachRecorder, click, evaluate, isShown, openPage, pageReport, poll, waitForState } from './support/page.js';
import { startServer } from './support/server.js';

// The show closes with a fade about half a minute in; drawn in software it may run behind.
const SHOW_SECONDS = 300;
// Quieter than any note the show plays, louder than rounding noise.
const SILENCE = 1e-3;

const root = webBuildDir();
// What index.html names itself (its scripts and styles) makes the page that would report a
// failure; the files those fetch in turn are the show's.
const indexHtml = readFileSync(path.join(root, 'index.html'), 'utf8');
const linked = [...indexHtml.matchAll(/\b(?:src|href)="([^"#?:]+)"/g)].map((match) => match[1]);
const pageFiles = new Set(['index.html', ...linked]);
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
    const canvas = await evaluate(page, () => {
      const screen = document.querySelector('#screen');
      return [screen.width, screen.height];
    });
    assert.deepEqual(canvas, [640, 480]);
    assert.ok(await isShown(page, '#start'), '#start is not shown');
    // The page may make its audio only on the click; if it has it now, nothing may be heard yet.
    if (await evaluate(page, () => Boolean(window.redhill.audio?.output))) {
      recorder = await attachRecorder(page);
      // Headless Chromium runs an AudioContext before any click, so whatever the page starts
      // early is recorded; a page whose context waits for the click records nothing here.
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const early = (await recorder.blocks()).find((block) => block.peak > SILENCE);
      assert.equal(early, undefined, 'the page made sound before the click');
    }
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.equal((await pageReport(page)).state, 'ready', 'the show started with no click');
  });

  it('plays on a click, and its sound reaches the output', async () => {
    await click(page, '#start');
    await waitForState(page, ['playing', 'ended']);
    assert.ok(!(await isShown(page, '#start')), '#start still covers the show');
    recorder ??= await attachRecorder(page);
    const loud = await recorder.waitForSound({ level: SILENCE, seconds: 60 });
    assert.ok(loud.channels > 0);
    fetched = server.requests.filter((request) => request.status === 200).map((request) => request.path);
  });

  it('reports a heard frame that moves on while it plays', async () => {
    const first = await evaluate(page, () => window.redhill.heardFrame());
    assert.ok(Number.isInteger(first) && first >= 0, `heard frame ${first}`);
    const moved = await poll(page, 60, (frame) => window.redhill.heardFrame() > frame, first);
    assert.ok(moved, 'the heard frame stood still');
  });

  it('reports the song position at the heard frame', async () => {
    const { position, rate } = await evaluate(page, () => ({
      position: window.redhill.positionAt(window.redhill.heardFrame()),
      rate: window.redhill.audio.context.sampleRate,
    }));
    assert.ok(Number.isInteger(position?.order) && position.order >= 0, `order ${position?.order}`);
    assert.ok(Number.isInteger(position?.row) && position.row >= 0, `row ${position?.row}`);
    assert.ok(rate >= 8000 && rate <= 192000, `sample rate ${rate}`);
  });

  it('ends, prints what it did, and plays again on a click', async () => {
    await waitForState(page, 'ended', { seconds: SHOW_SECONDS });
    const report = await pageReport(page);
    const patterns = report.lines.filter((line) => /^pattern = \d+$/.test(line));
    assert.ok(patterns.length, `no "pattern = N" among\n${report.lines.join('\n')}`);
    await click(page, (await isShown(page, '#start')) ? '#start' : '#screen');
    await waitForState(page, 'playing');
  });

  it('logged no errors', () => {
    assert.deepEqual(problems, []);
  });

  // Each file the show fetched, kept from the page in turn: the page must fail, saying which.
  it('fails with the missing file named when any file the show fetched is missing', async (t) => {
    const files = (fetched ?? []).filter((name) => !pageFiles.has(name));
    assert.ok(files.length, `the show fetched nothing beyond ${[...pageFiles].join(', ')}`);
    for (const file of files) {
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
          const shownText = await evaluate(shown, () => document.querySelector('#error').textContent);
          assert.equal(shownText.trim(), report.error.trim());
        } finally {
          await shown.close();
          await broken.close();
        }
      });
    }
  });
});
