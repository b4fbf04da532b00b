// A static server for the site on the loopback address, as a host should
// serve it: the types a host must give (application/wasm for the module),
// the precompressed .br or .gz beside a file when the request accepts it,
// Content-Length, and a year's max-age for names that carry their content's
// hash (NAME.HASH.EXT); other files are revalidated (ETag, 304). Used by
// scripts/demo --web and the web tests.
//   node web/serve.mjs [SITE] [PORT]     serves SITE (default build/web) on 127.0.0.1
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.bin': 'application/octet-stream',
  '.wav': 'audio/wav',
  '.png': 'image/png',
};
const kHashed = /\.[0-9a-f]{12}\.[a-z]+$/;
const kImmutable = 'public, max-age=31536000, immutable';

// The encodings a request accepts, by its Accept-Encoding (q=0 refuses one).
function accepted(header) {
  const ok = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) ok.add(name);
  }
  return ok;
}

async function fileIfAny(path) {
  try {
    const s = await stat(path);
    return s.isFile() ? s : null;
  } catch (e) {
    return null;
  }
}

// Serves `root` on 127.0.0.1 at a free port; resolves to {url, close()}.
// log: every answer's {path, status, headers, bytes} (the body's bytes as sent).
// Options for tests: `encodings` (those the host offers, default br and
// gzip), `gate(path)` (a promise the answer waits for, or null).
export async function serve(root, port = 0, {encodings = ['br', 'gzip'], gate = () => null} = {}) {
  const base = resolve(root);
  const log = [];
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const plain = await stat(file);
      await gate(path);
      const ok = accepted(req.headers['accept-encoding']);
      let sent = file, encoding = null, size = plain.size;
      for (const [name, ext] of [['br', '.br'], ['gzip', '.gz']]) {
        const s = encodings.includes(name) && ok.has(name) && await fileIfAny(file + ext);
        if (s) { sent = file + ext; encoding = name; size = s.size; break; }
      }
      const etag = `"${plain.size.toString(16)}-${Math.floor(plain.mtimeMs).toString(16)}${encoding ? '-' + encoding : ''}"`;
      const headers = {
        'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
        'Cache-Control': kHashed.test(file) ? kImmutable : 'no-cache',
        'Vary': 'Accept-Encoding',
        'ETag': etag,
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, headers);
        res.end();
        log.push({path, status: 304, headers, bytes: 0});
        return;
      }
      headers['Content-Length'] = size;
      const body = req.method === 'HEAD' ? undefined : await readFile(sent);
      res.writeHead(200, headers);
      res.end(body);
      log.push({path, status: 200, headers, bytes: body ? body.length : 0});
    } catch (e) {
      res.writeHead(404, {'Content-Type': 'text/plain', 'Cache-Control': 'no-store'});
      res.end('not found');
    }
  });
  await new Promise((ok, fail) => { server.once('error', fail); server.listen(port, '127.0.0.1', ok); });
  const bound = server.address().port;
  return {url: `http://127.0.0.1:${bound}/`, log, close: () => new Promise((ok) => server.close(ok))};
}


if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const site = process.argv[2] || 'build/web';
  const s = await serve(site, Number(process.argv[3] || 0));
  console.log(`serving ${resolve(site)} at ${s.url} (Ctrl+C ends)`);
}
