// What the web checks share: a static server for build/web on the loopback
// address, headless Chromium through puppeteer-core, and the page's console.
import {createServer} from 'node:http';
import {readFile, stat} from 'node:fs/promises';
import {extname, join, normalize, resolve} from 'node:path';
import puppeteer from 'puppeteer-core';

export const kChromium = process.env.GLIMMERAX_CHROMIUM || '/usr/bin/chromium';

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
export async function serve(root) {
  const base = resolve(root);
  const server = createServer(async (req, res) => {
    try {
      const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
      let file = normalize(join(base, path));
      if (!file.startsWith(base)) throw new Error('outside');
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
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const {port} = server.address();
  return {url: `http://127.0.0.1:${port}/`, close: () => new Promise((ok) => server.close(ok))};
}

// Headless Chromium drawing WebGL with SwiftShader. --no-sandbox only as root,
// where Chromium refuses to start with its sandbox.
export async function launch(extraArgs = []) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required',
    '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', '--metrics-recording-only',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--mute-audio',
    '--window-size=800,700',
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({executablePath: kChromium, headless: 'new', args,
                           defaultViewport: {width: 800, height: 700}});
}

// A page with its console noted: {page, messages: [{type, text}], errors: [text]}.
export async function open(browser, url) {
  const page = await browser.newPage();
  const messages = [];
  const errors = [];
  page.on('console', (m) => {
    messages.push({type: m.type(), text: m.text()});
    if (m.type() === 'error') errors.push(m.text());
  });
  page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
  await page.goto(url, {waitUntil: 'load'});
  return {page, messages, errors};
}

export async function waitReady(page, timeout = 30000) {
  await page.waitForFunction(() => window.glimmerax && window.glimmerax.ready && window.glimmerax.renders > 0,
                             {timeout});
}
