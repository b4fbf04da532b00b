// The web layer: build/web served on the loopback address, driven in headless
// Chromium (SwiftShader's WebGL). Environment: GLIMMERAX_WEB (the site,
// default build/web), GLIMMERAX_PLAYER (the native player whose headless
// frames the page's are held against, default build/linux/glimmerax),
// GLIMMERAX_WEB_SOAK_SECONDS (the real-time run, default 120), and
// GLIMMERAX_WEB_ARTIFACTS (where frames and logs are kept).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {closeSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync, statSync, unlinkSync, writeFileSync,
        writeSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join, relative, resolve} from 'node:path';
import {serve, launch, open, waitReady} from '../../tools/browser/harness.mjs';
import {compareFrames, matches, kBlockTolerance, kMaxDifferingBlocks, kMaxMeanAbs} from './compare.mjs';

const kWidth = 640;
const kHeight = 480;
const site = resolve(process.env.GLIMMERAX_WEB || 'build/web');
const player = resolve(process.env.GLIMMERAX_PLAYER || 'build/linux/glimmerax');
const soakSeconds = Number(process.env.GLIMMERAX_WEB_SOAK_SECONDS || 120);
const work = mkdtempSync(join(tmpdir(), 'glimmerax-web-'));
const artifacts = resolve(process.env.GLIMMERAX_WEB_ARTIFACTS || join(site, 'test-artifacts'));
mkdirSync(artifacts, {recursive: true});

let server;
let gate = () => null;  // what the server holds back (a test sets it)
before(async () => { server = await serve(site, 0, {gate: (path) => gate(path)}); });
after(async () => { await server.close(); });

// --- pictures --------------------------------------------------------------------

function readPng(file) {
  return new Uint8Array(execFileSync('convert', [file, '-depth', '8', 'rgba:-'], {maxBuffer: 1 << 24}));
}

function writePng(rgba, file) {
  execFileSync('convert', ['-size', `${kWidth}x${kHeight}`, '-depth', '8', 'rgba:-', file], {input: rgba});
}

// The native headless player's frame after Render number `render` of the
// demo (render / 60 s of show), with the given --press options.
function nativeFrame(render, presses = []) {
  const out = join(work, `native-${render}-${presses.join('_').replace(/[^A-Za-z0-9]/g, '')}`);
  execFileSync(player, ['render', '--demo', '-o', out, '--from', (render / 60).toFixed(4), '--seconds', '0.02', '-q',
                        ...presses.flatMap((p) => ['--press', p])]);
  return readPng(join(out, '000000.png'));
}

// The page's frame after Render number `render` (its renders are counted from 0).
async function pageFrame(page, render) {
  const b64 = await page.evaluate((n) => {
    if (!window.glimmerax.renderUntil(n + 1)) return null;
    return window.glimmerax.readFrame();
  }, render);
  assert.ok(b64, `the page stopped before Render ${render}`);
  return new Uint8Array(Buffer.from(b64, 'base64'));
}

function describe(r) {
  return `${(100 * r.share).toFixed(2)}% of blocks differ (at most ${100 * kMaxDifferingBlocks}%), ` +
         `worst block ${r.worst.toFixed(1)} (tolerance ${kBlockTolerance}), mean ${r.meanAbs.toFixed(2)} ` +
         `(at most ${kMaxMeanAbs})`;
}

// --- sounds -----------------------------------------------------------------------------

// A 16-bit stereo WAV of `seconds` of a chord with a beat, loud enough to fill the spectrum.
function writeWav(file, seconds, rate = 44100) {
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; ++i) {
    const t = i / rate;
    const beat = Math.exp(-8 * (t % 0.5));
    const v = 0.3 * Math.sin(2 * Math.PI * 110 * t) * beat + 0.2 * Math.sin(2 * Math.PI * 440 * t) +
              0.15 * Math.sin(2 * Math.PI * 1760 * t);
    const s = Math.max(-32768, Math.min(32767, Math.round(v * 32767)));
    data.writeInt16LE(s, 4 * i);
    data.writeInt16LE(s, 4 * i + 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  writeFileSync(file, Buffer.concat([header, data]));
}

const wav = join(work, 'chord.wav');
writeWav(wav, 20);
// A file named as a WAV that is no sound at all: a RIFF header cut short, then noise.
const damaged = join(work, 'damaged.wav');
writeFileSync(damaged, Buffer.concat([Buffer.from('RIFF\x10\x00\x00\x00WAVEfmt ', 'latin1'),
                                      Buffer.from(Array.from({length: 4000}, (_, i) => (i * 97 + 13) & 0xff))]));

async function withPage(query, body, launchArgs = []) {
  const browser = await launch(launchArgs);
  try {
    const opened = await open(browser, server.url + query);
    await waitReady(opened.page);
    await body(opened);
  } finally {
    await browser.close();
  }
}

// --- the checks ------------------------------------------------------------------------

test('the page loads, draws its first frame and logs no error', async () => {
  await withPage('', async ({page, errors, messages}) => {
    const first = await page.evaluate(() => window.glimmerax.firstFrameMs);
    console.log(`# first frame ${first.toFixed(0)} ms after the page's start`);
    await page.waitForFunction(() => window.glimmerax.renders >= 30);
    const shot = join(artifacts, 'page.png');
    await page.screenshot({path: shot});
    // The canvas shows the show: many colours, not one flat fill.
    const canvasShot = join(work, 'canvas.png');
    await (await page.$('#canvas')).screenshot({path: canvasShot});
    const colours = Number(execFileSync('convert', [canvasShot, '-format', '%k', 'info:']).toString());
    assert.ok(colours > 1000, `the canvas shows ${colours} colours`);
    assert.deepEqual(errors, [], 'console errors:\n' + errors.join('\n'));
    assert.ok(!messages.some((m) => /WebGL: INVALID|Unhandled|TODO/.test(m.text)),
              'GL complaints:\n' + messages.filter((m) => /WebGL|Unhandled|TODO/.test(m.text)).map((m) => m.text).join('\n'));
    assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true);
  });
});

