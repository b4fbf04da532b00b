// The site's last build step, run by the web preset after the link:
//  - the pack: runs the gfx generator's WebAssembly (as the page's worker
//    will) and writes gfx-patch.bin, what turns its files into the native
//    pack's bytes (musl's libm rounds a few results otherwise than glibc's,
//    and the two pictures drawn with FreeType's text are not made here);
//  - names: the heavy files are copied to NAME.HASH.EXT (their content's
//    hash), which index.html names through window.glimmeraxAssets;
//  - every file of the site beside its .br and .gz.
//   node web/site.mjs SITE WEB_SOURCE NATIVE_PACK INDEX_HTML
// (INDEX_HTML: the page's index.html as the build made it, with its keys)
import {createHash} from 'node:crypto';
import {readFileSync, writeFileSync, readdirSync, statSync, unlinkSync, copyFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {basename, join, relative, resolve} from 'node:path';
import {brotliCompressSync, gzipSync, constants} from 'node:zlib';

const [site, source, nativePack, index] = process.argv.slice(2).map((p) => resolve(p));

function walk(dir) {
  return readdirSync(dir).flatMap((n) => {
    const p = join(dir, n);
    return statSync(p).isDirectory() ? walk(p) : [p];
  });
}

// --- the pack's patch ---
const require = createRequire(import.meta.url);
const {makePatch, encodePatch} = require('./gfx/patch.js');
const maker = await require(join(site, 'gfx-maker.js'))({wasmBinary: readFileSync(join(site, 'gfx-maker.wasm'))});
const count = maker._gx_pack_make();
const made = new Map();
for (let i = 0; i < count; ++i) {
  const at = maker._gx_pack_bytes(i);
  made.set(maker.UTF8ToString(maker._gx_pack_path(i)), maker.HEAPU8.slice(at, at + maker._gx_pack_size(i)));
}
const native = new Map(walk(nativePack).map((p) => [relative(nativePack, p), new Uint8Array(readFileSync(p))]));
const patch = makePatch(made, native);
writeFileSync(join(site, 'gfx-patch.bin'), encodePatch(patch));
const differing = patch.filter((e) => e.runs.length > 0).map((e) => e.path);
console.log(`site: the generator makes ${native.size - differing.length} of ${native.size} files as the native ` +
            `pack; patched: ${differing.join(' ')}`);

// --- the page's own files ---
for (const f of ['page.js', 'page.css', 'capture-worklet.js']) copyFileSync(join(source, f), join(site, f));
copyFileSync(join(source, 'gfx/worker.js'), join(site, 'gfx-worker.js'));
copyFileSync(join(source, 'gfx/patch.js'), join(site, 'gfx-patch.js'));

// --- content-hashed names ---
for (const old of readdirSync(site)) if (/\.[0-9a-f]{12}\.[a-z]+(\.br|\.gz)?$/.test(old)) unlinkSync(join(site, old));
const assets = {};
for (const f of ['glimmerax.js', 'glimmerax.wasm', 'gfx-maker.js', 'gfx-maker.wasm', 'gfx-patch.bin',
                 'page.js', 'page.css', 'capture-worklet.js', 'gfx-worker.js', 'gfx-patch.js']) {
  const bytes = readFileSync(join(site, f));
  const hash = createHash('sha256').update(bytes).digest('hex').slice(0, 12);
  const dot = f.indexOf('.');
  const named = `${f.slice(0, dot)}.${hash}${f.slice(dot)}`;
  writeFileSync(join(site, named), bytes);
  assets[f] = named;
}
let html = readFileSync(index, 'utf8');
html = html.replace('href="page.css"', `href="${assets['page.css']}"`)
           .replace('<script src="glimmerax.js"></script>',
                    `<script>window.glimmeraxAssets = ${JSON.stringify(assets)};</script>\n` +
                    `<script src="${assets['glimmerax.js']}"></script>`)
           .replace('<script src="page.js"></script>', `<script src="${assets['page.js']}"></script>`);
writeFileSync(join(site, 'index.html'), html);

// --- precompressed ---
const kServed = /\.(html|js|css|wasm|bin)$/;
let gz = 0;
for (const name of readdirSync(site)) {
  const p = join(site, name);
  if (!statSync(p).isFile() || !kServed.test(name)) continue;
  const bytes = readFileSync(p);
  const g = gzipSync(bytes, {level: 9});
  writeFileSync(p + '.gz', g);
  writeFileSync(p + '.br', brotliCompressSync(bytes, {params: {[constants.BROTLI_PARAM_QUALITY]: 11,
                                                               [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length}}));
  if (name === 'index.html' || Object.values(assets).includes(name)) gz += g.length;
}
console.log(`site: the page's download is ${(gz / 1e6).toFixed(3)} MB with gzip (${basename(site)})`);
