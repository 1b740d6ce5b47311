// SPDX-License-Identifier: MIT
// A static file server for one folder, on 127.0.0.1 and a port the system picks.
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import path from 'node:path';

// WebAssembly.instantiateStreaming refuses a module served as anything but application/wasm.
export const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.wasm': 'application/wasm',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.jpg': 'image/jpeg',
  '.xm': 'application/octet-stream',
  '.data': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
};
const OTHER_TYPE = 'application/octet-stream';

/**
 * Serves `root`. Paths in `missing` ('data/song.xm', no leading slash) answer 404 as if the file
 * were not there. Resolves to { url, requests, close() }: `url` ends in '/', `requests` lists
 * every path asked for with its status, in order.
 */
export async function startServer(root, { missing = [] } = {}) {
  const top = path.resolve(root);
  const hidden = new Set(missing.map((name) => name.replace(/^\/+/, '')));
  const requests = [];
  const server = createServer((request, response) => {
    answer(top, hidden, request, response)
      .then((status) => requests.push({ path: fileOf(request), status }))
      .catch((error) => {
        requests.push({ path: fileOf(request), status: 500 });
        if (!response.headersSent) {
          response.writeHead(500, { 'Content-Type': 'text/plain' });
        }
        response.end(String(error));
      });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () =>
      new Promise((resolve) => {
        server.closeAllConnections();
        server.close(() => resolve());
      }),
  };
}

function pathOf(request) {
  const raw = new URL(request.url, 'http://host').pathname;
  let name;
  try {
    name = decodeURIComponent(raw);
  } catch {
    name = raw;  // a malformed escape is looked up as written, and is not found
  }
  return name.replace(/^\/+/, '');
}

// The file a path names: a folder's is its index.html.
function fileOf(request) {
  const name = pathOf(request);
  return name === '' || name.endsWith('/') ? `${name}index.html` : name;
}

async function answer(top, hidden, request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return 405;
  }
  const name = fileOf(request);
  const file = path.resolve(top, name);
  // Nothing outside the folder, whatever the path says.
  if (file !== top && !file.startsWith(top + path.sep)) {
    return notFound(response);
  }
  if (hidden.has(name)) {
    return notFound(response);
  }
  let info;
  try {
    info = await stat(file);
  } catch {
    return notFound(response);
  }
  if (!info.isFile()) {
    return notFound(response);
  }
  response.writeHead(200, {
    'Content-Type': MIME_TYPES[path.extname(file).toLowerCase()] ?? OTHER_TYPE,
    'Content-Length': info.size,
    // Every run fetches afresh: a test that hides a file must not get a cached copy.
    'Cache-Control': 'no-store',
  });
  if (request.method === 'HEAD') {
    response.end();
    return 200;
  }
  await new Promise((resolve, reject) => {
    const stream = createReadStream(file);
    stream.on('error', reject);
    response.on('close', resolve);
    stream.pipe(response);
  });
  return 200;
}

function notFound(response) {
  response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
  return 404;
}
