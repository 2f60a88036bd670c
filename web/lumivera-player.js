// <lumivera-player src="demo.dmo" music="demo.mp3">: a Lumivera demo in a page. One script, one
// element; lumivera.js and lumivera.wasm are looked for beside this script. Each element runs its
// own player, draws only while it is on screen and its tab is shown, and starts on a click, as
// browsers allow sound only after one.
//
// Attributes: src (the document), music (its MP3; none: silent), time (seconds: show that time,
// paused, without waiting for a click; for pages that compare frames).
(() => {
  const base = new URL('.', document.currentScript.src);
  let factory = null;
  // lumivera.js once for the page; every element makes its own instance of the module.
  function loadFactory() {
    factory ??= new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = new URL('lumivera.js', base).href;
      script.onload = () => resolve(window.createLumivera);
      script.onerror = () => reject(new Error('cannot load ' + script.src));
      document.head.appendChild(script);
    });
    return factory;
  }

  // The desktop player's keys, with the virtual-key codes the player answers.
  const kKeys = {' ': 0x20, PageUp: 0x21, PageDown: 0x22, Home: 0x24, ArrowLeft: 0x25, ArrowRight: 0x27, '.': 0xbe};
  const kOverlayRefreshMs = 250;

  // The sample rate in the first MPEG audio frame's header, so that the soundtrack is decoded at
  // its own rate (the spectrum then sees the samples a desktop sees). 0 when none is found.
  function mp3SampleRate(bytes) {
    let at = 0;
    if (bytes[0] === 0x49 && bytes[1] === 0x44 && bytes[2] === 0x33 && bytes.length > 10)  // ID3v2
      at = 10 + ((bytes[6] & 0x7f) << 21 | (bytes[7] & 0x7f) << 14 | (bytes[8] & 0x7f) << 7 | (bytes[9] & 0x7f));
    for (; at + 3 < bytes.length; ++at) {
      if (bytes[at] !== 0xff || (bytes[at + 1] & 0xe0) !== 0xe0) continue;
      const version = (bytes[at + 1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
      const index = (bytes[at + 2] >> 2) & 3;
      if (version === 1 || index === 3) continue;
      const rate = [44100, 48000, 32000][index];
      return version === 3 ? rate : version === 2 ? rate / 2 : rate / 4;
    }
    return 0;
  }

  function fileName(url) {
    const path = new URL(url, document.baseURI).pathname;
    return decodeURIComponent(path.slice(path.lastIndexOf('/') + 1)) || 'demo.dmo';
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${fileName(url)}: ${response.status} ${response.statusText}`);
    return new Uint8Array(await response.arrayBuffer());
  }

  class LumiveraPlayer extends HTMLElement {
    constructor() {
      super();
      const root = this.attachShadow({mode: 'open'});
      root.innerHTML = `<style>
        :host { display: block; position: relative; background: #000; width: 640px; height: 384px;
                overflow: hidden; outline: none; }
        canvas { position: absolute; inset: 0; width: 100%; height: 100%; }
        .overlay { position: absolute; left: 8px; top: 8px; margin: 0; padding: 4px 6px; color: #fff;
                   background: rgba(0,0,0,.6); font: 14px/1.3 monospace; white-space: pre; }
        .start, .error { position: absolute; inset: 0; display: flex; align-items: center;
                         justify-content: center; color: #fff; font: 16px sans-serif; text-align: center;
                         padding: 1em; }
        .start { cursor: pointer; background: rgba(0,0,0,.35); }
        .error { color: #f88; background: #000; }
        [hidden], :host([hidden]) { display: none; }
      </style>
      <canvas></canvas><pre class="overlay" hidden></pre>
      <div class="start" part="start">▶ Click to play</div><div class="error" part="error" hidden></div>`;
      this.canvas = root.querySelector('canvas');
      this.overlay = root.querySelector('.overlay');
      this.startCover = root.querySelector('.start');
      this.errorLine = root.querySelector('.error');
      this.visible = true;
      this.lastError = '';
      this.module = null;
      this.handle = 0;
      this.ended = false;
      // For pages that measure: frames drawn, when the files were in and when the first frame was drawn.
      this.framesDrawn = 0;
      this.timings = {};
      // The click itself makes the audio context: sound is allowed from here on.
      this.startCover.addEventListener('click', () => {
        this.audio ??= new AudioContext();
        this.start();
      });
      this.addEventListener('keydown', (event) => this.onKey(event));
    }

    connectedCallback() {
      if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
      this.intersection = new IntersectionObserver((entries) => {
        for (const entry of entries) this.visible = entry.isIntersecting;
      });
      this.intersection.observe(this);
      this.resizing = new ResizeObserver(() => this.fitCanvas());
      this.resizing.observe(this);
      if (this.hasAttribute('time') && this.getAttribute('src')) this.start();
    }

    disconnectedCallback() {
      this.intersection?.disconnect();
      this.resizing?.disconnect();
      this.stop();
    }

    // Plays the files given (bytes and names), as a drop or a file picker hands them over.
    async playFiles(documentBytes, documentName, musicBytes, musicName) {
      this.stop();
      this.startCover.hidden = true;
      this.errorLine.hidden = true;
      this.framesDrawn = 0;
      this.timings = {filesIn: performance.now()};
      try {
        this.audio ??= new AudioContext();
        const Lumivera = await loadFactory();
        const module = await Lumivera({
          canvas: this.canvas,
          locateFile: (path) => new URL(path, base).href,
          print: (line) => console.log(line),
          printErr: (line) => { console.warn(line); this.lastError = line; },
        });
        module.FS.writeFile(documentName, documentBytes);
        let frozen = -1;
        if (this.hasAttribute('time')) frozen = Math.max(0, parseFloat(this.getAttribute('time')) || 0);
        if (musicBytes) {
          const rate = mp3SampleRate(musicBytes) || this.audio.sampleRate;
          const decoder = new OfflineAudioContext(2, 1, rate);
          try {
            const buffer = await decoder.decodeAudioData(musicBytes.slice().buffer);
            module.lumiveraSoundtrack = {context: this.audio, buffer};
          } catch (problem) {
            console.warn(`${musicName}: the browser cannot decode it; playing silently`);
            musicName = '';
          }
        }
        this.module = module;
        this.fitCanvas();
        this.handle = module._lumivera_create();
        this.lastError = '';
        const opened = module.ccall('lumivera_open', 'number', ['number', 'string', 'string', 'number'],
                                    [this.handle, documentName, musicBytes ? musicName : '', frozen]);
        if (!opened) throw new Error(this.lastError || `cannot play ${documentName}`);
        this.ended = false;
        this.dispatchEvent(new Event('playing'));
        this.focus({preventScroll: true});
        this.loop();
      } catch (problem) {
        this.showError(problem.message || String(problem));
      }
    }

    // Fetches the element's src and music and plays them.
    async start() {
      const src = this.getAttribute('src');
      if (!src) return;
      this.startCover.hidden = true;
      try {
        const music = this.getAttribute('music');
        const [documentBytes, musicBytes] = await Promise.all([fetchBytes(src), music ? fetchBytes(music) : null]);
        await this.playFiles(documentBytes, fileName(src), musicBytes, music ? fileName(music) : '');
      } catch (problem) {
        this.showError(problem.message || String(problem));
      }
    }

    stop() {
      if (this.frameRequest) cancelAnimationFrame(this.frameRequest);
      this.frameRequest = 0;
      if (!this.module) return;
      if (this.handle) this.module._lumivera_destroy(this.handle);
      this.module = null;
      this.handle = 0;
      // The next document gets a canvas of its own: a canvas keeps its WebGL context, and with it
      // everything the last player left there.
      const fresh = document.createElement('canvas');
      this.canvas.replaceWith(fresh);
      this.canvas = fresh;
    }

    showError(line) {
      this.errorLine.textContent = line;
      this.errorLine.hidden = false;
      this.dispatchEvent(new CustomEvent('error-line', {detail: line}));
    }

    fitCanvas() {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(this.clientWidth * ratio));
      const height = Math.max(1, Math.round(this.clientHeight * ratio));
      if (this.canvas.width === width && this.canvas.height === height) return;
      this.canvas.width = width;
      this.canvas.height = height;
      if (this.module && this.handle) this.module._lumivera_resize(this.handle, width, height);
    }

    // Draws a frame when the element is seen; the browser calls back at the display's rate.
    loop() {
      this.frameRequest = requestAnimationFrame(() => this.loop());
      if (!this.visible || document.hidden || this.ended) return;
      this.drawFrame();
    }

    drawFrame() {
      if (!this.module || this.ended) return false;
      if (!this.module._lumivera_frame(this.handle)) {
        this.ended = true;
        this.dispatchEvent(new Event('ended'));
        return false;
      }
      if (this.framesDrawn++ === 0) this.timings.firstFrame = performance.now();
      const now = performance.now();
      if (!this.overlay.hidden && !(now - this.overlayShown < kOverlayRefreshMs)) {
        this.overlay.textContent = this.module.UTF8ToString(this.module._lumivera_overlay_text(this.handle));
        this.overlayShown = now;
      }
      return true;
    }

    // The demo time of the next frame, in seconds.
    get demoTime() {
      return this.module ? this.module._lumivera_time(this.handle) : 0;
    }

    // Draws a frame now and reads it back, as a PNG data URL.
    capture() {
      this.drawFrame();
      return this.canvas.toDataURL('image/png');
    }

    onKey(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key === 'f') {
        if (document.fullscreenElement) document.exitFullscreen();
        else this.requestFullscreen();
      } else if (event.key === 'o') {
        this.overlay.hidden = !this.overlay.hidden;
        this.overlayShown = undefined;
      } else if (event.key in kKeys) {
        if (this.module) this.module._lumivera_key(this.handle, kKeys[event.key]);
      } else {
        return;
      }
      event.preventDefault();
    }
  }

  customElements.define('lumivera-player', LumiveraPlayer);
})();
