// <lumivera-player src="demo.dmo" music="demo.mp3">: a Lumivera demo in a page, with the names of a
// <video> element. lumivera.js and lumivera.wasm are looked for beside this script; it works as a
// classic script and as <script type="module">, and a second include does nothing.
//
// Attributes: src, music (its MP3; none: silent), autoplay, loop, muted, controls, poster (an image
// shown until play starts), preload ("auto", the default: the first frame is fetched and shown on
// connect; "none": nothing until play), time (seconds: a still of that time, silent), aria-label.
// Properties: src, music, currentTime (setting it seeks), duration (NaN before load), paused,
// ended, muted, loop, autoplay, controls, poster, preload, error (null or {message}).
// Methods: play() (a Promise), pause(), load().
// Events: loadedmetadata, loadeddata (the first frame is shown), play, pause, playing, timeupdate,
// seeking, seeked, ended, error (detail.message: the line `lumivera play` would say).
//
// The page holds one runtime: the WebAssembly module is compiled and instantiated once, and that
// instance plays every element, each in its own canvas; one AudioContext is made
// when an element with music loads (held silent until a click), and each MP3 is decoded once. An element pauses entirely
// (pictures, time, sound) while it is off screen or its tab is hidden, and draws only when its
// picture changes.
(() => {
  if (customElements.get('lumivera-player')) return;

  // Where this script is: a classic script names itself; a module does not, and its URL is read
  // from the stack of the code running now (import.meta is a syntax error in a classic script;
  // the package's module entry, index.js, names the files with import.meta.url instead).
  function scriptBase() {
    if (document.currentScript && document.currentScript.src) return new URL('.', document.currentScript.src);
    const line = /(?:https?|file):\/\/[^\s()'"]+?\.m?js/.exec(new Error().stack || '');
    return new URL('.', line ? line[0] : document.baseURI);
  }

  const runtime = {
    base: scriptBase(),
    files: {},  // lumivera.js and lumivera.wasm where they are not beside the script
    factory: null,
    compiled: null,
    audio: null,
    decoded: new Map(),
    sounding: new Set(),  // elements whose sound plays now
    instance: null,       // the one instance of the module
    playerCount: 0,
    live: new Set(),      // elements holding a player, and with it a WebGL context
    waiting: new Set(),   // elements that let theirs go, to open again when seen
    stats: {modulesCompiled: 0, instances: 0, audioContexts: 0, musicDecoded: 0, contextsLost: 0, playersOpened: 0,
            playersClosed: 0},
  };

  // Browsers keep 16 WebGL contexts a page and take the oldest away past that: the page's players
  // hold at most this many, and those off screen longest give theirs up first.
  const kContextBudget = 12;

  // Parks unseen players until `element` can have a context; false when every holder is seen.
  function makeRoom(element) {
    while (runtime.live.size >= kContextBudget && !runtime.live.has(element)) {
      let oldest = null;
      for (const other of runtime.live)
        if (other.module && !other.isSeen() && (!oldest || (other.lastSeen || 0) < (oldest.lastSeen || 0)))
          oldest = other;
      if (!oldest) return false;
      oldest.park();
    }
    runtime.live.add(element);
    return true;
  }

  // A context was let go: a seen player that waits for one takes it.
  function wakeWaiting() {
    for (const element of runtime.waiting) {
      if (runtime.live.size >= kContextBudget) return;
      if (element.isSeen()) element.unpark();
    }
  }

  function fileURL(name) {
    return String(runtime.files[name] || new URL(name, runtime.base));
  }

  // lumivera.js once for the page. A failure is forgotten, so that a later element tries again.
  function loadFactory() {
    if (!runtime.factory) {
      runtime.factory = new Promise((resolve, reject) => {
        if (window.createLumivera) return resolve(window.createLumivera);
        const script = document.createElement('script');
        script.src = fileURL('lumivera.js');
        script.onload = () => window.createLumivera ? resolve(window.createLumivera)
                                                    : reject(new Error(`${script.src} defines no player`));
        script.onerror = () => {
          script.remove();
          reject(new Error(`cannot load ${script.src}`));
        };
        document.head.appendChild(script);
      });
      runtime.factory.catch(() => { runtime.factory = null; });
    }
    return runtime.factory;
  }

  // lumivera.wasm compiled once for the page.
  function compiledModule() {
    if (!runtime.compiled) {
      runtime.compiled = (async () => {
        const url = fileURL('lumivera.wasm');
        const response = await fetch(url);
        if (!response.ok) throw new Error(`cannot load ${url}: ${response.status} ${response.statusText}`);
        const bytes = await response.arrayBuffer();
        ++runtime.stats.modulesCompiled;
        return WebAssembly.compile(bytes);
      })();
      runtime.compiled.catch(() => { runtime.compiled = null; });
    }
    return runtime.compiled;
  }

  // The page's one instance of the module, which plays every player of the page. A failure, or
  // an instance that aborted, is forgotten, so that a later element makes a new one.
  function pageInstance() {
    if (!runtime.instance) {
      runtime.instance = (async () => {
        const [factory, compiled] = await Promise.all([loadFactory(), compiledModule()]);
        ++runtime.stats.instances;
        let failed = null;
        const instantiated = new Promise((resolve, reject) => { failed = reject; });
        const module = await Promise.race([instantiated, factory({
          print: (line) => console.log(line),
          // Said by the player the page called for.
          printErr: (line) => {
            console.warn(line);
            const current = module && module.lumiveraCurrent;
            if (current && current.element) current.element.lastError = line;
          },
          instantiateWasm(imports, receive) {
            WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled), failed);
            return {};
          },
        })]);
        return module;
      })();
      runtime.instance.catch(() => { runtime.instance = null; });
    }
    return runtime.instance;
  }

  function forgetInstance(module) {
    runtime.instance?.then((shared) => {
      if (shared === module) runtime.instance = null;
    }, () => {});
  }

  // One player's view of the page's instance: each call makes the player's canvas, soundtrack
  // and folder the ones the module sees (the module's EGL makes the canvas's context current).
  function playerModule(module, element, canvas) {
    const id = ++runtime.playerCount;
    const folder = `/player${id}`;
    module.FS.mkdir(folder);
    const binding = {element, canvas, soundtrack: null, folder};
    const enter = () => {
      module.lumiveraCurrent = binding;
      if (module.FS.cwd() !== folder) module.FS.chdir(folder);
    };
    const player = {
      instance: module,
      binding,
      FS: module.FS,
      UTF8ToString: module.UTF8ToString,
      ccall: (...args) => {
        enter();
        return module.ccall(...args);
      },
      // Destroys the player and lets its files go.
      close(handle) {
        try {
          if (handle) player._lumivera_destroy(handle);
        } finally {
          try {
            for (const name of module.FS.readdir(folder)) if (name !== '.' && name !== '..') module.FS.unlink(`${folder}/${name}`);
            if (module.FS.cwd() === folder) module.FS.chdir('/');
            module.FS.rmdir(folder);
          } catch (problem) {
            // An instance that aborted keeps its files with it.
          }
        }
      },
    };
    for (const name of Object.keys(module)) {
      if (!name.startsWith('_lumivera_')) continue;
      player[name] = (...args) => {
        enter();
        return module[name](...args);
      };
    }
    Object.defineProperty(player, 'lumiveraSoundtrack', {
      get: () => binding.soundtrack,
      set: (track) => { binding.soundtrack = track; },
    });
    enter();
    return player;
  }

  // The page's one AudioContext, made when an element with music loads or plays; it sounds only
  // after a click allows it.
  function audioContext() {
    if (!runtime.audio) {
      runtime.audio = new AudioContext();
      ++runtime.stats.audioContexts;
      if (!runtime.sounding.size) runtime.audio.suspend();
    }
    return runtime.audio;
  }

  // The sound stops with the last element that plays it.
  function sounding(element, on) {
    if (on) runtime.sounding.add(element);
    else runtime.sounding.delete(element);
    if (!runtime.audio) return;
    if (runtime.sounding.size && runtime.audio.state === 'suspended') runtime.audio.resume();
    if (!runtime.sounding.size && runtime.audio.state === 'running') runtime.audio.suspend();
  }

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
    let response;
    try {
      response = await fetch(url);
    } catch (problem) {
      throw new Error(`${fileName(url)}: cannot fetch it`);
    }
    if (!response.ok) throw new Error(`${fileName(url)}: ${response.status} ${response.statusText}`.trim());
    return new Uint8Array(await response.arrayBuffer());
  }

  // Decoded off the main thread by the browser, at the file's own rate.
  async function decodeMusic(bytes, name) {
    const decoder = new OfflineAudioContext(2, 1, mp3SampleRate(bytes) || 44100);
    try {
      const buffer = await decoder.decodeAudioData(bytes.slice().buffer);
      ++runtime.stats.musicDecoded;
      return buffer;
    } catch (problem) {
      throw new Error(`${name}: the browser cannot decode it`);
    }
  }

  // Each MP3 URL is fetched and decoded once for the page.
  function musicFrom(url) {
    const key = String(new URL(url, document.baseURI));
    let decoding = runtime.decoded.get(key);
    if (!decoding) {
      decoding = fetchBytes(url).then((bytes) => decodeMusic(bytes, fileName(url)));
      decoding.catch(() => runtime.decoded.delete(key));
      runtime.decoded.set(key, decoding);
    }
    return decoding;
  }

  // What the player's EGL asks WebGL for: 8-bit colour without alpha, a depth buffer.
  const kContextAttributes = {alpha: false, depth: true, stencil: false, antialias: false};

  // A task of its own soon, without the clamping of nested timers.
  const kSliceMs = 20;
  const taskChannel = new MessageChannel();
  const taskQueue = [];
  taskChannel.port1.onmessage = () => taskQueue.shift()();
  function nextTask() {
    return new Promise((resolve) => {
      taskQueue.push(resolve);
      taskChannel.port2.postMessage(0);
    });
  }

  function abortError() {
    return new DOMException('the load or play was interrupted', 'AbortError');
  }

  function formatTime(seconds) {
    if (!Number.isFinite(seconds)) return '0:00';
    const whole = Math.max(0, Math.floor(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  // The desktop player's keys, with the virtual-key codes the player answers.
  const kKeys = {PageUp: 0x21, PageDown: 0x22, Home: 0x24, ArrowLeft: 0x25, ArrowRight: 0x27, '.': 0xbe};
  const kOverlayRefreshMs = 250;
  const kTimeUpdateMs = 250;
  const reducedMotion = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;

  const kStyle = `
    :host { display: block; position: relative; background: #000; width: 640px; height: 384px;
            overflow: hidden; outline: none; contain: content; }
    :host(:focus-visible) { outline: 3px solid #5af; outline-offset: 2px; }
    canvas, .poster { position: absolute; inset: 0; width: 100%; height: 100%; }
    .poster { object-fit: contain; background: #000; }
    .overlay { position: absolute; left: 8px; top: 8px; margin: 0; padding: 4px 6px; color: #fff;
               background: rgba(0,0,0,.6); font: 14px/1.3 monospace; white-space: pre; }
    .start { position: absolute; left: 50%; top: 50%; transform: translate(-50%, -50%); cursor: pointer;
             color: #fff; background: rgba(0,0,0,.55); border: 2px solid #fff; border-radius: 2em;
             font: 16px sans-serif; padding: .6em 1.2em; }
    .start:focus-visible, .bar button:focus-visible, .bar input:focus-visible { outline: 3px solid #5af; }
    .error { position: absolute; inset: 0; display: flex; align-items: center; justify-content: center;
             color: #f88; background: #000; font: 16px sans-serif; text-align: center; padding: 1em; }
    .notice { position: absolute; left: 0; right: 0; top: 0; margin: 0; padding: 4px 8px; color: #fd8;
              background: rgba(0,0,0,.7); font: 13px sans-serif; }
    .bar { position: absolute; left: 0; right: 0; bottom: 0; display: flex; gap: 6px; align-items: center;
           padding: 4px 6px; background: rgba(0,0,0,.6); color: #fff; font: 13px sans-serif; }
    .bar button { background: none; color: #fff; border: 1px solid #888; border-radius: 3px; min-width: 2.2em;
                  cursor: pointer; }
    .track { position: relative; flex: 1; display: flex; align-items: center; }
    .track input { width: 100%; margin: 0; }
    .marker { position: absolute; top: -2px; width: 2px; height: 6px; background: #fd8; pointer-events: none; }
    [hidden], :host([hidden]) { display: none; }`;

  class LumiveraPlayer extends HTMLElement {
    static get observedAttributes() {
      return ['src', 'music', 'loop', 'muted', 'controls', 'poster', 'time', 'aria-label'];
    }

    // Where lumivera.js and lumivera.wasm are, when not beside this script (the module entry).
    static locate(files) {
      Object.assign(runtime.files, files);
    }

    // What the page's runtime made: modules compiled, instances, AudioContexts, MP3s decoded.
    static get stats() {
      return {...runtime.stats, players: runtime.live.size};
    }

    // The page's AudioContext's state; "none" before one is made.
    static audioState() {
      return runtime.audio ? runtime.audio.state : 'none';
    }

    constructor() {
      super();
      const root = this.attachShadow({mode: 'open'});
      root.innerHTML = `<style>${kStyle}</style>
        <canvas></canvas><img class="poster" part="poster" alt="" hidden>
        <pre class="overlay" hidden></pre>
        <button class="start" part="start" type="button">▶ Play</button>
        <p class="notice" part="notice" role="status" hidden></p>
        <div class="error" part="error" role="alert" hidden></div>
        <div class="bar" part="controls" hidden>
          <button class="toggle" type="button" aria-label="Play">▶</button>
          <span class="track"><input class="scrub" type="range" min="0" max="0" step="0.1" value="0"
                aria-label="Time"></span>
          <span class="clock">0:00 / 0:00</span>
          <button class="mute" type="button" aria-label="Mute" aria-pressed="false">🔊</button>
          <button class="full" type="button" aria-label="Full screen">⛶</button>
        </div>`;
      this.canvas = root.querySelector('canvas');
      this.watchContext(this.canvas);
      this.posterImage = root.querySelector('.poster');
      this.overlay = root.querySelector('.overlay');
      this.startCover = root.querySelector('.start');
      this.noticeLine = root.querySelector('.notice');
      this.errorLine = root.querySelector('.error');
      this.bar = root.querySelector('.bar');
      this.module = null;
      this.handle = 0;
      this.lastError = '';
      this.generation = 0;
      this.loading = null;
      this.wantPlaying = false;
      this.sounding = false;
      this.running = false;
      this.isEnded = false;
      this.firstFrameShown = false;
      this.dirty = false;
      this.frameRequest = 0;
      this.visible = false;
      this.playWaiters = [];
      this.pendingSeek = null;
      this.seekPending = false;
      this.lastTimeUpdate = 0;
      this.labelIsOurs = false;
      this.currentError = null;
      this.parked = null;
      this.source = null;
      this.quiet = false;
      this.lastSeen = 0;
      this.durationSeconds = NaN;
      // For pages that measure: frames drawn, and when things happened (performance.now()).
      this.framesDrawn = 0;
      this.timings = {};
      this.startCover.addEventListener('click', (event) => {
        event.stopPropagation();
        this.play().catch(() => {});
      });
      this.addEventListener('keydown', (event) => this.onKey(event));
      this.wireControls(root);
      this.onVisibility = () => this.visibilityChanged();
    }

    // ---- attributes and properties ----

    get src() { return this.getAttribute('src') || ''; }
    set src(value) { this.setAttribute('src', value); }
    get music() { return this.getAttribute('music') || ''; }
    set music(value) { if (value) this.setAttribute('music', value); else this.removeAttribute('music'); }
    get poster() { return this.getAttribute('poster') || ''; }
    set poster(value) { this.setAttribute('poster', value); }
    get preload() { return this.getAttribute('preload') === 'none' ? 'none' : 'auto'; }
    set preload(value) { this.setAttribute('preload', value); }
    get autoplay() { return this.hasAttribute('autoplay'); }
    set autoplay(on) { this.toggleAttribute('autoplay', !!on); }
    get loop() { return this.hasAttribute('loop'); }
    set loop(on) { this.toggleAttribute('loop', !!on); }
    get muted() { return this.hasAttribute('muted'); }
    set muted(on) { this.toggleAttribute('muted', !!on); }
    get controls() { return this.hasAttribute('controls'); }
    set controls(on) { this.toggleAttribute('controls', !!on); }
    get paused() { return !this.wantPlaying; }
    get ended() { return this.isEnded; }
    get error() { return this.currentError; }
    get duration() { return this.durationSeconds; }
    get isStill() { return this.hasAttribute('time'); }

    get currentTime() {
      if (this.parked) return this.parked.time;
      if (this.seekPending && this.pendingSeek !== null) return this.pendingSeek;
      if (this.module) return this.module._lumivera_time(this.handle);
      return this.pendingSeek ?? 0;
    }

    set currentTime(seconds) {
      seconds = Math.max(0, Number(seconds) || 0);
      this.pendingSeek = seconds;
      if (this.parked) this.parked.time = seconds;
      this.dispatchEvent(new Event('seeking'));
      if (!this.module) return;  // the load starts there
      this.module._lumivera_seek(this.handle, seconds);
      this.isEnded = false;
      this.seekPending = true;
      this.dirty = true;
      this.requestDraw();
    }

    // The demo time of the next frame, in seconds (as currentTime).
    get demoTime() {
      return this.module ? this.module._lumivera_time(this.handle) : 0;
    }

    attributeChangedCallback(name, before, after) {
      if (before === after) return;
      switch (name) {
      case 'src':
      case 'music':
      case 'time':
        this.updateLabel();
        // A connected element loads what it now names; one that was never started waits.
        if (this.isConnected && (this.module || this.loading || this.preload === 'auto' || this.wantPlaying))
          this.load();
        break;
      case 'loop':
        if (this.module) this.module._lumivera_set_loop(this.handle, this.loop ? 1 : 0);
        break;
      case 'muted':
        this.applyVolume();
        this.updateControls();
        break;
      case 'controls':
        this.bar.hidden = !this.controls;
        break;
      case 'poster':
        this.posterImage.src = after || '';
        this.showCovers();
        break;
      case 'aria-label':
        if (!this.settingLabel) this.labelIsOurs = false;
        this.updateLabel();
        break;
      }
    }

    // ---- lifecycle ----

    connectedCallback() {
      if (!this.hasAttribute('tabindex')) this.tabIndex = 0;
      if (!this.hasAttribute('role')) this.setAttribute('role', 'img');
      this.updateLabel();
      this.bar.hidden = !this.controls;
      if (!this.intersection) {
        this.intersection = new IntersectionObserver((entries) => {
          for (const entry of entries) this.visible = entry.isIntersecting;
          this.visibilityChanged();
        });
        this.intersection.observe(this);
        this.resizing = new ResizeObserver(() => this.fitCanvas());
        this.resizing.observe(this);
        document.addEventListener('visibilitychange', this.onVisibility);
      }
      // Moved within the page (removed and inserted in one task): it goes on where it was.
      if (this.module || this.loading || this.parked) {
        this.requestDraw();
        return;
      }
      this.showCovers();
      if (this.getAttribute('src') && (this.preload === 'auto' || this.isStill || this.wantPlaying)) this.load();
    }

    disconnectedCallback() {
      // Removed for good only if it is not back by the end of this task.
      queueMicrotask(() => {
        if (this.isConnected) return;
        this.intersection?.disconnect();
        this.resizing?.disconnect();
        this.intersection = this.resizing = null;
        document.removeEventListener('visibilitychange', this.onVisibility);
        this.visible = false;
        this.wantPlaying = false;
        this.teardown();
        this.parked = null;
        runtime.waiting.delete(this);
      });
    }

    // Fetches and shows the first frame of src (and music), held until play.
    load() {
      this.teardown();
      this.parked = null;
      runtime.waiting.delete(this);
      const src = this.getAttribute('src');
      if (!src) return Promise.resolve(false);
      this.source = {src, music: this.getAttribute('music')};
      this.timings = {loadStarted: performance.now()};
      return this.startLoad(false);
    }

    // Plays the files given (bytes and names), as a drop or a file picker hands them over. The
    // drop is the click that allows sound.
    playFiles(documentBytes, documentName, musicBytes, musicName) {
      this.teardown();
      this.parked = null;
      runtime.waiting.delete(this);
      this.wantPlaying = true;
      if (musicBytes) audioContext();
      this.source = {documentBytes, documentName, musicBytes, musicName};
      this.timings = {filesIn: performance.now(), playCalled: performance.now()};
      return this.waitForPlaying(this.startLoad(false));
    }

    // The document's bytes and name, and its decoded soundtrack (null: silent) and name.
    async fetchSource(source) {
      if (source.src) {
        const [documentBytes, soundtrack] = await Promise.all([
          fetchBytes(source.src),
          source.music ? musicFrom(source.music).catch((problem) => this.soundProblem(problem)) : null,
        ]);
        return [documentBytes, fileName(source.src), soundtrack, soundtrack ? fileName(source.music) : ''];
      }
      source.decoded ??= source.musicBytes
        ? decodeMusic(source.musicBytes, source.musicName).catch((problem) => this.soundProblem(problem))
        : Promise.resolve(null);
      const soundtrack = await source.decoded;
      return [source.documentBytes, source.documentName, soundtrack, soundtrack ? source.musicName : ''];
    }

    // `quiet`: the same document again (its WebGL context was let go), without load events.
    startLoad(quiet) {
      const generation = this.generation;
      this.quiet = quiet;
      return this.track(generation, this.fetchSource(this.source).then(
        ([documentBytes, documentName, soundtrack, musicName]) =>
          this.open(generation, documentBytes, documentName, soundtrack, musicName)));
    }

    // Lets go of the player and its WebGL context, keeping where it was; it opens again when seen.
    park() {
      if (!this.module) return;
      const parked = {time: this.currentTime};
      const wanted = this.wantPlaying;
      this.teardown();
      this.wantPlaying = wanted;
      this.parked = parked;
      runtime.waiting.add(this);
      this.showCovers();
    }

    unpark() {
      if (!this.parked || this.loading || !this.source || !this.isSeen()) return;
      this.pendingSeek = this.parked.time;
      this.parked = null;
      runtime.waiting.delete(this);
      this.noticeLine.hidden = true;
      this.startLoad(true);
    }

    // The load in flight; a later load or a removal makes it stale, and it then stops quietly.
    track(generation, promise) {
      const load = promise.then((opened) => opened, (problem) => {
        if (generation !== this.generation) return false;
        if (!this.module && runtime.live.delete(this)) queueMicrotask(wakeWaiting);
        this.fail(problem.message || String(problem));
        return false;
      }).finally(() => {
        if (this.loading === load) this.loading = null;
      });
      this.loading = load;
      return load;
    }

    async open(generation, documentBytes, documentName, soundtrack, musicName) {
      if (generation !== this.generation) return false;
      this.timings.filesIn ??= performance.now();
      const start = this.isStill ? Math.max(0, parseFloat(this.getAttribute('time')) || 0) : this.pendingSeek ?? 0;
      // Past the page's budget of WebGL contexts it waits, until it is seen and one is free.
      if (!makeRoom(this)) {
        this.parked = {time: start};
        runtime.waiting.add(this);
        if (this.isSeen()) this.showNotice(`more than ${kContextBudget} players are on screen: this one waits for one to go`);
        return true;
      }
      const canvas = this.canvas;
      this.fitCanvas();
      const shared = await pageInstance();
      if (generation !== this.generation) return false;
      // The page's context is made now, held silent, so that a click only has to resume it: made
      // in the click, it would keep the pictures waiting while the audio output starts. Making
      // it takes a while: the load goes on in a task of its own.
      if (soundtrack && !this.isStill && !runtime.audio) {
        audioContext();
        await nextTask();
        if (generation !== this.generation) return false;
      }
      const module = playerModule(shared, this, canvas);
      module.FS.writeFile(documentName, documentBytes);
      if (soundtrack) module.lumiveraSoundtrack = {context: null, output: null, buffer: soundtrack};
      const handle = module._lumivera_create();
      if (!handle) {
        module.close(0);
        throw new Error(`${documentName}: not enough memory to play it`);
      }
      this.lastError = '';
      // Each step in a task of its own, so that the page never stops for long: the document,
      // then the canvas and its pictures, then the soundtrack's levels a slice at a time.
      const steps = [
        () => module.ccall('lumivera_open', 'number', ['number', 'string', 'string', 'number', 'number', 'number'],
                           [handle, documentName, musicName, start, 1, this.loop ? 1 : 0]),
        // The WebGL context alone can take a few hundred milliseconds: made here, the player's
        // EGL finds it made (with the attributes it asks for).
        () => !!canvas.getContext('webgl', kContextAttributes),
        () => module._lumivera_begin(handle),
      ];
      for (const step of steps) {
        let done = 0;
        try {
          done = step();
        } catch (problem) {
          forgetInstance(shared);
          throw new Error(this.lastError || `${documentName}: ${problem.message || problem}`);
        }
        if (!done) {
          module.close(handle);
          throw new Error(this.lastError || `cannot play ${documentName}`);
        }
        await nextTask();
        if (generation !== this.generation) {
          module.close(handle);
          return false;
        }
      }
      if (!await this.prepareLevels(generation, module, handle)) {
        module.close(handle);
        return false;
      }
      this.module = module;
      this.handle = handle;
      ++runtime.stats.playersOpened;
      this.pendingSeek = null;
      this.documentName = documentName;
      this.durationSeconds = module._lumivera_duration(handle);
      this.updateLabel();
      this.showMarkers();
      if (!this.quiet) {
        this.dispatchEvent(new Event('durationchange'));
        this.dispatchEvent(new Event('loadedmetadata'));
      }
      this.dirty = true;
      this.applyPlayState();
      this.requestDraw();
      return true;
    }

    // The soundtrack's levels, a slice per task, so that the page never stops for long while a
    // document loads; false when a later load or a removal made this one stale meanwhile.
    async prepareLevels(generation, module, handle) {
      let frames = 60;
      for (;;) {
        const start = performance.now();
        if (module._lumivera_prepare(handle, frames)) return true;
        // Slices of about kSliceMs, whatever the machine's speed.
        const took = Math.max(performance.now() - start, 0.1);
        frames = Math.max(60, Math.min(frames * 4, Math.round(frames * kSliceMs / took)));
        await nextTask();
        if (generation !== this.generation) return false;
      }
    }

    // Stops and lets go of the player: nothing draws or sounds afterwards.
    teardown() {
      ++this.generation;
      if (this.frameRequest) cancelAnimationFrame(this.frameRequest);
      this.frameRequest = 0;
      this.loading = null;
      this.rejectWaiters();
      this.setSounding(false);
      this.running = false;
      this.isEnded = false;
      this.firstFrameShown = false;
      this.seekPending = false;
      this.durationSeconds = NaN;
      this.currentError = null;
      this.errorLine.hidden = true;
      this.noticeLine.hidden = true;
      if (this.gain) {
        this.gain.disconnect();
        this.gain = null;
      }
      if (runtime.live.delete(this)) queueMicrotask(wakeWaiting);
      if (!this.module) return;
      ++runtime.stats.playersClosed;
      try {
        this.module.close(this.handle);
      } catch (problem) {
        // An instance that aborted is dropped whole.
        forgetInstance(this.module.instance);
      }
      this.module = null;
      this.handle = 0;
      // Its WebGL context goes now rather than when the collector finds it; the next document
      // gets a canvas of its own.
      const old = this.canvas;
      this.canvas = this.newCanvas();
      old.replaceWith(this.canvas);
      old.getContext('webgl')?.getExtension('WEBGL_lose_context')?.loseContext();
    }

    newCanvas() {
      const canvas = document.createElement('canvas');
      this.watchContext(canvas);
      return canvas;
    }

    // A WebGL context the browser takes away (too many on the page, a GPU reset): the player lets
    // go and opens again where it was, on a fresh canvas, once the element is seen.
    watchContext(canvas) {
      canvas.addEventListener('webglcontextlost', (event) => {
        event.preventDefault();
        if (canvas !== this.canvas || !this.module) return;
        ++runtime.stats.contextsLost;
        this.park();
        setTimeout(wakeWaiting, 0);
      });
    }

    // ---- playing ----

    play() {
      if (this.currentError) return Promise.reject(new DOMException(this.currentError.message, 'NotSupportedError'));
      // Made here, inside the click that allows sound.
      if (this.getAttribute('music') && !this.isStill) audioContext();
      if (!this.wantPlaying) {
        this.wantPlaying = true;
        this.dispatchEvent(new Event('play'));
      }
      this.showCovers();
      if (!this.module && !this.loading && !this.parked) this.load();
      this.timings.playCalled = performance.now();
      const playing = this.waitForPlaying();
      this.applyPlayState();
      return playing;
    }

    pause() {
      if (this.wantPlaying) {
        this.wantPlaying = false;
        this.dispatchEvent(new Event('pause'));
        this.rejectWaiters();
      }
      this.applyPlayState();
      this.showCovers();
      this.updateControls();
    }

    // Kept for pages written for the first element: play().
    start() {
      return this.play().catch(() => {});
    }

    // Resolves with the first frame that plays; `after` (a load) ending without a player rejects it.
    waitForPlaying(after) {
      let waiter = null;
      const waiting = new Promise((resolve, reject) => {
        waiter = {resolve, reject};
        this.playWaiters.push(waiter);
      });
      if (after) {
        after.then((opened) => {
          if (opened || !this.playWaiters.includes(waiter)) return;
          this.playWaiters = this.playWaiters.filter((other) => other !== waiter);
          waiter.reject(abortError());
        });
      }
      return waiting;
    }

    rejectWaiters(problem) {
      const waiters = this.playWaiters;
      this.playWaiters = [];
      for (const waiter of waiters) waiter.reject(problem || abortError());
    }

    isSeen() {
      return this.visible && !document.hidden && this.isConnected;
    }

    // The clock runs only while the element wants to play and is seen: off screen or in a hidden
    // tab, pictures, time and sound all hold.
    applyPlayState() {
      if (!this.module) return;
      const run = this.wantPlaying && this.isSeen();
      if (run && !this.running) {
        this.attachSound();
        this.module._lumivera_set_paused(this.handle, 0);
        this.running = true;
        this.isEnded = false;
        this.firstRunningFrame = true;
        this.requestDraw();
      } else if (!run && this.running) {
        this.module._lumivera_set_paused(this.handle, 1);
        this.running = false;
      }
      this.setSounding(this.running && !!this.module.lumiveraSoundtrack);
      this.updateControls();
    }

    attachSound() {
      const track = this.module.lumiveraSoundtrack;
      if (!track || this.isStill) return;
      const context = audioContext();
      if (!this.gain) {
        this.gain = context.createGain();
        this.gain.connect(context.destination);
      }
      track.context = context;
      track.output = this.gain;
      this.applyVolume();
    }

    applyVolume() {
      if (this.gain) this.gain.gain.value = this.muted ? 0 : 1;
    }

    setSounding(on) {
      if (on === this.sounding) return;
      this.sounding = on;
      sounding(this, on);
    }

    visibilityChanged() {
      if (this.isSeen()) {
        this.lastSeen = performance.now();
        this.unpark();
      }
      this.applyPlayState();
      if (this.isSeen()) this.requestDraw();
    }

    requestDraw() {
      if (!this.frameRequest && this.module) this.frameRequest = requestAnimationFrame(() => this.onAnimationFrame());
    }

    // Draws when the picture can have changed: the clock runs, or a seek, key, resize or the
    // first frame asks for one. A paused or still element draws nothing more.
    onAnimationFrame() {
      this.frameRequest = 0;
      if (!this.module || !this.isSeen()) return;
      if (!this.running && !this.dirty) return;
      this.dirty = false;
      const drawn = this.drawFrame();
      if (!this.module) return;
      const now = performance.now();
      if (drawn) {
        if (!this.firstFrameShown) {
          this.firstFrameShown = true;
          this.timings.firstFrame = now;
          if (!this.quiet) this.dispatchEvent(new Event('loadeddata'));
          if (!this.quiet && this.autoplay && !this.wantPlaying && !this.isStill && !(reducedMotion && reducedMotion.matches))
            this.play().catch(() => {});
        }
        if (this.running && this.firstRunningFrame) {
          this.firstRunningFrame = false;
          this.timings.playing = now;
          this.showCovers();
          this.dispatchEvent(new Event('playing'));
          const waiters = this.playWaiters;
          this.playWaiters = [];
          for (const waiter of waiters) waiter.resolve();
        }
        if (this.seekPending) {
          this.seekPending = false;
          this.dispatchEvent(new Event('seeked'));
          this.timeUpdate(now, true);
        }
        this.timeUpdate(now, false);
      } else if (this.module._lumivera_ended(this.handle)) {
        this.reachedEnd();
        return;
      }
      if (this.running) this.requestDraw();
    }

    reachedEnd() {
      this.running = false;
      this.isEnded = true;
      this.setSounding(false);
      this.timeUpdate(performance.now(), true);
      if (this.wantPlaying) {
        this.wantPlaying = false;
        this.dispatchEvent(new Event('pause'));
      }
      this.dispatchEvent(new Event('ended'));
      this.showCovers();
      this.updateControls();
    }

    timeUpdate(now, always) {
      if (!always && now - this.lastTimeUpdate < kTimeUpdateMs) return;
      this.lastTimeUpdate = now;
      this.updateControls();
      this.dispatchEvent(new Event('timeupdate'));
    }

    // One frame; false when none was drawn. A module that aborts ends in one line, once.
    drawFrame() {
      if (!this.module) return false;
      let drawn = false;
      try {
        drawn = !!this.module._lumivera_frame(this.handle);
      } catch (problem) {
        const line = this.lastError || `${this.documentName}: ${problem.message || problem}`;
        // A module that aborted plays nothing more: later loads make a new instance.
        forgetInstance(this.module.instance);
        this.teardown();
        this.fail(line);
        return false;
      }
      if (drawn) ++this.framesDrawn;
      const now = performance.now();
      if (drawn && !this.overlay.hidden && !(now - this.overlayShown < kOverlayRefreshMs)) {
        this.overlay.textContent = this.module.UTF8ToString(this.module._lumivera_overlay_text(this.handle));
        this.overlayShown = now;
      }
      return drawn;
    }

    // Draws a frame now and reads it back, as a PNG data URL.
    capture() {
      this.drawFrame();
      return this.canvas.toDataURL('image/png');
    }

    fitCanvas() {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(this.clientWidth * ratio));
      const height = Math.max(1, Math.round(this.clientHeight * ratio));
      if (this.canvas.width === width && this.canvas.height === height) return;
      this.canvas.width = width;
      this.canvas.height = height;
      if (this.module) {
        this.module._lumivera_resize(this.handle, width, height);
        this.dirty = true;
        this.requestDraw();
      }
    }

    // ---- what the element shows besides the picture ----

    posterWanted() {
      return !!this.getAttribute('poster');
    }

    // The play button over a held element; the poster until play starts, as a <video> shows it.
    showCovers() {
      const held = !this.wantPlaying && !this.isStill && !this.currentError;
      this.startCover.hidden = !held;
      this.posterImage.hidden = !this.posterWanted() || this.wantPlaying || this.isEnded || this.framesDrawnWhilePlaying();
    }

    framesDrawnWhilePlaying() {
      return this.timings.playing !== undefined;
    }

    fail(line) {
      this.currentError = {message: line};
      this.errorLine.textContent = line;
      this.errorLine.hidden = false;
      this.startCover.hidden = true;
      this.rejectWaiters(new DOMException(line, 'NotSupportedError'));
      this.dispatchEvent(new CustomEvent('error', {detail: {message: line}}));
    }

    // A soundtrack that is missing or cannot be decoded: the demo plays silently, with one line.
    soundProblem(problem) {
      const line = `${problem.message || problem}; playing without sound`;
      console.warn(line);
      this.showNotice(line);
      return null;
    }

    showNotice(line) {
      this.noticeLine.textContent = line;
      this.noticeLine.hidden = false;
    }

    updateLabel() {
      if (!this.isConnected) return;
      if (this.hasAttribute('aria-label') && !this.labelIsOurs) return;
      const src = this.getAttribute('src');
      const label = this.documentName || (src ? fileName(src) : 'Lumivera demo');
      this.settingLabel = true;
      this.setAttribute('aria-label', label);
      this.settingLabel = false;
      this.labelIsOurs = true;
    }

    // ---- controls ----

    wireControls(root) {
      this.toggleButton = root.querySelector('.toggle');
      this.scrubber = root.querySelector('.scrub');
      this.clockText = root.querySelector('.clock');
      this.muteButton = root.querySelector('.mute');
      this.toggleButton.addEventListener('click', () => {
        if (this.paused) this.play().catch(() => {});
        else this.pause();
      });
      this.scrubber.addEventListener('input', () => { this.currentTime = parseFloat(this.scrubber.value); });
      this.muteButton.addEventListener('click', () => { this.muted = !this.muted; });
      root.querySelector('.full').addEventListener('click', () => this.toggleFullscreen());
      // The bar's own keys stay the bar's.
      this.bar.addEventListener('keydown', (event) => event.stopPropagation());
    }

    showMarkers() {
      const track = this.scrubber.parentElement;
      for (const marker of track.querySelectorAll('.marker')) marker.remove();
      const count = this.module._lumivera_marker_count(this.handle);
      const length = this.durationSeconds;
      this.scrubber.max = String(length);
      for (let i = 0; i < count && length > 0; ++i) {
        const at = this.module._lumivera_marker_time(this.handle, i);
        if (!(at >= 0)) continue;
        const tick = document.createElement('span');
        tick.className = 'marker';
        tick.style.left = `${(100 * at) / length}%`;
        track.appendChild(tick);
      }
      this.updateControls();
    }

    updateControls() {
      if (!this.controls) return;
      const now = this.currentTime;
      this.toggleButton.textContent = this.paused ? '▶' : '❚❚';
      this.toggleButton.setAttribute('aria-label', this.paused ? 'Play' : 'Pause');
      if (this.shadowRoot.activeElement !== this.scrubber) this.scrubber.value = String(now);
      this.clockText.textContent = `${formatTime(now)} / ${formatTime(this.durationSeconds)}`;
      this.muteButton.textContent = this.muted ? '🔇' : '🔊';
      this.muteButton.setAttribute('aria-pressed', String(this.muted));
    }

    toggleFullscreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else this.requestFullscreen?.();
    }

    onKey(event) {
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.key === 'Enter' || event.key === ' ') {
        if (event.key === 'Enter' && !this.paused) return;
        if (this.paused) this.play().catch(() => {});
        else this.pause();
      } else if (event.key === 'f') {
        this.toggleFullscreen();
      } else if (event.key === 'o') {
        this.overlay.hidden = !this.overlay.hidden;
        this.overlayShown = undefined;
        this.dirty = true;
        this.requestDraw();
      } else if (event.key in kKeys) {
        if (!this.module) return;
        this.module._lumivera_key(this.handle, kKeys[event.key]);
        this.isEnded = false;
        this.seekPending = false;
        this.dirty = true;
        this.requestDraw();
      } else {
        return;
      }
      event.preventDefault();
    }
  }

  customElements.define('lumivera-player', LumiveraPlayer);
})();
