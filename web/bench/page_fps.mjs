// SPDX-License-Identifier: MIT
// The demo's own frame rate (its closing "FPS = ..." line) over a whole show of the built page,
// under each software GL setup of Chromium.
//   node bench/page_fps.mjs [SETUP...]     (the page: REDHILL_WEB_BUILD, else build-web/)
// The setups that draw on a display need DISPLAY (run it under redhill_support.display).
import process from 'node:process';

import { launchBrowser, SOFTWARE_GL_SETUPS } from '../tests/support/browser.js';
import { webBuildDir } from '../tests/support/build.js';
import { click, openPage, pageReport, waitForState } from '../tests/support/page.js';
import { startServer } from '../tests/support/server.js';

const setups = process.argv.length > 2 ? process.argv.slice(2) : Object.keys(SOFTWARE_GL_SETUPS);
const server = await startServer(webBuildDir());
try {
  for (const setup of setups) {
    if (SOFTWARE_GL_SETUPS[setup].needsDisplay && !process.env.DISPLAY) {
      console.log(`${setup}: skipped (no DISPLAY)`);
      continue;
    }
    const browser = await launchBrowser({ gl: setup });
    try {
      const { page } = await openPage(browser, server.url);
      await waitForState(page, 'ready');
      await click(page, '#start');
      await waitForState(page, 'ended', { seconds: 600 });
      const rates = (await pageReport(page)).lines.filter((line) => line.startsWith('FPS = '));
      console.log(`${setup}: ${rates.at(-1) ?? 'no FPS line'}`);
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}
