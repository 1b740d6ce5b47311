// SPDX-License-Identifier: MIT
// Debian's Chromium, started by puppeteer with WebGL drawn in software and Web Audio running
// with no sound card.
import process from 'node:process';

export const CHROMIUM = process.env.REDHILL_CHROMIUM || '/usr/bin/chromium';

// The ways Chromium draws WebGL with no GPU. bench/quads.mjs measures them.
export const SOFTWARE_GL_SETUPS = {
  // ANGLE on SwiftShader's Vulkan, inside headless Chromium. Chromium no longer falls back to
  // SwiftShader for WebGL by itself; the second flag lets it be chosen.
  swiftshader: { headless: true, args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'] },
  // ANGLE on Mesa's OpenGL ES (llvmpipe) through EGL, inside headless Chromium: no display.
  // Mesa's software renderer is on Chromium's blocklist of GPUs, hence the last flag.
  'mesa-egl': { headless: true, args: ['--use-angle=gl-egl', '--ignore-gpu-blocklist'] },
  // ANGLE on Mesa's desktop OpenGL (llvmpipe) through GLX, inside headless Chromium: the
  // fastest of these (bench/quads.mjs), but it needs an X display (Xvfb).
  'mesa-glx': { headless: true, needsDisplay: true, args: ['--use-angle=gl', '--ignore-gpu-blocklist'] },
  // The same in a browser window on the X display.
  'mesa-window': {
    headless: false,
    needsDisplay: true,
    args: ['--use-angle=gl', '--ozone-platform=x11', '--ignore-gpu-blocklist'],
  },
};
// REDHILL_WEB_GL picks another.
export const DEFAULT_GL = process.env.REDHILL_WEB_GL || (process.env.DISPLAY ? 'mesa-glx' : 'mesa-egl');

const COMMON_ARGS = [
  // A page in a hidden or background tab still draws and plays at full rate.
  '--disable-background-timer-throttling',
  '--disable-renderer-backgrounding',
  '--disable-backgrounding-occluded-windows',
  '--no-first-run',
  '--no-default-browser-check',
  '--window-size=800,600',
];

/** Starts Chromium; `gl` names one of SOFTWARE_GL_SETUPS. The caller closes the browser. */
export async function launchBrowser({ gl = DEFAULT_GL, args = [] } = {}) {
  const setup = SOFTWARE_GL_SETUPS[gl];
  if (!setup) {
    throw new Error(`no GL setup named ${gl} (one of ${Object.keys(SOFTWARE_GL_SETUPS).join(', ')})`);
  }
  if (setup.needsDisplay && !process.env.DISPLAY) {
    throw new Error(`the ${gl} setup draws on an X display: set DISPLAY`);
  }
  // Chromium's sandbox refuses to start as root (containers, CI).
  const sandbox = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (error) {
    throw new Error(`puppeteer-core is not in web/node_modules (${error.message}): run \`bash scripts/setup-web.sh\``);
  }
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: setup.headless,
    args: [...COMMON_ARGS, ...setup.args, ...sandbox, ...args],
    // Puppeteer mutes pages by default; this one plays as it would for a person.
    ignoreDefaultArgs: ['--mute-audio'],
    defaultViewport: null,
    protocolTimeout: 120_000,
  });
}
