// The page is the plug-in's host: it loads the module, calls Init, one Render
// per animation frame (at least the module's delay apart) with the sound
// data of what is being heard, passes the keys, and calls Quit. The sound is
// the demo track (synthesised by the player's code in the module), a file
// decoded by the browser, or the microphone.
//
// ?clock=virtual: one Render per animation frame on a 1/60 s virtual clock
// with the demo track, as the headless player renders, so that frame N of
// the page is the show's frame N. No sound is played in that mode.
'use strict';

(function () {
  // The site's files by their plain names (content-hashed where the build made them so).
  const assets = window.glimmeraxAssets || {};
  const assetUrl = (name) => assets[name] || name;

  const timings = {startMs: performance.now()};  // milestones of the load, for the tests and the bench

  // The gfx pack is made in a worker while the module loads.
  const pack = new Promise((done, failed) => {
    const worker = new Worker(assetUrl('gfx-worker.js'));
    worker.onmessage = (e) => {
      timings.packMs = performance.now();
      timings.packFrom = e.data.from;
      if (e.data.error) failed(new Error(e.data.error)); else done(e.data.files);
    };
    worker.onerror = (e) => { worker.terminate(); failed(new Error(e.message || 'the worker failed')); };
    worker.postMessage({assets: Object.assign({'gfx-maker.js': 'gfx-maker.js', 'gfx-patch.js': 'gfx-patch.js',
                                               'gfx-patch.bin': 'gfx-patch.bin'}, assets)});
  });

  const params = new URLSearchParams(window.location.search);
  const virtualClock = params.get('clock') === 'virtual';

  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const statusLine = $('status');
  const errorLine = $('error');

  // Windows virtual-key codes of the keys the page passes to the plug-in's
  // window, by the browser's name of the key (made by the build from the
  // plug-in's key table, in index.html).
  const kPluginKeys = new Map(kGlimmeraxKeys);
  const kVkEscape = kPluginKeys.get('Escape');

  const kFeedChunkFrames = 8192;   // at most this many frames per feed call
  const kMaxLagFrames = 16384;     // further behind (a hidden tab), the analysis skips ahead
  const kDemoChunkSeconds = 1;     // the demo is played in pieces of this length
  const kDemoAheadSeconds = 2;     // and scheduled this far ahead
  const kCaptureSeconds = 2;       // the microphone's ring buffer

  const host = {
    module: null,
    running: false,
    delayMs: 0,
    lastRender: -Infinity,
    renders: 0,
    audio: null,        // the AudioContext, made on the first gesture
    source: null,       // the sound being heard: {kind, heardFrame(), feed()}
    pendingDemo: !virtualClock,
    gestured: false,    // a click or key came before the module was ready
    queued: null,       // a source chosen before the module was ready: () => start it
    starts: [],         // the kinds of source started, in order (for the tests)
    virtualPaused: false,
  };

  function say(text) {
    statusLine.textContent = text;
    console.log('glimmerax: ' + text);
  }

  // One clear line for what failed; the show goes on.
  function fail(text) {
    errorLine.textContent = text;
    errorLine.hidden = false;
    console.warn('glimmerax: ' + text);
  }

  function clearFailure() {
    errorLine.hidden = true;
    errorLine.textContent = '';
  }

  // --- message boxes, drawn over the canvas -------------------------------------

  function showBox(caption, text) {
    $('box-caption').textContent = caption;
    $('box-text').textContent = text.replace(/[\r\n]+$/, '');
    $('box').hidden = false;
  }
  $('box-ok').addEventListener('click', () => {
    $('box').hidden = true;
    canvas.focus();
  });

  // --- sound into the analysis --------------------------------------------------------

  // Hands frames [from, to) of float channels (each an array of samples) to
  // the analysis as 16-bit stereo.
  function feedFloat(left, right, from, to) {
    const M = host.module;
    for (let at = from; at < to; at += kFeedChunkFrames) {
      const n = Math.min(kFeedChunkFrames, to - at);
      const ptr = M._gx_sample_buffer(n, 2) >> 1;
      const heap = M.HEAP16;
      for (let i = 0; i < n; ++i) {
        const l = Math.max(-1, Math.min(1, left[at + i]));
        const r = Math.max(-1, Math.min(1, right[at + i]));
        heap[ptr + 2 * i] = l < 0 ? l * 32768 : l * 32767;
        heap[ptr + 2 * i + 1] = r < 0 ? r * 32768 : r * 32767;
      }
      M._gx_feed(n, 2);
    }
  }

  // The frame of a source playing since `startTime` at `rate` that is being
  // heard now: the context's clock less what is still on its way out.
  function heardSeconds(startTime) {
    const ctx = host.audio;
    const latency = (ctx.outputLatency || 0) + (ctx.baseLatency || 0);
    return Math.max(0, ctx.currentTime - latency - startTime);
  }

  function stopSource() {
    if (host.source && host.source.stop) host.source.stop();
    host.source = null;
    if (host.module) host.module._gx_reset_sound();
    for (const id of ['src-demo', 'src-file-label', 'src-mic']) $(id).setAttribute('aria-pressed', 'false');
  }

  function ensureAudio() {
    if (host.audio) return host.audio;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      fail('This browser has no Web Audio: the show runs without sound.');
      return null;
    }
    host.audio = new Context({latencyHint: 'interactive'});
    return host.audio;
  }

  // The demo track, synthesised a piece at a time by the module and
  // scheduled a little ahead; it loops, as the player's --demo does.
  function startDemo() {
    const ctx = ensureAudio();
    if (!ctx) return;
    stopSource();
    ctx.resume();
    const M = host.module;
    const rate = M._gx_demo_rate();
    const total = M._gx_demo_frames();
    const chunkFrames = kDemoChunkSeconds * rate;
    const startTime = ctx.currentTime + 0.1;
    const pieces = [];  // {first, left, right}: what was scheduled and not yet fed
    const nodes = [];
    let scheduled = 0;  // frames of the stream (looping) scheduled
    let fed = 0;
    const source = {
      kind: 'demo',
      schedule() {
        while ((scheduled / rate) + startTime < ctx.currentTime + kDemoAheadSeconds) {
          const inTrack = scheduled % total;
          const ptr = M._gx_demo_synth(inTrack, Math.min(chunkFrames, total - inTrack)) >> 1;
          const got = M._gx_demo_got();
          if (got <= 0) break;
          const buffer = ctx.createBuffer(2, got, rate);
          const left = buffer.getChannelData(0);
          const right = buffer.getChannelData(1);
          const heap = M.HEAP16;
          for (let i = 0; i < got; ++i) {
            left[i] = heap[ptr + 2 * i] / 32768;
            right[i] = heap[ptr + 2 * i + 1] / 32768;
          }
          const node = ctx.createBufferSource();
          node.buffer = buffer;
          node.connect(ctx.destination);
          node.start(startTime + scheduled / rate);
          node.onended = () => nodes.splice(nodes.indexOf(node), 1);
          nodes.push(node);
          pieces.push({first: scheduled, left, right});
          scheduled += got;
        }
      },
      feed() {
        this.schedule();
        let heard = Math.floor(heardSeconds(startTime) * rate);
        if (heard - fed > kMaxLagFrames) fed = heard - kMaxLagFrames;
        while (pieces.length > 0 && fed < heard) {
          const p = pieces[0];
          const end = p.first + p.left.length;
          if (fed < p.first) fed = p.first;
          const to = Math.min(end, heard);
          if (to > fed) feedFloat(p.left, p.right, fed - p.first, to - p.first);
          fed = Math.max(fed, to);
          if (fed >= end) pieces.shift(); else break;
        }
      },
      stop() {
        for (const n of nodes.slice()) { try { n.stop(); } catch (e) { /* not started */ } }
      },
    };
    host.source = source;
    host.starts.push('demo');
    source.schedule();
    $('src-demo').setAttribute('aria-pressed', 'true');
    say('Playing the demo track.');
  }

  // A source's samples as the audio thread sees them: the capture worklet
  // taps `input` into a ring buffer that each frame's analysis reads up to
  // the newest. The tap's own output is muted (pulled by the destination).
  function tapSource(ctx, kind, input, release) {
    const size = Math.ceil(kCaptureSeconds * ctx.sampleRate);
    const ring = {left: new Float32Array(size), right: new Float32Array(size), written: 0};
    const capture = new AudioWorkletNode(ctx, 'glimmerax-capture', {numberOfInputs: 1, numberOfOutputs: 1,
                                                                     outputChannelCount: [1]});
    const mute = ctx.createGain();
    mute.gain.value = 0;
    input.connect(capture);
    capture.connect(mute);
    mute.connect(ctx.destination);
    capture.port.onmessage = (e) => {
      const [l, r] = e.data;
      const at = ring.written % size;
      if (at + l.length <= size) {
        ring.left.set(l, at);
        ring.right.set(r, at);
      } else {
        for (let i = 0; i < l.length; ++i) {
          ring.left[(at + i) % size] = l[i];
          ring.right[(at + i) % size] = r[i];
        }
      }
      ring.written += l.length;
    };
    let fed = 0;
    const scratchL = new Float32Array(kFeedChunkFrames);
    const scratchR = new Float32Array(kFeedChunkFrames);
    return {
      kind,
      feed() {
        if (ring.written - fed > size) fed = ring.written - size;
        while (fed < ring.written) {
          const n = Math.min(kFeedChunkFrames, ring.written - fed);
          for (let i = 0; i < n; ++i) {
            scratchL[i] = ring.left[(fed + i) % size];
            scratchR[i] = ring.right[(fed + i) % size];
          }
          feedFloat(scratchL, scratchR, 0, n);
          fed += n;
        }
      },
      stop() {
        capture.port.onmessage = null;
        input.disconnect();
        capture.disconnect();
        mute.disconnect();
        release();
      },
      get fedFrames() { return fed; },
    };
  }

  let captureModule = null;  // the worklet's module, added once per context
  function loadCapture(ctx) {
    if (!captureModule) captureModule = ctx.audioWorklet.addModule(assetUrl('capture-worklet.js'));
    return captureModule;
  }

  // Why an <audio> element gave up on a file, in a line.
  function mediaFailure(name, error) {
    const detail = error && error.message ? ' (' + error.message + ')' : '';
    if (error && error.code === 4)
      return name + ': the browser cannot decode this file as sound: not a format it plays, or damaged' + detail + '.';
    if (error && error.code === 3)
      return name + ': the browser cannot decode this file as sound: it is damaged where playing reached' + detail + '.';
    if (error && error.code === 2) return name + ': the file could not be read' + detail + '.';
    return name + ': the file cannot be played' + detail + '.';
  }

  // A file streamed: an <audio> element plays it (decoding as it goes, so a
  // long file starts at once and is never held whole), heard through the
  // context and tapped for the analysis.
  function startFile(file) {
    const ctx = ensureAudio();
    if (!ctx) return;
    ctx.resume();
    if (file.size === 0) {
      fail(file.name + ': the file is empty.');
      return;
    }
    if (!ctx.audioWorklet) {
      fail('This browser cannot hand a file\u2019s sound to the page.');
      return;
    }
    const url = URL.createObjectURL(file);
    const element = new Audio();
    element.preload = 'auto';
    let settled = false;
    let source = null;
    const release = () => {
      element.onerror = element.onended = element.onplaying = element.oncanplay = null;
      element.pause();
      element.removeAttribute('src');
      element.load();
      URL.revokeObjectURL(url);
    };
    const before = statusLine.textContent;
    say('Decoding ' + file.name + '\u2026');
    element.onerror = () => {
      const line = mediaFailure(file.name, element.error);
      if (source && host.source === source) {
        stopSource();
      } else if (!source) {
        release();
        say(before);
      }
      fail(line);
    };
    element.onplaying = () => {
      if (settled) return;
      settled = true;
      if (host.source !== source) return;
      const d = element.duration;
      say('Playing ' + file.name + (Number.isFinite(d) ? ' (' + d.toFixed(1) + ' s).' : '.') +
          (ctx.state === 'running' ? '' : ' Click the page to let the browser play it.'));
    };
    element.onended = () => { if (host.source === source) say(file.name + ': ended.'); };
    // The file that plays goes on until this one can play.
    element.oncanplay = () => {
      element.oncanplay = null;
      loadCapture(ctx).then(() => switchTo(), (e) => {
        release();
        fail('The sound tap could not start (' + (e && e.message ? e.message : e) + ').');
      });
    };
    element.src = url;
    const switchTo = () => {
      if (element.error) return;
      clearFailure();
      stopSource();
      const input = ctx.createMediaElementSource(element);
      input.connect(ctx.destination);
      source = tapSource(ctx, 'file', input, release);
      host.source = source;
      host.starts.push('file');
      $('src-file-label').setAttribute('aria-pressed', 'true');
      element.play().catch((e) => {
        if (e && e.name === 'NotAllowedError' && host.source === source)
          say(file.name + ': click the page to let the browser play it.');
      });
    };
  }

  // The microphone, tapped as a file is.
  async function startMicrophone() {
    const ctx = ensureAudio();
    if (!ctx) return;
    ctx.resume();
    if (!navigator.mediaDevices || !navigator.mediaDevices.getUserMedia || !ctx.audioWorklet) {
      fail('This browser offers no microphone capture to the page.');
      return;
    }
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({audio: {echoCancellation: false, noiseSuppression: false,
                                                                  autoGainControl: false}});
    } catch (e) {
      fail('The microphone was refused or is missing (' + (e && e.name ? e.name : e) + '); the show goes on.');
      return;
    }
    try {
      await loadCapture(ctx);
    } catch (e) {
      for (const t of stream.getTracks()) t.stop();
      fail('The microphone capture could not start (' + (e && e.message ? e.message : e) + ').');
      return;
    }
    clearFailure();
    stopSource();
    const input = ctx.createMediaStreamSource(stream);
    host.source = tapSource(ctx, 'microphone', input, () => { for (const t of stream.getTracks()) t.stop(); });
    host.starts.push('microphone');
    $('src-mic').setAttribute('aria-pressed', 'true');
    say('Showing the microphone.');
  }

  // --- the show -------------------------------------------------------------------------

  function startShow() {
    const M = host.module;
    $('again').hidden = true;
    M._gx_set_beat_scale($('beat-fixed').checked ? 0 : 1);
    const status = M._gx_start(virtualClock ? 1 : 0);
    if (status !== 0) {
      host.running = false;
      fail(status < 0 ? 'The plug-in offers no module.' : 'The plug-in could not start (see its message).');
      showAgain();
      return false;
    }
    host.delayMs = M._gx_delay_ms();
    host.running = true;
    host.lastRender = -Infinity;
    window.requestAnimationFrame(frame);
    canvas.focus();
    return true;
  }

  function endShow() {
    if (!host.module) return;
    host.running = false;
    host.module._gx_quit();
    stopSource();
    showAgain();
    say('The show has ended.');
  }

  function showAgain() {
    $('again').hidden = false;
    $('again-button').focus();
  }

  $('again-button').addEventListener('click', () => {
    if (startShow() && !virtualClock && host.audio) startDemo();
  });

  function renderOnce() {
    const M = host.module;
    const drew = virtualClock ? M._gx_render_virtual() : M._gx_render();
    if (++host.renders === 1) window.glimmerax.firstFrameMs = performance.now();
    if (!drew) endShow();
    return drew;
  }

  // The drawing buffer: the canvas's shown size times devicePixelRatio, so
  // the picture is drawn at the pixels it is shown at. Only a frame rate
  // that stays low lowers it: over each 2 s, fewer than 40 Renders a second
  // take a fifth off its scale (down to a quarter), more than 55 give it
  // back (?cap=off keeps it at the full size). The virtual clock keeps
  // 640 x 480, the native player's frames.
  const capByFrameRate = params.get('cap') !== 'off';
  const buffer = {width: 640, height: 480, scale: 1, windowStart: -1, windowRenders: 0};
  function fitBuffer(now) {
    if (capByFrameRate) {
      if (buffer.windowStart < 0) buffer.windowStart = now;
      ++buffer.windowRenders;
      const span = now - buffer.windowStart;
      if (span >= 2000) {
        const rate = 1000 * buffer.windowRenders / span;
        if (rate < 40 && buffer.scale > 0.25) buffer.scale = Math.max(0.25, buffer.scale * 0.8);
        else if (rate > 55 && buffer.scale < 1) buffer.scale = Math.min(1, buffer.scale / 0.8);
        buffer.windowStart = now;
        buffer.windowRenders = 0;
      }
    }
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * dpr * buffer.scale));
    const h = Math.max(1, Math.round(canvas.clientHeight * dpr * buffer.scale));
    if (w === buffer.width && h === buffer.height) return;
    buffer.width = w;
    buffer.height = h;
    host.module._gx_set_buffer(w, h);
  }

  function frame(now) {
    if (!host.running) return;
    window.requestAnimationFrame(frame);
    if (virtualClock) {
      if (!host.virtualPaused) renderOnce();
      return;
    }
    // The module's delay is the least interval between two Render calls
    // (half a millisecond early still counts, for the display's jitter).
    if (now - host.lastRender < host.delayMs - 0.5) return;
    host.lastRender = now;
    if (host.source) host.source.feed();
    fitBuffer(now);
    renderOnce();
  }

  // --- keys, buttons, drops ---------------------------------------------------------------

  function toggleFullscreen() {
    const screen = $('screen');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (screen.requestFullscreen) {
      screen.requestFullscreen().catch((e) => fail('Full screen was refused (' + e.message + ').'));
    } else {
      fail('This browser offers no full screen to the page.');
    }
  }

  // The first click or key starts the demo's sound (browsers need a gesture),
  // and any later one lets a sound start that the browser held back. A press
  // on a source's button leaves the choice to that button. Before the module
  // is ready the gesture makes the sound's context and is remembered.
  const kSourceControls = '#src-demo, #src-file-label, #src-file, #src-mic';
  function firstGesture(e) {
    const onSource = e && e.target && e.target.closest && e.target.closest(kSourceControls);
    if (host.audio && host.audio.state === 'suspended') host.audio.resume();
    if (onSource || !host.pendingDemo) return;
    if (!host.module) {
      if (ensureAudio()) host.gestured = true;
      return;
    }
    host.pendingDemo = false;
    if (!host.source) startDemo();
  }

  // A source chosen now, or as soon as the module is ready.
  function choose(start) {
    host.pendingDemo = false;
    clearFailure();
    if (window.glimmerax.ready) start();
    else host.queued = start;
  }

  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey || e.metaKey || e.altKey) return;
    const target = e.target;
    if (target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA')) return;
    const vk = kPluginKeys.get(e.key);
    if (vk !== undefined) {
      e.preventDefault();
      if (vk === kVkEscape && !$('help').hidden) {
        $('help').hidden = true;
        return;
      }
      firstGesture(e);
      if (host.running && host.module) host.module._gx_key(vk);
      return;
    }
    if (e.key === 'f' || e.key === 'F') {
      e.preventDefault();
      firstGesture(e);
      toggleFullscreen();
      return;
    }
    firstGesture(e);
  });
  window.addEventListener('pointerdown', firstGesture);

  $('src-demo').addEventListener('click', () => choose(startDemo));
  $('src-file').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    if (file) choose(() => startFile(file));
    e.target.value = '';
  });
  $('src-mic').addEventListener('click', () => choose(startMicrophone));
  $('fullscreen').addEventListener('click', toggleFullscreen);
  // ?beat=fixed starts with the fixed scale; the box switches it at once.
  $('beat-fixed').checked = params.get('beat') === 'fixed';
  $('beat-fixed').addEventListener('change', (e) => {
    if (host.module) host.module._gx_set_beat_scale(e.target.checked ? 0 : 1);
  });
  $('help-button').addEventListener('click', () => { $('help').hidden = !$('help').hidden; });
  $('help-close').addEventListener('click', () => { $('help').hidden = true; canvas.focus(); });

  // Leaving the page ends the show as the player's Quit would (the settings are kept).
  window.addEventListener('pagehide', () => {
    if (host.running && host.module) {
      host.running = false;
      host.module._gx_quit();
    }
  });

  document.addEventListener('dragover', (e) => { e.preventDefault(); });
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    const file = e.dataTransfer && e.dataTransfer.files && e.dataTransfer.files[0];
    if (file) choose(() => startFile(file));
  });

  // --- start -------------------------------------------------------------------------------

  // For the tests and the curious: the show's state and, in the virtual-clock
  // mode, stepping it by hand.
  window.glimmerax = {
    virtualClock,
    get running() { return host.running; },
    get renders() { return host.renders; },
    get source() { return host.source ? host.source.kind : 'none'; },
    get starts() { return host.starts.slice(); },
    timings,
    get buffer() { return {width: canvas.width, height: canvas.height, scale: buffer.scale}; },
    get fedFrames() { return host.source && 'fedFrames' in host.source ? host.source.fedFrames : 0; },
    spectrumSum() { return host.module ? host.module._gx_spectrum_sum() : 0; },
    wasmHeapBytes() { return host.module ? host.module.HEAPU8.length : 0; },
    // Virtual clock: stops the frame loop's Renders and makes Renders now
    // until `total` have been made since the start; false when it stopped.
    renderUntil(total) {
      if (!virtualClock || !host.running) return false;
      host.virtualPaused = true;
      while (host.running && host.module._gx_virtual_renders() < total) renderOnce();
      return host.running;
    },
    virtualRenders() { return host.module ? host.module._gx_virtual_renders() : 0; },
    // The plug-in's glBegin/glEnd blocks so far: drawn, their vertices, and
    // the uploads of vertex data they needed.
    draws() {
      const M = host.module;
      if (!M) return null;
      return {draws: M._gx_draw_counter(0), vertices: M._gx_draw_counter(1), uploads: M._gx_draw_counter(2),
              uploadedBytes: M._gx_draw_counter(3)};
    },
    // The picture after the last Render: 640 x 480 RGBA, rows top-down, as base64.
    readFrame() {
      const M = host.module;
      const ptr = M && M._gx_read_frame();
      if (!ptr) return null;
      const w = 640, h = 480, row = w * 4;
      const out = new Uint8Array(w * h * 4);
      for (let y = 0; y < h; ++y) out.set(M.HEAPU8.subarray(ptr + (h - 1 - y) * row, ptr + (h - y) * row), y * row);
      let s = '';
      for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
      return btoa(s);
    },
  };

  const kPackRoot = '/Glimmerax/gfx';
  const kEmulationNotice = /^WARNING: using emscripten GL (emulation|immediate mode emulation)/;

  // What the module still waits for, as a bar and a share in the status line.
  let mostDependencies = 0;
  function showProgress(left) {
    mostDependencies = Math.max(mostDependencies, left);
    const bar = $('progress');
    const done = mostDependencies > 0 ? (mostDependencies - left) / mostDependencies : 1;
    bar.value = done;
    bar.hidden = left === 0;
    if (left > 0 && !window.glimmerax.ready) statusLine.textContent = 'Loading\u2026 ' + Math.round(100 * done) + ' %';
  }

  const probe = document.createElement('canvas');
  if (!(probe.getContext('webgl') || probe.getContext('experimental-webgl'))) {
    fail('This browser cannot draw with WebGL, so the show cannot run here.');
    say('No WebGL.');
    return;
  }

  // The pack into the module's file system before Init, as a run dependency.
  function installPack(M) {
    M.addRunDependency('gfx pack');
    pack.then((files) => {
      for (const [path, bytes] of files) {
        const full = kPackRoot + '/' + path;
        M.FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
        M.FS.writeFile(full, bytes);
      }
      M.removeRunDependency('gfx pack');
    }, (e) => {
      $('progress').hidden = true;
      fail('The show\u2019s pictures and models could not be made (' + e.message + ').');
    });
  }

  window.GlimmeraxModule({
    canvas,
    locateFile: assetUrl,
    preRun: [installPack],
    // The page passes the plug-in's keys itself and leaves the others to the
    // browser; SDL would hold back every key of the page.
    doNotCaptureKeyboard: true,
    print: (text) => console.log(text),
    // Emscripten's fixed notices that its GL emulation is in use are no news.
    printErr: (text) => { if (!kEmulationNotice.test(text)) console.warn(text); },
    // The run dependencies (the module, the pack) as the progress line.
    monitorRunDependencies: showProgress,
    setStatus: () => {},
    glimmeraxMessageBox: showBox,
    glimmeraxShowCanvas: () => { canvas.hidden = false; },
  }).then((M) => {
    timings.moduleMs = performance.now();
    host.module = M;
    // A hook for tests, run once before the first Init (e.g. to take a file
    // out of the preloaded pack).
    if (typeof window.glimmeraxBeforeStart === 'function') window.glimmeraxBeforeStart(M);
    if (!startShow()) return;
    for (const id of ['src-demo', 'src-file', 'src-mic']) $(id).disabled = false;
    $('src-file-label').classList.remove('disabled');
    window.glimmerax.ready = true;
    const queued = host.queued;
    host.queued = null;
    if (virtualClock) {
      say('Virtual clock: one Render per frame, 1/60 s each, on the demo track.');
    } else if (queued) {
      queued();
    } else if (host.gestured && host.pendingDemo) {
      host.pendingDemo = false;
      startDemo();
    } else {
      say('Click or press a key to start the demo track\u2019s sound, or pick a source above.');
    }
  }, (e) => {
    $('progress').hidden = true;
    fail('The show could not be loaded (' + (e && e.message ? e.message : e) + ').');
  });
})();
