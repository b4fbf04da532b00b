// The page's worker that makes the gfx pack: the generator's WebAssembly,
// then the patch that gives the native pack's bytes. The pack is kept in
// IndexedDB under the names of the two files it was made from, so a repeat
// visit reads it back. Asked with the assets' names, it answers
// {files: [[path, bytes], ...], from: 'made' | 'kept'} (the bytes
// transferred), or {error}.
'use strict';

const kStore = 'packs';

function openKept() {
  return new Promise((done, failed) => {
    const request = indexedDB.open('glimmerax-pack', 1);
    request.onupgradeneeded = () => request.result.createObjectStore(kStore);
    request.onsuccess = () => done(request.result);
    request.onerror = () => failed(request.error);
  });
}

function kept(db, key) {
  return new Promise((done) => {
    const request = db.transaction(kStore).objectStore(kStore).get(key);
    request.onsuccess = () => done(request.result || null);
    request.onerror = () => done(null);
  });
}

// Keeps this pack only (the values are copied when put is called); the
// worker ends when that is written.
function keep(db, key, files) {
  const transaction = db.transaction(kStore, 'readwrite');
  transaction.oncomplete = transaction.onerror = transaction.onabort = () => self.close();
  const store = transaction.objectStore(kStore);
  store.clear();
  store.put(files, key);
}

async function make(assets) {
  importScripts(assets['gfx-maker.js'], assets['gfx-patch.js']);
  const patchBytes = fetch(assets['gfx-patch.bin']).then((r) => {
    if (!r.ok) throw new Error(assets['gfx-patch.bin'] + ': ' + r.status);
    return r.arrayBuffer();
  });
  const maker = await self.GlimmeraxGfxMaker({locateFile: (name) => assets[name] || name});
  const count = maker._gx_pack_make();
  const made = new Map();
  for (let i = 0; i < count; ++i) {
    const at = maker._gx_pack_bytes(i);
    made.set(maker.UTF8ToString(maker._gx_pack_path(i)), maker.HEAPU8.slice(at, at + maker._gx_pack_size(i)));
  }
  maker._gx_pack_free();
  return [...self.GlimmeraxPatch.applyPatch(made, new Uint8Array(await patchBytes))];
}

self.onmessage = async (event) => {
  const assets = event.data.assets;
  try {
    const key = assets['gfx-maker.wasm'] + ' ' + assets['gfx-patch.bin'];
    const db = await openKept().catch(() => null);
    let files = db && await kept(db, key);
    const from = files ? 'kept' : 'made';
    let closing = true;
    if (!files) {
      files = await make(assets);
      if (db) try { keep(db, key, files); closing = false; } catch (e) { /* made again next time */ }
    }
    self.postMessage({files, from}, files.map(([, bytes]) => bytes.buffer));
    if (closing) self.close();
  } catch (e) {
    self.postMessage({error: String(e && e.message ? e.message : e)});
    self.close();
  }
};
