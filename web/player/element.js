  // ---- the element: its attributes and properties, and its lifecycle ----

  // The desktop player's keys, with the virtual-key codes the player answers.
  const kKeys = {PageUp: 0x21, PageDown: 0x22, Home: 0x24, ArrowLeft: 0x25, ArrowRight: 0x27, '.': 0xbe};
  const kOverlayRefreshMs = 250;
  const kTimeUpdateMs = 250;
  // How long a player may be unseen before it lets its WebGL context go.
  const kReleaseAfterMs = 2000;
  const reducedMotion = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;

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
      // the WebGL context, its GL set up, the pictures, then the soundtrack's levels a slice at
      // a time.
      const loop = this.loop ? 1 : 0;
      const steps = [
        function openDocument() {
          return module.ccall('lumivera_open', 'number', ['number', 'string', 'string', 'number', 'number', 'number'],
                             [handle, documentName, musicName, start, 1, loop]);
        },
        // The WebGL context alone can take a few hundred milliseconds: made here, the player's
        // EGL finds it made (with the attributes it asks for).
        function makeContext() {
          return !!canvas.getContext('webgl', kContextAttributes);
        },
        function setUpCanvas() {
          return module._lumivera_set_up_canvas(handle);
        },
        function setUpPictures() {
          return module._lumivera_begin(handle);
        },
      ];
      // How long each step took, for pages that measure.
      this.timings.steps = [];
      for (const step of steps) {
        let done = 0;
        const begun = performance.now();
        try {
          done = step();
          this.timings.steps.push([step.name, Math.round(begun), Math.round(performance.now() - begun)]);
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
      this.scheduleRelease();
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
        this.timings.longestSlice = Math.max(this.timings.longestSlice || 0, Math.round(took));
        this.timings.slices = (this.timings.slices || 0) + 1;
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
      clearTimeout(this.releaseTimer);
      this.releaseTimer = 0;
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
  }