// --- weight, headers, the pack ---------------------------------------------------------

const kMostPageBytes = 1e6;  // the whole page with gzip

test('the page comes compressed, with its length and cache headers, at most 1 MB with gzip', async () => {
  const gzipOnly = await serve(site, 0, {encodings: ['gzip']});  // a host that offers gzip only
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(gzipOnly.url, {waitUntil: 'load'});
    await waitReady(page);
    const served = gzipOnly.log;
    const wire = served.reduce((n, r) => n + r.bytes, 0);
    console.log(`# the page's first load with gzip: ${served.length} files, ${(wire / 1e6).toFixed(3)} MB: ` +
                served.map((r) => `${r.path} ${(r.bytes / 1e3).toFixed(0)} kB`).join(', '));
    assert.ok(wire <= kMostPageBytes, `${wire} bytes`);
    for (const r of served) {
      assert.equal(r.status, 200, r.path);
      assert.equal(r.headers['Content-Encoding'], 'gzip', r.path);
      assert.equal(r.headers['Content-Length'], r.bytes, r.path);
      const hashed = /\.[0-9a-f]{12}\.[a-z]+$/.test(r.path);
      assert.equal(r.headers['Cache-Control'], hashed ? 'public, max-age=31536000, immutable' : 'no-cache', r.path);
    }
    // Everything but the page itself has a content-hashed name, and the pack is not downloaded.
    assert.deepEqual(served.map((r) => r.path).filter((n) => !/\.[0-9a-f]{12}\./.test(n)), ['/']);
    assert.ok(served.some((r) => /gfx-maker\.[0-9a-f]+\.wasm$/.test(r.path)), 'the generator is fetched');
  } finally {
    await browser.close();
    await gzipOnly.close();
  }
  // The encodings by what a request accepts, and revalidation.
  const cases = [['br, gzip', 'br'], ['gzip', 'gzip'], ['gzip;q=0, br;q=0', undefined], ['', undefined]];
  for (const [accept, encoding] of cases) {
    const r = await fetch(server.url + 'index.html', {headers: {'Accept-Encoding': accept}});
    const body = new Uint8Array(await r.arrayBuffer());
    assert.equal(r.headers.get('content-encoding') || undefined, encoding, `Accept-Encoding: ${accept}`);
    if (!encoding) assert.equal(Number(r.headers.get('content-length')), body.length, accept);
    const again = await fetch(server.url + 'index.html', {headers: {'Accept-Encoding': accept,
                                                                    'If-None-Match': r.headers.get('etag')}});
    assert.equal(again.status, 304, `revalidated with ${accept}`);
  }
});

// The files under /Glimmerax/gfx of the page's file system before Init, as SHA-256.
async function pagePackDigests(page) {
  await page.evaluateOnNewDocument(() => {
    window.glimmeraxBeforeStart = (M) => {
      const files = [];
      const walk = (dir) => {
        for (const name of M.FS.readdir(dir)) {
          if (name === '.' || name === '..') continue;
          const path = dir + '/' + name;
          if (M.FS.isDir(M.FS.stat(path).mode)) walk(path); else files.push([path, M.FS.readFile(path)]);
        }
      };
      walk('/Glimmerax/gfx');
      window.packDigests = Promise.all(files.map(async ([path, bytes]) => {
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        return [path.slice('/Glimmerax/gfx/'.length), Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('')];
      }));
    };
  });
  await page.goto(server.url, {waitUntil: 'load'});
  await waitReady(page);
  return new Map(await page.evaluate(() => window.packDigests));
}

function nativePackDigests() {
  const root = join(dirname(player), 'Glimmerax', 'gfx');
  const out = new Map();
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const p = join(dir, name);
      if (statSync(p).isDirectory()) walk(p);
      else out.set(relative(root, p), createHash('sha256').update(readFileSync(p)).digest('hex'));
    }
  };
  walk(root);
  return out;
}

