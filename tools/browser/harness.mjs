// What the web layer's tests and the web bench share: a static server for
// build/web on the loopback address, headless Chromium through
// puppeteer-core, and the page's console.
import puppeteer from 'puppeteer-core';

export {serve} from '../../web/serve.mjs';

export const kChromium = process.env.GLIMMERAX_CHROMIUM || '/usr/bin/chromium';

// Headless Chromium drawing WebGL with SwiftShader. --no-sandbox only as root,
// where Chromium refuses to start with its sandbox.
export async function launch(extraArgs = []) {
  const args = [
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
    '--autoplay-policy=no-user-gesture-required',
    '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', '--metrics-recording-only',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows', '--mute-audio', '--disable-dev-shm-usage',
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
