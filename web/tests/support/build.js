// SPDX-License-Identifier: MIT
// Where the page under test is: REDHILL_WEB_BUILD, the folder scripts/build-web.sh fills.
import { existsSync } from 'node:fs';
import path from 'node:path';
import process from 'node:process';
import { fileURLToPath } from 'node:url';

export const SOURCE_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');

/** The page's folder; throws, saying how to make it, when it holds no index.html. */
export function webBuildDir() {
  const dir = path.resolve(process.env.REDHILL_WEB_BUILD || path.join(SOURCE_DIR, 'build-web'));
  if (!existsSync(path.join(dir, 'index.html'))) {
    throw new Error(`${dir}/index.html is missing: build the page first with \`bash scripts/build-web.sh\``);
  }
  return dir;
}