// First visit on the loopback address from a cold cache, then a repeat visit
// over a 20 Mbit/s, 40 ms link (DevTools' emulation): the pack is made, then
// kept; both times it is the native pack. The times are reported.
test('the pack made in the page is the native pack, byte for byte, made or kept', async () => {
  const native = nativePackDigests();
  const browser = await launch();
  try {
    const context = await browser.createBrowserContext();
    const visits = [{name: 'first visit, loopback', from: 'made'},
                    {name: 'repeat visit, 20 Mbit/s 40 ms', from: 'kept', link: {latency: 40, mbit: 20}}];
    for (const v of visits) {
      const page = await context.newPage();
      if (v.link) {
        const cdp = await page.createCDPSession();
        await cdp.send('Network.enable');
        await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: v.link.latency,
          downloadThroughput: v.link.mbit * 1e6 / 8, uploadThroughput: v.link.mbit * 1e6 / 8});
      }
      const made = await pagePackDigests(page);
      const t = await page.evaluate(() => ({...window.glimmerax.timings, first: window.glimmerax.firstFrameMs}));
      console.log(`# ${v.name}: first frame ${t.first.toFixed(0)} ms after navigation, the pack ${t.packFrom} ` +
                  `at ${t.packMs.toFixed(0)} ms, the module ready at ${t.moduleMs.toFixed(0)} ms`);
      assert.equal(t.packFrom, v.from, v.name);
      assert.deepEqual([...made].sort(), [...native].sort(), v.name);
      await page.close();
    }
  } finally {
    await browser.close();
  }
});

test('a fatal error of the plug-in is a box over the canvas and a console error, never an alert', async () => {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const errors = [];
    const dialogs = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('dialog', async (d) => { dialogs.push(d.message()); await d.dismiss(); });
    // The pack without the hall's wall image, as a damaged install would be.
    await page.evaluateOnNewDocument(() => {
      window.glimmeraxBeforeStart = (M) => M.FS.unlink('/Glimmerax/gfx/wall.tga');
    });
    await page.goto(server.url, {waitUntil: 'load'});
    await page.waitForFunction(() => !document.getElementById('box').hidden, {timeout: 20000});
    const caption = await page.$eval('#box-caption', (e) => e.textContent);
    const text = await page.$eval('#box-text', (e) => e.textContent);
    assert.equal(caption, 'Plug-In: ERROR');
    assert.match(text, /wall\.tga/i);
    assert.ok(errors.some((e) => e.startsWith('Plug-In: ERROR: ') && /wall\.tga/i.test(e)), errors.join('\n'));
    assert.deepEqual(dialogs, []);
    await page.waitForFunction(() => !document.getElementById('again').hidden);
    await page.click('#box-ok');
    assert.equal(await page.$eval('#box', (e) => e.hidden), true);
  } finally {
    await browser.close();
  }
});

test('a browser without WebGL gets one line and no show', async () => {
  const browser = await launch(['--disable-webgl', '--disable-3d-apis']);
  try {
    const {page} = await open(browser, server.url);
    await page.waitForFunction(() => !document.getElementById('error').hidden, {timeout: 20000});
    assert.match(await page.$eval('#error', (e) => e.textContent), /cannot draw with WebGL/);
  } finally {
    await browser.close();
  }
});

test('virtual clock: the frames at 5, 20 and 40 s are the native headless frames', async () => {
  await withPage('?clock=virtual', async ({page, errors}) => {
    for (const seconds of [5, 20, 40]) {
      const render = seconds * 60;
      const web = await pageFrame(page, render);
      const native = nativeFrame(render);
      writePng(web, join(artifacts, `virtual-${seconds}s-page.png`));
      writePng(native, join(artifacts, `virtual-${seconds}s-native.png`));
      const r = compareFrames(web, native, kWidth, kHeight);
      console.log(`# ${seconds} s: ${describe(r)}`);
      assert.ok(matches(r), `${seconds} s: ${describe(r)}`);
    }
    assert.deepEqual(errors, []);
  });
});

// The plug-in's glBegin/glEnd blocks are drawn from vertex buffers that keep
// their bytes: a block whose buffer holds its bytes is drawn without an
// upload, a figure that moves is uploaded anew, and each frame is still the
// native one while the figures move.
test('virtual clock: unchanged blocks are drawn without an upload, moving ones uploaded, frame by frame', async () => {
  await withPage('?clock=virtual', async ({page, errors}) => {
    const first = 20 * 60;
    await pageFrame(page, first - 1);
    let before = await page.evaluate(() => window.glimmerax.draws());
    for (let render = first; render < first + 4; ++render) {
      const web = await pageFrame(page, render);
      const after = await page.evaluate(() => window.glimmerax.draws());
      const draws = after.draws - before.draws, uploads = after.uploads - before.uploads;
      const bytes = after.uploadedBytes - before.uploadedBytes;
      console.log(`# Render ${render}: ${draws} blocks, ${after.vertices - before.vertices} vertices, ` +
                  `${uploads} uploads, ${(bytes / 1e3).toFixed(1)} kB`);
      assert.ok(draws > 20, `Render ${render}: ${draws} blocks`);
      assert.ok(uploads > 0 && uploads < draws, `Render ${render}: ${uploads} uploads of ${draws} blocks`);
      const r = compareFrames(web, nativeFrame(render), kWidth, kHeight);
      assert.ok(matches(r), `Render ${render}: ${describe(r)}`);
      before = after;
    }
    assert.deepEqual(errors, []);
  });
});

