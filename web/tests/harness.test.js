// SPDX-License-Identifier: MIT
// The harness itself, on the stand-in page: what it serves, and that driving a page gives the
// page no more leave to play sound than a person's click would.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { launchBrowser } from './support/browser.js';
import { attachRecorder, click, evaluate, isShown, openPage, pageReport, poll, waitForState } from './support/page.js';
import { startServer } from './support/server.js';

const STANDIN = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures/standin');

describe('the file server', () => {
  // Files named as the page's are, each holding its own name.
  const files = ['index.html', 'demo.js', 'demo.wasm', 'data/plinkplon.xm', 'data/tame.png', 'font_14x16.png'];
  let folder;
  let server;
  before(async () => {
    // The served folder is site/; secret.txt beside it must stay out of reach.
    folder = mkdtempSync(path.join(os.tmpdir(), 'redhill-served-'));
    mkdirSync(path.join(folder, 'site/data'), { recursive: true });
    for (const file of files) {
      writeFileSync(path.join(folder, 'site', file), file);
    }
    writeFileSync(path.join(folder, 'secret.txt'), 'secret');
    server = await startServer(path.join(folder, 'site'), { missing: ['data/tame.png'] });
  });
  after(async () => {
    await server?.close();
    rmSync(folder, { recursive: true, force: true });
  });

  const cases = [
    // path asked for, status, type, the file answered
    ['', 200, 'text/html; charset=utf-8', 'index.html'],
    ['index.html', 200, 'text/html; charset=utf-8', 'index.html'],
    ['demo.js', 200, 'text/javascript; charset=utf-8', 'demo.js'],
    // WebAssembly.instantiateStreaming takes nothing else.
    ['demo.wasm', 200, 'application/wasm', 'demo.wasm'],
    ['data/plinkplon.xm', 200, 'application/octet-stream', 'data/plinkplon.xm'],
    ['font_14x16.png', 200, 'image/png', 'font_14x16.png'],
    ['font_14x16.png?v=2', 200, 'image/png', 'font_14x16.png'],
    ['data/tame.png', 404],
    ['data/none.png', 404],
    ['data', 404],
    ['%E0%A4%A', 404],
    ['..%2Fsecret.txt', 404],
    ['data/..%2F..%2Fsecret.txt', 404],
  ];
  for (const [name, status, type, body] of cases) {
    it(`answers /${name} with ${status}`, async () => {
      const response = await fetch(server.url + name);
      assert.equal(response.status, status);
      const text = await response.text();
      if (type) {
        assert.equal(response.headers.get('content-type'), type);
        assert.equal(text, body);
      }
    });
  }

  it('lists what was asked for, with the answers', () => {
    const asked = server.requests.map((request) => `${request.path} ${request.status}`);
    assert.ok(asked.includes('index.html 200'), asked.join('\n'));
    assert.ok(asked.includes('data/tame.png 404'), asked.join('\n'));
  });
});

describe('driving the stand-in page', () => {
  let browser;
  let server;
  before(async () => {
    browser = await launchBrowser();
    server = await startServer(STANDIN);
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('lets its sound start only on the click', async () => {
    const { page } = await openPage(browser, server.url);
    try {
      await waitForState(page, 'ready');
      await pageReport(page);
      await isShown(page, '#start');
      await attachRecorder(page);
      const resumed = () =>
        evaluate(page, () => {
          const { context } = window.redhill.audio;
          context.resume();
          return new Promise((resolve) => setTimeout(() => resolve(context.state), 500));
        });
      assert.equal(await resumed(), 'suspended', 'the page could start its sound with no click');
      await click(page, '#start');
      assert.equal(await resumed(), 'running');
    } finally {
      await page.close();
    }
  });

  it('records what the page plays, block after block, sample for sample', async () => {
    const show = JSON.parse(readFileSync(path.join(STANDIN, 'data/show.json'), 'utf8'));
    const { page } = await openPage(browser, server.url);
    try {
      await waitForState(page, 'ready');
      const recorder = await attachRecorder(page, { keepSamples: true });
      await click(page, '#start');
      const first = await recorder.waitForSound();
      const rate = await evaluate(page, () => window.redhill.audio.context.sampleRate);
      // A second of the tone after its first loud block.
      const enough = (from, frames) => window.redhillRecorder.blocks.at(-1)?.frame >= from + frames;
      assert.ok(await poll(page, 60, enough, first.frame, rate), 'the recording stopped');
      const blocks = (await recorder.blocks()).filter(
        (block) => block.frame >= first.frame && block.frame < first.frame + rate,
      );
      for (let i = 1; i < blocks.length; ++i) {
        assert.equal(blocks[i].frame - blocks[i - 1].frame, 128, `a gap before frame ${blocks[i].frame}`);
      }
      const samples = blocks.flatMap((block) => block.samples[0]);
      let crossings = 0;
      for (let i = 1; i < samples.length; ++i) {
        crossings += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
      }
      const heard = (crossings * rate) / samples.length;
      assert.ok(Math.abs(heard - show.frequency) < show.frequency * 0.02, `a tone of ${heard} Hz recorded`);
    } finally {
      await page.close();
    }
  });
});
