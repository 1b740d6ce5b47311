// SPDX-License-Identifier: MIT
// Driving the demo's page: open it, click to start, wait for its states, record what it plays.
//
// The page keeps `window.redhill = { state, lines, error, audio: { context, output }, heardFrame(),
// positionAt(frame) }`; its state goes loading -> ready -> playing -> ended (a click plays
// it again), or to failed at any point with `error` shown in #error.

// Generous: the page compiles its WebAssembly and draws in software on a shared machine.
export const LOAD_SECONDS = 120;

/**
 * Opens `url` in a new tab. `problems` collects what went wrong on the page: uncaught
 * exceptions, console errors and requests that failed or answered an error.
 */
export async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  // The browser asks for an icon of its own accord; a page need not have one.
  const own = (address) => {
    try {
      return new URL(address).pathname !== '/favicon.ico';
    } catch {
      return true;
    }
  };
  page.on('pageerror', (error) => problems.push(`uncaught: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error' && own(message.location()?.url || url)) {
      problems.push(`console: ${message.text()}`);
    }
  });
  page.on('requestfailed', (request) => {
    problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`);
  });
  page.on('response', (response) => {
    if (response.status() >= 400 && own(response.url())) {
      problems.push(`answered ${response.status()}: ${response.url()}`);
    }
  });
  await page.goto(url, { waitUntil: 'load', timeout: LOAD_SECONDS * 1000 });
  return { page, problems };
}

// Puppeteer runs page.evaluate() and page.waitForFunction() as if a person had acted, which lets
// a page start its sound with no click. These run as the page's own script does.
const sessions = new WeakMap();

/** Runs fn(...args) in the page (args and result as JSON) with no user activation. */
export async function evaluate(page, fn, ...args) {
  let session = sessions.get(page);
  if (!session) {
    session = page.createCDPSession();
    sessions.set(page, session);
  }
  const { result, exceptionDetails } = await (await session).send('Runtime.evaluate', {
    expression: `(${fn})(...${JSON.stringify(args)})`,
    awaitPromise: true,
    returnByValue: true,
    userGesture: false,
  });
  if (exceptionDetails) {
    throw new Error(`in the page: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  }
  return result.value;
}

/** Polls fn(...args) in the page until it gives something truthy, and returns that; null past the deadline. */
export async function poll(page, seconds, fn, ...args) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const value = await evaluate(page, fn, ...args);
    if (value) {
      return value;
    }
    if (Date.now() >= deadline) {
      return null;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** What the page says of itself: { state, lines, error }. */
export function pageReport(page) {
  return evaluate(page, () => {
    const report = window.redhill;
    return report ? { state: report.state, lines: [...report.lines], error: report.error } : null;
  });
}

/**
 * Waits until the page is in one of `states` and returns that state. Reaching "failed" when it
 * was not wanted throws at once with the page's error; so does the deadline, with the last state.
 */
export async function waitForState(page, states, { seconds = LOAD_SECONDS } = {}) {
  const wanted = [].concat(states);
  const state = await poll(
    page,
    seconds,
    (wanted) => {
      const state = window.redhill?.state;
      return (wanted.includes(state) || state === 'failed') && state;
    },
    wanted,
  );
  if (wanted.includes(state)) {
    return state;
  }
  const report = await pageReport(page);
  if (state === 'failed') {
    throw new Error(`the page failed while waiting for ${wanted.join(' or ')}: ${report.error}\n${tail(report.lines)}`);
  }
  throw new Error(
    `the page was not ${wanted.join(' or ')} after ${seconds} s: ` +
      (report ? `state ${report.state}\n${tail(report.lines)}` : 'window.redhill is not there'),
  );
}

function tail(lines) {
  return lines.slice(-20).join('\n');
}

/** A person's click (a real input event, which lets the page start its sound) on `selector`. */
export async function click(page, selector = '#start') {
  if (!(await poll(page, LOAD_SECONDS, isShownIn, selector))) {
    throw new Error(`${selector} was not shown in ${LOAD_SECONDS} s`);
  }
  await page.click(selector);
}

/** Whether the element is shown (displayed, not hidden, with a size). */
export function isShown(page, selector) {
  return evaluate(page, isShownIn, selector);
}

// Runs in the page.
function isShownIn(selector) {
  const element = document.querySelector(selector);
  if (!element) {
    return false;
  }
  const style = getComputedStyle(element);
  const box = element.getBoundingClientRect();
  return style.display !== 'none' && style.visibility !== 'hidden' && box.width > 0 && box.height > 0;
}

// The recorder sits after the page's output and keeps, per block of 128 frames, the context's
// frame and time at its start and its loudest sample (and the samples themselves, if asked).
const RECORDER = `
class Recorder extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.keepSamples = options.processorOptions.keepSamples;
    this.batch = [];
  }
  process(inputs) {
    const channels = inputs[0];
    let peak = 0;
    for (const channel of channels) {
      for (const value of channel) {
        peak = Math.max(peak, Math.abs(value));
      }
    }
    const block = { frame: currentFrame, time: currentTime, peak, channels: channels.length };
    if (this.keepSamples) {
      block.samples = channels.map((channel) => Array.from(channel));
    }
    this.batch.push(block);
    // Batches keep the messages to the page few.
    if (this.batch.length >= 32) {
      this.port.postMessage(this.batch);
      this.batch = [];
    }
    return true;
  }
}
registerProcessor('redhill-recorder', Recorder);
`;

/**
 * Connects a recorder after the page's output once the page has made it, and returns its
 * handle: `blocks()` gives what it has recorded so far ({ frame, time, peak, channels,
 * samples? } per block of 128 frames).
 */
export async function attachRecorder(page, { keepSamples = false } = {}) {
  if (!(await poll(page, LOAD_SECONDS, () => Boolean(window.redhill?.audio?.output)))) {
    throw new Error(`the page made no window.redhill.audio.output in ${LOAD_SECONDS} s`);
  }
  await evaluate(
    page,
    async (code, keepSamples) => {
      const { context, output } = window.redhill.audio;
      const url = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
      try {
        await context.audioWorklet.addModule(url);
      } finally {
        URL.revokeObjectURL(url);
      }
      const recorder = new AudioWorkletNode(context, 'redhill-recorder', {
        numberOfInputs: 1,
        numberOfOutputs: 1,
        outputChannelCount: [1],
        processorOptions: { keepSamples },
      });
      const blocks = [];
      recorder.port.onmessage = (event) => blocks.push(...event.data);
      output.connect(recorder);
      // A node nothing pulls on is not run; its own output is silence.
      recorder.connect(context.destination);
      window.redhillRecorder = { node: recorder, blocks };
    },
    RECORDER,
    keepSamples,
  );
  return {
    blocks: () => evaluate(page, () => window.redhillRecorder.blocks),
    /** Waits for a block louder than `level` and returns it. */
    waitForSound: async ({ level = 1e-3, seconds = LOAD_SECONDS } = {}) => {
      const louder = (level) => window.redhillRecorder.blocks.find((block) => block.peak > level);
      const loud = await poll(page, seconds, louder, level);
      if (loud) {
        return loud;
      }
      const heard = await evaluate(page, () => {
        const blocks = window.redhillRecorder.blocks;
        return { count: blocks.length, peak: Math.max(0, ...blocks.map((block) => block.peak)) };
      });
      throw new Error(
        `nothing louder than ${level} reached the output in ${seconds} s ` +
          `(${heard.count} blocks recorded, the loudest ${heard.peak})`,
      );
    },
  };
}