test('the frame measure tells a camera half a second on and a missing figure', () => {
  const at20 = nativeFrame(1200);
  const later = nativeFrame(1230);
  const moved = compareFrames(at20, later, kWidth, kHeight);
  assert.ok(!matches(moved), `20 s against 20.5 s: ${describe(moved)}`);
  // A figure-sized patch (the Martian at 20 s is about 60 x 130 pixels) painted over.
  const patched = at20.slice();
  for (let y = 160; y < 290; ++y)
    for (let x = 290; x < 350; ++x) patched.set([128, 0, 128, 255], (y * kWidth + x) * 4);
  const missing = compareFrames(at20, patched, kWidth, kHeight);
  assert.ok(!matches(missing), `a figure painted over: ${describe(missing)}`);
});

// Pixels whose colour differs by more than a quarter of the range in a channel.
function changedPixels(a, b) {
  let n = 0;
  for (let p = 0; p < a.length; p += 4)
    if (Math.abs(a[p] - b[p]) > 64 || Math.abs(a[p + 1] - b[p + 1]) > 64 || Math.abs(a[p + 2] - b[p + 2]) > 64) ++n;
  return n;
}

// Each key between two Renders, as the native player's --press delivers it:
// the page's next frame is the native frame with the key pressed, and tells
// apart from the native frame without it (F1's help screen, F3's waveform line
// gone). The spectrum bars (on from the start, off with F2) stand at the far
// end of the hall, out of the camera's view in these stanzas, so F2's frame is
// held against the native one only.
test('F1 shows the help screen, F2 and F3 switch the sound displays, as in the native player', async () => {
  await withPage('?clock=virtual', async ({page}) => {
    const cases = [
      {key: 'F1', render: 301, press: 'F1@5.01', visible: true},
      {key: 'F3', render: 302, press: 'F3@5.02', visible: true},
      {key: 'F2', render: 303, press: 'F2@5.04', visible: false},
    ];
    await pageFrame(page, 300);
    // Registered after the page's own handler, so it sees what that one did.
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener('keydown', (e) => window.prevented.push([e.key, e.defaultPrevented]));
    });
    const presses = [];
    for (const c of cases) {
      await page.keyboard.press(c.key);
      presses.push(c.press);
      const web = await pageFrame(page, c.render);
      writePng(web, join(artifacts, `key-${c.key}-page.png`));
      const withKey = nativeFrame(c.render, presses);
      const r = compareFrames(web, withKey, kWidth, kHeight);
      assert.ok(matches(r), `${c.key}: against the native frame with the key: ${describe(r)}`);
      if (!c.visible) continue;
      const near = changedPixels(web, withKey);
      const far = changedPixels(web, nativeFrame(c.render, presses.slice(0, -1)));
      console.log(`# ${c.key}: ${near} pixels off the native frame with the key, ${far} off the one without`);
      assert.ok(far > 2 * near + 50, `${c.key}: the key made no visible difference (${near} against ${far} pixels)`);
    }
    // The browser's own action on the plug-in's keys is held back, and only on those.
    await page.keyboard.press('F9');
    assert.deepEqual(await page.evaluate(() => window.prevented), [...cases.map((c) => [c.key, true]), ['F9', false]]);
    assert.equal(await page.evaluate(() => window.glimmerax.running), true);
  });
});

test('a WAV from the file input plays, the plug-in gets its spectrum; a damaged file gets the error line', async () => {
  await withPage('', async ({page}) => {
    assert.equal(await page.evaluate(() => window.glimmerax.spectrumSum()), 0, 'spectrum before any sound');
    const input = await page.$('#src-file');
    await input.uploadFile(wav);
    await page.waitForFunction(() => window.glimmerax.source === 'file' && window.glimmerax.fedFrames > 44100,
                               {timeout: 20000});
    await page.waitForFunction(() => window.glimmerax.spectrumSum() > 0, {timeout: 5000});
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /chord\.wav/);

    await input.uploadFile(damaged);
    await page.waitForFunction(() => !document.getElementById('error').hidden, {timeout: 10000});
    const line = await page.$eval('#error', (e) => e.textContent);
    assert.match(line, /damaged\.wav: the browser cannot decode this file as sound/);
    // The show goes on, on the file that was playing.
    const before = await page.evaluate(() => window.glimmerax.renders);
    await page.waitForFunction((n) => window.glimmerax.renders > n + 30, {}, before);
    assert.equal(await page.evaluate(() => window.glimmerax.source), 'file');
    assert.equal(await page.evaluate(() => window.glimmerax.running), true);
  });
});

