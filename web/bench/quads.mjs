// SPDX-License-Identifier: MIT
// Frames per second of a WebGL page that draws many small quads one call each (as the demo's
// immediate-mode GL becomes in the browser), under each software GL setup of Chromium.
//   node bench/quads.mjs [QUADS_PER_FRAME] [SECONDS]
// The setups that draw on a display need DISPLAY (run it under redhill_support.display).
import { launchBrowser, SOFTWARE_GL_SETUPS } from '../tests/support/browser.js';

const quads = Number(process.argv[2] ?? 1500);
const seconds = Number(process.argv[3] ?? 5);

const PAGE = `<!doctype html><canvas id="c" width="640" height="480"></canvas><script>
const gl = document.getElementById('c').getContext('webgl', { antialias: false });
const vs = 'attribute vec2 p; attribute vec2 t; attribute vec4 c; varying vec2 vt; varying vec4 vc;' +
  'void main() { gl_Position = vec4(p, 0.0, 1.0); vt = t; vc = c; }';
const fs = 'precision mediump float; uniform sampler2D s; varying vec2 vt; varying vec4 vc;' +
  'void main() { gl_FragColor = texture2D(s, vt) * vc; }';
function shader(type, text) {
  const s = gl.createShader(type);
  gl.shaderSource(s, text);
  gl.compileShader(s);
  return s;
}
const program = gl.createProgram();
gl.attachShader(program, shader(gl.VERTEX_SHADER, vs));
gl.attachShader(program, shader(gl.FRAGMENT_SHADER, fs));
gl.linkProgram(program);
gl.useProgram(program);
const texture = gl.createTexture();
gl.bindTexture(gl.TEXTURE_2D, texture);
const texels = new Uint8Array(32 * 32 * 4).map((_, i) => (i * 37) & 255);
gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 32, 32, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
gl.enable(gl.BLEND);
gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
const buffer = gl.createBuffer();
gl.bindBuffer(gl.ARRAY_BUFFER, buffer);
const indices = gl.createBuffer();
gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, indices);
gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array([0, 1, 2, 0, 2, 3]), gl.STATIC_DRAW);
const stride = 8 * 4;
for (const [name, size, offset] of [['p', 2, 0], ['t', 2, 8], ['c', 4, 16]]) {
  const at = gl.getAttribLocation(program, name);
  gl.enableVertexAttribArray(at);
  gl.vertexAttribPointer(at, size, gl.FLOAT, false, stride, offset);
}
const vertices = new Float32Array(4 * 8);
window.frames = 0;
function frame(now) {
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  for (let q = 0; q < ${quads}; ++q) {
    const x = ((q * 97) % 620) / 320 - 1, y = ((q * 61) % 460) / 240 - 1, w = 16 / 320, h = 16 / 240;
    const corners = [[x, y, 0, 0], [x + w, y, 1, 0], [x + w, y + h, 1, 1], [x, y + h, 0, 1]];
    corners.forEach(([px, py, u, v], i) => vertices.set([px, py, u, v, 1, q / ${quads}, 0.5, 0.7], i * 8));
    gl.bufferData(gl.ARRAY_BUFFER, vertices, gl.STREAM_DRAW);
    gl.drawElements(gl.TRIANGLES, 6, gl.UNSIGNED_SHORT, 0);
  }
  ++window.frames;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script>`;

for (const setup of Object.keys(SOFTWARE_GL_SETUPS)) {
  if (SOFTWARE_GL_SETUPS[setup].needsDisplay && !process.env.DISPLAY) {
    console.log(`${setup}: skipped (no DISPLAY)`);
    continue;
  }
  const browser = await launchBrowser({ gl: setup });
  try {
    const page = await browser.newPage();
    await page.setContent(PAGE);
    const renderer = await page.evaluate(() => {
      const gl = document.getElementById('c').getContext('webgl');
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    });
    await new Promise((resolve) => setTimeout(resolve, 1000));  // shaders compiled, caches warm
    const start = await page.evaluate(() => [window.frames, performance.now()]);
    await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
    const end = await page.evaluate(() => [window.frames, performance.now()]);
    const fps = ((end[0] - start[0]) * 1000) / (end[1] - start[1]);
    console.log(`${setup}: ${fps.toFixed(1)} frames/s of ${quads} quads (${renderer})`);
  } finally {
    await browser.close();
  }
}
