// A small static server for the built console on loopback: the e2e tests and the benchmark load the page from it.
// Unknown paths get index.html, as the desktop shell does.
'use strict';
const { createServer } = require('node:http');
const { readFile } = require('node:fs/promises');
const { extname, join, normalize, resolve, sep } = require('node:path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.ico': 'image/vnd.microsoft.icon',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
};

// The shell's policy, so the e2e runs catch anything it would refuse (no page-specific script hashes needed here).
const POLICY =
  "default-src 'self'; connect-src 'self' http: https: ws: wss:; img-src 'self' data:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; script-src 'self'";

const DEFAULT_ROOT = join(__dirname, '../dist/nerio-web/browser');

/** Serves `root` on 127.0.0.1; resolves to { origin, close }. Port 0 picks a free one. */
function serve(root = DEFAULT_ROOT, port = 0) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
    const file = normalize(join(base, path));
    let body;
    let type;
    if (file.startsWith(base + sep)) {
      try {
        body = await readFile(file);
        type = TYPES[extname(file)] ?? 'application/octet-stream';
      } catch {
        body = undefined;
      }
    }
    if (body === undefined) {
      body = await readFile(join(base, 'index.html'));
      type = TYPES['.html'];
    }
    const headers = { 'content-type': type, 'cache-control': 'no-store' };
    if (type === TYPES['.html']) {
      headers['content-security-policy'] = POLICY;
    }
    res.writeHead(200, headers);
    res.end(body);
  });
  return new Promise((resolvePromise, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      const { port: bound } = server.address();
      resolvePromise({ origin: `http://127.0.0.1:${bound}`, close: () => new Promise((done) => server.close(done)) });
    });
  });
}

module.exports = { DEFAULT_ROOT, serve };

if (require.main === module) {
  const port = Number(process.argv[2] ?? 4300);
  serve(DEFAULT_ROOT, port).then(({ origin }) => console.log(`serving ${DEFAULT_ROOT} at ${origin}`));
}