// --- the first input ---------------------------------------------------------------

const kReadyLine = 'Click or press a key to start the demo track\u2019s sound, or pick a source above.';
const shortWav = join(work, 'short.wav');
writeWav(shortWav, 4);
const emptyWav = join(work, 'empty.wav');
writeFileSync(emptyWav, Buffer.alloc(0));
const kMicArgs = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
                  `--use-file-for-fake-audio-capture=${wav}`];

async function pickFile(page, file) {
  const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 10000}), page.click('#src-file-label')]);
  await chooser.accept([file]);
}

// A file dropped on the page as a browser hands it over.
async function dropFile(page, file, name) {
  const b64 = (await import('node:fs')).readFileSync(file).toString('base64');
  await page.evaluate((data, fileName) => {
    const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], fileName, {type: 'audio/wav'}));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true, cancelable: true}));
  }, b64, name);
}

// What a user does first, some of it while the module is still on its way
// (the test holds glimmerax.wasm back until the input is made): the source
// that plays, the status line, the error line and the page's errors after it.
const kEarlyInputs = [
  {name: 'File… clicked first, a WAV picked', act: (p) => pickFile(p, shortWav),
   source: 'file', starts: ['file'], status: /^Playing short\.wav \(4\.0 s\)\.$/},
  {name: 'Microphone clicked first', act: (p) => p.click('#src-mic'),
   source: 'microphone', starts: ['microphone'], status: /^Showing the microphone\.$/},
  {name: 'the canvas clicked first', act: (p) => p.click('#canvas'),
   source: 'demo', starts: ['demo'], status: /^Playing the demo track\.$/},
  {name: 'an empty file picked first', act: (p) => pickFile(p, emptyWav),
   source: 'none', starts: [], status: kReadyLine, error: 'empty.wav: the file is empty.'},
  {name: 'a damaged file picked first', act: (p) => pickFile(p, damaged), source: 'none', starts: [], status: kReadyLine,
   error: /^damaged\.wav: the browser cannot decode this file as sound: not a format it plays, or damaged/},
  // Its button is disabled until the module is ready; a key afterwards still starts the demo.
  {name: 'Demo clicked while loading', loading: true, act: (p) => p.click('#src-demo'),
   source: 'none', starts: [], status: kReadyLine,
   then: async (p) => { await p.keyboard.press('Shift'); await p.waitForFunction(() => window.glimmerax.source === 'demo'); }},
  {name: 'a key pressed while loading', loading: true, act: (p) => p.keyboard.press('Shift'),
   source: 'demo', starts: ['demo'], status: /^Playing the demo track\.$/},
  {name: 'a WAV dropped while loading', loading: true, act: (p) => dropFile(p, shortWav, 'dropped.wav'),
   source: 'file', starts: ['file'], status: /^Playing dropped\.wav \(4\.0 s\)\.$/},
];

test('the first input does what it says, before and after the module is ready', async () => {
  const browser = await launch(kMicArgs);
  try {
    for (const c of kEarlyInputs) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const errors = [];
      const warnings = [];
      page.on('pageerror', (e) => errors.push('uncaught: ' + e.message));
      page.on('console', (m) => {
        if (m.type() === 'error') errors.push(m.text());
        if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text());
      });
      let release = () => {};
      const held = c.loading ? new Promise((done) => { release = done; }) : null;
      gate = (path) => (/^\/glimmerax\.[0-9a-f]+\.wasm$/.test(path) ? held : null);
      await page.goto(server.url, {waitUntil: 'domcontentloaded'});
      if (c.loading) {
        await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('Loading'));
        // While it loads: the progress bar shows and the sources cannot be chosen.
        const loading = await page.evaluate(() => ({
          progress: !document.getElementById('progress').hidden,
          disabled: ['src-demo', 'src-file', 'src-mic'].map((id) => document.getElementById(id).disabled),
        }));
        assert.deepEqual(loading, {progress: true, disabled: [true, true, true]}, c.name);
        await c.act(page);
        release();
        await waitReady(page);
      } else {
        await waitReady(page);
        await c.act(page);
      }
      if (c.source !== 'none') {
        await page.waitForFunction((kind) => window.glimmerax.source === kind &&
                                   !/^Decoding/.test(document.getElementById('status').textContent),
                                   {timeout: 15000}, c.source);
      }
      if (c.error) await page.waitForFunction(() => !document.getElementById('error').hidden, {timeout: 10000});
      // Long enough for a wrong source to have started.
      const renders = await page.evaluate(() => window.glimmerax.renders);
      await page.waitForFunction((n) => window.glimmerax.renders > n + 30, {timeout: 15000}, renders);
      const got = await page.evaluate(() => ({
        source: window.glimmerax.source, starts: window.glimmerax.starts,
        status: document.getElementById('status').textContent,
        error: document.getElementById('error').hidden ? null : document.getElementById('error').textContent,
      }));
      console.log(`# ${c.name}: ${got.source}, "${got.status}"${got.error ? `, "${got.error}"` : ''}`);
      assert.equal(got.source, c.source, c.name);
      assert.deepEqual(got.starts, c.starts, c.name);
      if (c.status instanceof RegExp) assert.match(got.status, c.status, c.name);
      else assert.equal(got.status, c.status, c.name);
      if (c.error instanceof RegExp) assert.match(got.error || '', c.error, c.name);
      else assert.equal(got.error, c.error || null, c.name);
      assert.equal(await page.evaluate(() => document.getElementById('progress').hidden), true, c.name);
      if (c.then) await c.then(page);
      assert.deepEqual(errors, [], `${c.name}: page errors`);
      // The page's own lines (its error line) aside, the console is clean.
      assert.deepEqual(warnings.filter((w) => !w.startsWith('glimmerax: ')), [], `${c.name}: console warnings`);
      await context.close();
    }
  } finally {
    gate = () => null;
    await browser.close();
  }
});

