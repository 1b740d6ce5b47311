// SPDX-License-Identifier: MIT
// The page around the demo: loads the program and its data, starts the show on a click (browsers
// hold sound until a person acts), shows the end as an end with a way to watch again, and any
// failure as text. window.redhill tells a watcher (or a test) where the show is:
//   state   "loading", "ready", "playing", "ended" or "failed"
//   lines   what the program printed;  error  the text shown when it failed
//   audio   {context, output}: the show's AudioContext and the node all its sound goes through
//   heardFrame()  the sound library's heard frame now (output frames since the sound started)
//   positionAt(frame)  {order, row} of the song at an output frame, or null; position() the one heard
//   sampleRate    the rate of the show's sound
//   underruns()   how often the sound's queue ran dry since the show started
// ?stepped=N makes the show frame by frame at N frames a second with no sound device, and hands
// each frame's picture and music to redhill.onSteppedFrame(index, rgba, width, height, samples).
'use strict';

(function () {
  const DATA_FILES = ['data/plinkplon.xm', 'data/font_12x12.png', 'data/tame.png', 'data/gabber.png', 'font_14x16.png'];
  const canvas = document.getElementById('screen');
  const start = document.getElementById('start');
  const errorBox = document.getElementById('error');
  const params = new URLSearchParams(location.search);
  const stepped = params.get('stepped');

  const redhill = {
    state: 'loading',
    lines: [],
    error: '',
    audio: null,
    onSteppedFrame: null,
    heardFrame() { return Module._redhill_heard_frame(); },
    positionAt(frame) {
      const code = show ? Module._redhill_position_at(show, frame) : -1;
      return code < 0 ? null : { order: code >> 8, row: code & 255 };
    },
    position() { return this.positionAt(this.heardFrame()); },
    get sampleRate() { return this.audio ? this.audio.context.sampleRate : 0; },
    underruns() { return Module.tracksoundQueue ? Module.tracksoundQueue.underruns : 0; },
  };
  window.redhill = redhill;
  let show = 0;  // the program's show, once it has started

  function fail(text) {
    if (redhill.state === 'failed') return;
    redhill.state = 'failed';
    redhill.error = text;
    errorBox.textContent = text;
    errorBox.hidden = false;
    start.hidden = true;
  }

  function ready(label) {
    start.textContent = label;
    start.disabled = false;
    start.hidden = false;
    redhill.state = redhill.state === 'playing' ? 'ended' : 'ready';
  }

  function play() {
    if (redhill.state !== 'ready' && redhill.state !== 'ended') return;
    start.hidden = true;
    canvas.focus();
    redhill.state = 'playing';
    try {
      if (show) {
        Module._redhill_watch_again(show);
      } else {
        Module.callMain(stepped ? ['--stepped', stepped] : []);
      }
    } catch (e) {
      if (e !== 'unwind' && !(e && e.name === 'ExitStatus')) fail(String(e && e.message || e));
    }
    redhill.audio = Module.tracksoundAudio || null;
  }
  start.addEventListener('click', play);

  function printed(line) {
    redhill.lines.push(line);
    console.log(line);
  }

  // The program's files, fetched before it runs; one missing is a failure of the page.
  async function fetchData() {
    const files = await Promise.all(DATA_FILES.map(async (path) => {
      let response;
      try {
        response = await fetch(path);
      } catch (e) {
        throw new Error(`Could not load ${path}: ${e.message}`);
      }
      if (!response.ok) throw new Error(`Could not load ${path}: ${response.status} ${response.statusText}`);
      return [path, new Uint8Array(await response.arrayBuffer())];
    }));
    return files;
  }

  const data = fetchData();
  window.Module = {
    canvas,
    noInitialRun: true,
    print: printed,
    printErr: printed,
    preRun: [],
    onRuntimeInitialized() {
      data.then((files) => {
        Module.FS.mkdir('/data');
        for (const [path, bytes] of files) Module.FS.writeFile('/' + path, bytes);
        ready('Click to start');
      }, (e) => fail(e.message));
    },
    onShowStarted(pointer) {
      show = pointer;
    },
    onShowEnded() {
      ready('The end. Click to watch again');
    },
    onSteppedFrame(index, rgba, width, height, samples) {
      if (redhill.onSteppedFrame) redhill.onSteppedFrame(index, rgba, width, height, samples);
    },
    // Every exit of the program comes here, whatever keeps the page's runtime alive: a failure
    // has printed its reason last.
    quit(status, toThrow) {
      if (status !== 0) {
        try {
          Module._redhill_stop();
        } catch (e) {
          // The runtime may be gone already; so is its sound then.
        }
        const said = redhill.lines.slice(-1).join('\n');
        fail(said ? said : `The demo stopped (exit status ${status}).`);
      }
      throw toThrow;
    },
    onAbort(what) { fail(`The demo stopped: ${what}`); },
    // The program's code, fetched here so that a failure to get it names it.
    instantiateWasm(imports, done) {
      fetch('demo.wasm')
        .then((response) => {
          if (!response.ok) throw new Error(`Could not load demo.wasm: ${response.status} ${response.statusText}`);
          return WebAssembly.instantiateStreaming(response, imports);
        })
        .then((result) => done(result.instance, result.module))
        .catch((e) => fail(e.message.startsWith('Could not load') ? e.message : `Could not load demo.wasm: ${e.message}`));
      return {};
    },
  };
  window.addEventListener('error', (event) => fail(event.message));

  const program = document.createElement('script');
  program.src = 'demo.js';
  program.onerror = () => fail('Could not load demo.js');
  document.body.appendChild(program);
})();
