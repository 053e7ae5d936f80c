// Serves the built page on 127.0.0.1 with its Content-Security-Policy.
//   node serve.mjs DIR [PORT]    (port 0 or none: any free port)
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { POLICY } from './policy.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Resolves with {server, url} once it listens.
export function startServer(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const name = path === '/' ? 'index.html' : path.slice(1);
    const type = TYPES[name.slice(name.lastIndexOf('.'))];
    // Only the page's own files, by plain name: no folders, nothing hidden.
    if ((request.method !== 'GET' && request.method !== 'HEAD') || !/^[a-z0-9-]+\.[a-z]+$/.test(name) || !type) {
      response.writeHead(404, { 'Content-Security-Policy': POLICY }).end();
      return;
    }
    try {
      const body = await readFile(join(base, name));
      response
        .writeHead(200, {
          'Content-Type': type,
          'Content-Security-Policy': POLICY,
          'X-Content-Type-Options': 'nosniff',
          'Referrer-Policy': 'no-referrer',
          'Cache-Control': 'no-cache',
        })
        .end(body);
    } catch {
      response.writeHead(404, { 'Content-Security-Policy': POLICY }).end();
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => {
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error('usage: node serve.mjs DIR [PORT]');
    process.exit(2);
  }
  const { url } = await startServer(dir, Number(port ?? 0));
  console.log(`kelpo: serving ${url} (Ctrl+C stops)`);
  console.log(`kelpo: the self-contained page: ${join(resolve(dir), 'kelpo.html')}`);
}