// A WAV of `hours` of 8 kHz 8-bit mono, written a second at a time.
function writeLongWav(file, hours) {
  const rate = 8000, seconds = Math.round(hours * 3600), bytes = rate * seconds;
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + bytes, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate, 28);
  header.writeUInt16LE(1, 32);
  header.writeUInt16LE(8, 34);
  header.write('data', 36);
  header.writeUInt32LE(bytes, 40);
  const second = Buffer.alloc(rate);
  for (let i = 0; i < rate; ++i) second[i] = 128 + Math.round(100 * Math.sin(2 * Math.PI * 110 * i / rate) * Math.exp(-8 * ((i / rate) % 0.5)));
  const fd = openSync(file, 'w');
  writeSync(fd, header);
  for (let s = 0; s < seconds; ++s) writeSync(fd, second);
  closeSync(fd);
}

// The resident memory of this Chromium's processes together, in bytes.
function chromiumResident(browser) {
  let total = 0;
  for (const pid of chromiumProcesses(browser.process().pid)) {
    try {
      const m = readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s*(\d+) kB/);
      if (m) total += Number(m[1]) * 1024;
    } catch (e) { /* gone */ }
  }
  return total;
}

const kMostLongFileGrowth = 300e6;  // over the demo's, a 5-hour file playing

test('a 5-hour file is streamed: "Decoding…", then it plays at once, in little more memory than the demo', async () => {
  const long = join(work, 'long.wav');
  writeLongWav(long, 5);
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.goto(server.url, {waitUntil: 'load'});
    await waitReady(page);
    await page.evaluate(() => {
      window.statuses = [];
      new MutationObserver(() => window.statuses.push(document.getElementById('status').textContent))
        .observe(document.getElementById('status'), {childList: true, characterData: true, subtree: true});
    });
    await page.click('#src-demo');
    await page.waitForFunction(() => window.glimmerax.source === 'demo');
    await new Promise((ok) => setTimeout(ok, 5000));
    const demo = chromiumResident(browser);
    const t0 = Date.now();
    await pickFile(page, long);
    await page.waitForFunction(() => /^Playing long\.wav/.test(document.getElementById('status').textContent),
                               {timeout: 60000});
    const started = Date.now() - t0;
    await page.waitForFunction(() => window.glimmerax.spectrumSum() > 0, {timeout: 10000});
    let most = 0;
    for (let i = 0; i < 10; ++i) {
      await new Promise((ok) => setTimeout(ok, 500));
      most = Math.max(most, chromiumResident(browser));
    }
    console.log(`# a 5-hour WAV (${(statSync(long).size / 1e6).toFixed(0)} MB) started in ${started} ms; ` +
                `memory ${(demo / 1e6).toFixed(0)} MB with the demo, at most ${(most / 1e6).toFixed(0)} MB with the file`);
    const statuses = await page.evaluate(() => window.statuses);
    assert.deepEqual(statuses.slice(-2), ['Decoding long.wav\u2026', 'Playing long.wav (18000.0 s).']);
    assert.equal(await page.evaluate(() => window.glimmerax.source), 'file');
    assert.ok(most - demo <= kMostLongFileGrowth, `memory grew by ${((most - demo) / 1e6).toFixed(0)} MB`);
  } finally {
    await browser.close();
    unlinkSync(long);
  }
});

test('the microphone through the fake capture device feeds the show', async () => {
  const args = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
                `--use-file-for-fake-audio-capture=${wav}`];
  await withPage('', async ({page}) => {
    await page.click('#src-mic');
    await page.waitForFunction(() => window.glimmerax.source === 'microphone' && window.glimmerax.fedFrames > 44100,
                               {timeout: 20000});
    await page.waitForFunction(() => window.glimmerax.spectrumSum() > 0, {timeout: 5000});
    assert.equal(await page.evaluate(() => document.getElementById('error').hidden), true,
                 await page.$eval('#error', (e) => e.textContent));
  }, args);
});

