  // ---- playing: play and pause, the clock, frames, the end ----
  mixIn(LumiveraPlayer, class {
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
      this.scheduleRelease();
      this.applyPlayState();
      if (this.isSeen()) this.requestDraw();
    }

    // A player unseen for a while lets its WebGL context go (held, the browser's GPU process
    // keeps working for it); it opens again where it was when seen.
    scheduleRelease() {
      if (this.isSeen() || !this.module) {
        clearTimeout(this.releaseTimer);
        this.releaseTimer = 0;
        return;
      }
      if (this.releaseTimer) return;
      this.releaseTimer = setTimeout(() => {
        this.releaseTimer = 0;
        if (!this.isSeen()) this.park();
      }, kReleaseAfterMs);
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
  });
