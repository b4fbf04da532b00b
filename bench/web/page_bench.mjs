// The page's numbers in headless Chromium with SwiftShader's WebGL:
// time to the first frame from the page's start, Renders a second in real
// time (the module's delay is 15 ms, so at most one per display frame) and
// animation frames a second, the main thread's time per Render and the
// vertex data a Render uploads, and what the
// page's first load downloads from a host that offers gzip, and one that
// offers Brotli.
//   node bench/web/page_bench.mjs [build/web] [SECONDS]
import {resolve} from 'node:path';
import {serve, launch, open, waitReady} from '../../tools/browser/harness.mjs';

const site = resolve(process.argv[2] || 'build/web');
const seconds = Number(process.argv[3] || 10);
for (const encoding of ['gzip', 'br']) {
  const host = await serve(site, 0, {encodings: [encoding]});
  const b = await launch();
  const {page} = await open(b, host.url);
  await waitReady(page);
  const bytes = host.log.reduce((n, r) => n + r.bytes, 0);
  console.log(`download with ${encoding}: ${(bytes / 1e6).toFixed(3)} MB in ${host.log.length} files`);
  await b.close();
  await host.close();
}

const server = await serve(site);
const browser = await launch(['--window-size=700,600']);
try {
  const {page} = await open(browser, server.url);
  await waitReady(page);
  console.log(`first frame: ${(await page.evaluate(() => window.glimmerax.firstFrameMs)).toFixed(0)} ms after the page's start`);
  const rate = await page.evaluate((ms) => new Promise((done) => {
    let frames = 0;
    const r0 = window.glimmerax.renders, t0 = performance.now();
    const tick = () => {
      ++frames;
      if (performance.now() - t0 < ms) requestAnimationFrame(tick);
      else done({frames, renders: window.glimmerax.renders - r0, ms: performance.now() - t0});
    };
    requestAnimationFrame(tick);
  }), seconds * 1000);
  console.log(`real time: ${(1000 * rate.renders / rate.ms).toFixed(1)} Renders/s, ` +
              `${(1000 * rate.frames / rate.ms).toFixed(1)} animation frames/s over ${seconds} s`);
  await browser.close();

  // The main thread's share: Renders back to back in the virtual-clock mode
  // (the plug-in, the GL emulation's JavaScript and WebGL's command
  // recording; SwiftShader rasterises in the GPU process).
  const b2 = await launch(['--window-size=700,600']);
  const opened = await open(b2, server.url + '?clock=virtual');
  await waitReady(opened.page);
  const {perRender, d0, d1} = await opened.page.evaluate(() => {
    const start = window.glimmerax.virtualRenders() + 600;  // past the first stanza's fade
    window.glimmerax.renderUntil(start);
    const d0 = window.glimmerax.draws();
    const t0 = performance.now();
    window.glimmerax.renderUntil(start + 600);
    return {perRender: (performance.now() - t0) / 600, d0, d1: window.glimmerax.draws()};
  });
  console.log(`main thread: ${perRender.toFixed(2)} ms per Render (600 Renders back to back)`);
  console.log(`a Render's glBegin/glEnd blocks: ${((d1.draws - d0.draws) / 600).toFixed(1)}, ` +
              `${((d1.vertices - d0.vertices) / 600).toFixed(0)} vertices, ` +
              `${((d1.uploads - d0.uploads) / 600).toFixed(1)} uploaded (the others' buffers held their bytes), ` +
              `${((d1.uploadedBytes - d0.uploadedBytes) / 600 / 1e6).toFixed(2)} MB`);

  // Where the main thread's time goes: a CPU profile of 300 more Renders,
  // self time by function, the module's own code (wasm) taken together.
  const cdp = await opened.page.createCDPSession();
  await cdp.send('Profiler.enable');
  await cdp.send('Profiler.setSamplingInterval', {interval: 200});
  await cdp.send('Profiler.start');
  await opened.page.evaluate(() => window.glimmerax.renderUntil(window.glimmerax.virtualRenders() + 300));
  const {profile} = await cdp.send('Profiler.stop');
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const dt = profile.timeDeltas;
  const counts = new Map();
  profile.samples.forEach((id, i) => counts.set(id, (counts.get(id) || 0) + (dt[i] || 0)));
  let total = 0;
  for (const [id, us] of counts) {
    const f = byId.get(id).callFrame;
    if (f.functionName === '(idle)' || f.functionName === '(program)') continue;
    const wasm = f.url.startsWith('wasm://') || /^\$?[0-9]+$/.test(f.functionName) || f.url.endsWith('.wasm');
    const name = wasm ? '(the module\'s WebAssembly)' : `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`;
    self.set(name, (self.get(name) || 0) + us);
    total += us;
  }
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 12);
  console.log('main thread by function (self time):');
  for (const [name, us] of top) console.log(`  ${(100 * us / total).toFixed(1).padStart(5)}%  ${name}`);
  await b2.close();
} finally {
  await server.close();
}