test('the full-screen button and F put the picture full screen and back', async () => {
  await withPage('', async ({page}) => {
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'screen');
    // The canvas fills the screen's height or width, its aspect kept.
    const box = await page.$eval('#canvas', (c) => ({w: c.clientWidth, h: c.clientHeight}));
    assert.ok(Math.abs(box.w * 3 - box.h * 4) <= 4, `canvas ${box.w} x ${box.h}`);
    await page.keyboard.press('f');
    await page.waitForFunction(() => !document.fullscreenElement);
  });
});

// --- sharpness and frame rate --------------------------------------------------------

// The processes of a Chromium that this test started, and pinning them to
// `cpus` (SwiftShader sets its threads' affinity itself when it starts, so
// this comes after the page has drawn). Returns the cores, or null where
// taskset is missing.
function chromiumProcesses(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch (e) { /* gone */ }
  }
  const out = [];
  const walk = (pid) => { out.push(pid); for (const c of children.get(pid) || []) walk(c); };
  walk(rootPid);
  return out;
}

function pin(browser, cpus) {
  try {
    for (const pid of chromiumProcesses(browser.process().pid))
      execFileSync('taskset', ['-a', '-p', '-c', cpus.join(','), String(pid)], {stdio: 'ignore'});
    return cpus;
  } catch (e) {
    return null;
  }
}

// The CPU time of a Chromium's processes so far, in clock ticks (user and system).
const kTicksPerSecond = 100;
function cpuTicks(browser) {
  let ticks = 0;
  for (const pid of chromiumProcesses(browser.process().pid)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) { /* gone */ }
  }
  return ticks;
}

// The last `n` cores this process may run on.
function lastCores(n) {
  const status = readFileSync('/proc/self/status', 'utf8').match(/Cpus_allowed_list:\s*(\S+)/);
  const list = status ? status[1].split(',').flatMap((r) => {
    const [a, b] = r.split('-').map(Number);
    return Array.from({length: (b ?? a) - a + 1}, (_, i) => a + i);
  }) : [0];
  return list.slice(-n);
}

// Full screen in a window of the given size: the buffer's size, then the
// Renders a second over `seconds` with Chromium on `cores` cores.
async function fullScreenRun(width, height, scale, cores, seconds) {
  const browser = await launch([`--window-size=${width},${height}`]);
  try {
    const page = await browser.newPage();
    await page.setViewport({width, height, deviceScaleFactor: scale});
    await page.goto(server.url + '?cap=off', {waitUntil: 'load'});
    await waitReady(page);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement);
    await page.waitForFunction((n) => window.glimmerax.renders > n + 10, {},
                               await page.evaluate(() => window.glimmerax.renders));
    const shown = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return {css: [c.clientWidth, c.clientHeight], buffer: [window.glimmerax.buffer.width, window.glimmerax.buffer.height]};
    });
    const pinned = cores ? pin(browser, lastCores(cores)) : null;
    const cpu0 = cpuTicks(browser), renders0 = await page.evaluate(() => window.glimmerax.renders);
    const rate = await page.evaluate((ms) => new Promise((done) => {
      const r0 = window.glimmerax.renders, t0 = performance.now();
      setTimeout(() => done(1000 * (window.glimmerax.renders - r0) / (performance.now() - t0)), ms);
    }), seconds * 1000);
    const cpu1 = cpuTicks(browser), renders1 = await page.evaluate(() => window.glimmerax.renders);
    const cpuMs = renders1 > renders0 ? (cpu1 - cpu0) * 1000 / kTicksPerSecond / (renders1 - renders0) : 0;
    return {...shown, rate, pinned, cpuMs};
  } finally {
    await browser.close();
  }
}

test('the drawing buffer is the canvas\'s shown size times devicePixelRatio; frames a second at two sizes', async () => {
  const cases = [
    {width: 1920, height: 1080, scale: 1, buffer: [1440, 1080]},
    {width: 800, height: 600, scale: 2, buffer: [1600, 1200]},
    {width: 1280, height: 720, scale: 1, buffer: [960, 720], cores: 2},
    {width: 1920, height: 1080, scale: 1, buffer: [1440, 1080], cores: 1},
  ];
  for (const c of cases) {
    const r = await fullScreenRun(c.width, c.height, c.scale, c.cores, c.cores ? 6 : 0);
    const where = `${c.width}x${c.height} at ${c.scale}x`;
    if (c.cores) {
      console.log(`# ${where}, buffer ${r.buffer.join('x')}: ${r.rate.toFixed(1)} Renders a second on ` +
                  (r.pinned ? `core${r.pinned.length > 1 ? 's' : ''} ${r.pinned.join(',')}` : 'all cores (no taskset)') +
                  `, the browser's CPU ${r.cpuMs.toFixed(1)} ms a Render` +
                  `, load average ${readFileSync('/proc/loadavg', 'utf8').split(' ')[0]}`);
    }
    assert.deepEqual(r.buffer, c.buffer, `${where}: the drawing buffer (shown at ${r.css.join('x')} CSS pixels)`);
    assert.deepEqual(r.buffer, r.css.map((v) => Math.round(v * c.scale)), where);
  }
});

