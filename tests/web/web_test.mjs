// The web layer: build/web served on the loopback address, driven in headless
// Chromium (SwiftShader's WebGL). Environment: GLIMMERAX_WEB (the site,
// default build/web), GLIMMERAX_PLAYER (the native player whose headless
// frames the page's are held against, default build/linux/glimmerax),
// GLIMMERAX_WEB_SOAK_SECONDS (the real-time run, default 120), and
// GLIMMERAX_WEB_ARTIFACTS (where frames and logs are kept).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join, resolve} from 'node:path';
import {serve, launch, open, waitReady, kWaitMs} from './harness.mjs';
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
before(async () => { server = await serve(site); });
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

test('a fatal error of the plug-in is a box over the canvas and a console error, never an alert', async () => {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(kWaitMs);
    const errors = [];
    const dialogs = [];
    page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
    page.on('dialog', async (d) => { dialogs.push(d.message()); await d.dismiss(); });
    // The pack without the hall's wall image, as a damaged install would be.
    await page.evaluateOnNewDocument(() => {
      window.glimmeraxBeforeStart = (M) => M.FS.unlink('/Glimmerax/gfx/wall.tga');
    });
    await page.goto(server.url, {waitUntil: 'load'});
    await page.waitForFunction(() => !document.getElementById('box').hidden);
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
    await page.waitForFunction(() => !document.getElementById('error').hidden);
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
    await page.waitForFunction(() => window.glimmerax.source === 'file' && window.glimmerax.fedFrames > 44100);
    await page.waitForFunction(() => window.glimmerax.spectrumSum() > 0);
    const status = await page.$eval('#status', (e) => e.textContent);
    assert.match(status, /chord\.wav/);

    await input.uploadFile(damaged);
    await page.waitForFunction(() => !document.getElementById('error').hidden);
    const line = await page.$eval('#error', (e) => e.textContent);
    assert.match(line, /damaged\.wav: the browser cannot decode this file as sound/);
    // The show goes on, on the file that was playing.
    const before = await page.evaluate(() => window.glimmerax.renders);
    await page.waitForFunction((n) => window.glimmerax.renders > n + 30, {}, before);
    assert.equal(await page.evaluate(() => window.glimmerax.source), 'file');
    assert.equal(await page.evaluate(() => window.glimmerax.running), true);
  });
});

test('the microphone through the fake capture device feeds the show', async () => {
  const args = ['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream',
                `--use-file-for-fake-audio-capture=${wav}`];
  await withPage('', async ({page}) => {
    await page.click('#src-mic');
    await page.waitForFunction(() => window.glimmerax.source === 'microphone' && window.glimmerax.fedFrames > 44100);
    await page.waitForFunction(() => window.glimmerax.spectrumSum() > 0);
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
     {timeout: soakSeconds * 1000 + 4 * kWaitMs}, async () => {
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
