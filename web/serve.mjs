// A static server for the site on the loopback address, with the types a
// host must give (application/wasm for the module). Used by scripts/demo --web
// and the web tests.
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
  '.data': 'application/octet-stream',
  '.wav': 'audio/wav',
  '.png': 'image/png',
};

// Serves `root` on 127.0.0.1 at a free port; resolves to {url, close()}.
export async function serve(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      res.writeHead(200, {'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
                          'Cache-Control': 'no-store'});
      res.end(body);
    } catch (e) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      res.end('not found');
    }
  });
  await new Promise((ok, fail) => { server.once('error', fail); server.listen(port, '127.0.0.1', ok); });
  const bound = server.address().port;
  return {url: `http://127.0.0.1:${bound}/`, close: () => new Promise((ok) => server.close(ok))};
}


if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const site = process.argv[2] || 'build/web';
  const s = await serve(site, Number(process.argv[3] || 0));
  console.log(`serving ${resolve(site)} at ${s.url} (Ctrl+C ends)`);
}