test('mouse and touch over the canvas pile up nowhere', async () => {
  await withPage('', async ({page, messages}) => {
    // 12000 moves, a thousand an animation frame: more than the 10000 that
    // SDL's event queue holds if nothing empties it.
    await page.evaluate(() => new Promise((done) => {
      const canvas = document.getElementById('canvas');
      let sent = 0;
      const burst = () => {
        for (let i = 0; i < 1000; ++i, ++sent)
          canvas.dispatchEvent(new MouseEvent('mousemove', {clientX: 10 + (sent % 600), clientY: 100, bubbles: true}));
        if (sent < 12000) requestAnimationFrame(burst); else done();
      };
      requestAnimationFrame(burst);
    }));
    const before = await page.evaluate(() => window.glimmerax.renders);
    await page.waitForFunction((n) => window.glimmerax.renders > n + 10, {}, before);
    assert.ok(!messages.some((m) => /event queue/.test(m.text)), messages.map((m) => m.text).join('\n'));
  });
});

test('Esc ends the show, keeps the settings in localStorage, and Play again starts it anew', async () => {
  await withPage('', async ({page}) => {
    // A settings file from before, with a key of someone else's: the ini rules keep it.
    await page.evaluate(() => {
      window.localStorage.setItem('glimmerax:/settings/plugin.ini', '[Other]\r\nKeep=1\r\n[Glimmerax]\r\nScreen_x=7\r\n');
    });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.glimmerax.running);
    assert.equal(await page.$eval('#again', (e) => e.hidden), false, 'Play again is shown');
    const stored = await page.evaluate(() => window.localStorage.getItem('glimmerax:/settings/plugin.ini'));
    assert.match(stored, /\[Other\]\r\nKeep=1\r\n/);
    assert.match(stored, /\[Glimmerax\]\r\nScreen_x=\d+\r\nScreen_y=\d+\r\n/);
    const frozen = await page.evaluate(() => window.glimmerax.renders);
    await new Promise((ok) => setTimeout(ok, 300));
    assert.equal(await page.evaluate(() => window.glimmerax.renders), frozen, 'no Render after Quit');
    await page.click('#again-button');
    await page.waitForFunction((n) => window.glimmerax.running && window.glimmerax.renders > n + 30, {}, frozen);
  });
});

test(`${soakSeconds} s of the show in real time: the WebAssembly heap and the JS heap stay flat`,
     {timeout: (soakSeconds + 120) * 1000}, async () => {
  await withPage('', async ({page, errors}) => {
    await page.keyboard.press('Shift');  // the first key starts the demo's sound
    await page.waitForFunction(() => window.glimmerax.source === 'demo');
    const samples = [];
    const t0 = Date.now();
    for (;;) {
      const elapsed = (Date.now() - t0) / 1000;
      await page.evaluate(() => window.gc && window.gc());
      const m = await page.metrics();
      const wasm = await page.evaluate(() => window.glimmerax.wasmHeapBytes());
      samples.push({t: elapsed, js: m.JSHeapUsedSize, wasm, renders: await page.evaluate(() => window.glimmerax.renders)});
      if (elapsed >= soakSeconds) break;
      await new Promise((ok) => setTimeout(ok, 10000));
    }
    writeFileSync(join(artifacts, 'soak.json'), JSON.stringify(samples, null, 1));
    const last = samples[samples.length - 1];
    const fps = (last.renders - samples[0].renders) / (last.t - samples[0].t);
    console.log(`# soak: ${fps.toFixed(1)} Renders a second; JS heap ${(samples[1].js / 1e6).toFixed(1)} MB at ` +
                `${samples[1].t.toFixed(0)} s, ${(last.js / 1e6).toFixed(1)} MB at the end; WebAssembly memory ` +
                `${(last.wasm / 1e6).toFixed(1)} MB`);
    // After the first sample's warm-up: the module's memory does not grow at all,
    // and the JS heap's floor (after a collection) by at most 2 MB from the first
    // half of the run to the second. A sample can catch garbage made between the
    // collection and the reading; a leak raises every later sample.
    const settled = samples.slice(1);
    assert.ok(settled.every((s) => s.wasm === settled[0].wasm), 'WebAssembly memory grew: ' +
              settled.map((s) => s.wasm).join(' '));
    const half = Math.floor(settled.length / 2);
    const floor = (part) => Math.min(...part.map((s) => s.js));
    assert.ok(floor(settled.slice(half)) - floor(settled.slice(0, half)) <= 2e6,
              'JS heap grew: ' + settled.map((s) => (s.js / 1e6).toFixed(1)).join(' '));
    assert.ok(last.renders > samples[0].renders, 'the show went on');
    assert.deepEqual(errors, []);
  }, ['--js-flags=--expose-gc']);
});
