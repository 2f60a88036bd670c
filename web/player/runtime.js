  // ---- the page's runtime: the module, its instance, the players' views of it, sound ----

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

  // Adds the methods of `part` (a class of them) to those of `target`: the element is written in
  // a few files, joined into one script by the build.
  function mixIn(target, part) {
    for (const name of Object.getOwnPropertyNames(part.prototype)) {
      if (name !== 'constructor')
        Object.defineProperty(target.prototype, name, Object.getOwnPropertyDescriptor(part.prototype, name));
    }
  }
