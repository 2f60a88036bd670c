  // ---- what the element shows besides the picture: its style, covers, lines and controls ----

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

  mixIn(LumiveraPlayer, class {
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
  });
