// Types of <lumivera-player>: a Lumivera demo in a page, with the names of HTMLMediaElement.

export interface LumiveraPlayerError {
  /** The line `lumivera play` would say. */
  readonly message: string;
}

export interface LumiveraPlayerStats {
  modulesCompiled: number;
  instances: number;
  audioContexts: number;
  musicDecoded: number;
}

export declare class LumiveraPlayer extends HTMLElement {
  /** Where lumivera.js and lumivera.wasm are, when not beside the script. */
  static locate(files: {'lumivera.js'?: string | URL; 'lumivera.wasm'?: string | URL}): void;
  /** What the page's one runtime made so far. */
  static readonly stats: LumiveraPlayerStats;

  /** The document (.dmo); changing it on a connected element loads it. */
  src: string;
  /** Its soundtrack (MP3); empty: silent. */
  music: string;
  poster: string;
  preload: 'auto' | 'none';
  autoplay: boolean;
  loop: boolean;
  muted: boolean;
  controls: boolean;
  /** Seconds; setting it seeks. */
  currentTime: number;
  /** Seconds; NaN before the document is loaded. */
  readonly duration: number;
  readonly paused: boolean;
  readonly ended: boolean;
  readonly error: LumiveraPlayerError | null;

  play(): Promise<void>;
  pause(): void;
  /** Fetches src and music again and shows the first frame. */
  load(): Promise<boolean>;
  /** Plays files given as bytes, as a drop or a file picker hands them over. */
  playFiles(document: Uint8Array, documentName: string, music: Uint8Array | null, musicName: string): Promise<void>;
  /** Draws a frame now and reads it back as a PNG data URL. */
  capture(): string;

  addEventListener<K extends keyof LumiveraPlayerEventMap>(
    type: K, listener: (this: LumiveraPlayer, event: LumiveraPlayerEventMap[K]) => unknown,
    options?: boolean | AddEventListenerOptions): void;
  addEventListener(type: string, listener: EventListenerOrEventListenerObject,
                   options?: boolean | AddEventListenerOptions): void;
}

export interface LumiveraPlayerEventMap extends HTMLElementEventMap {
  loadedmetadata: Event;
  loadeddata: Event;
  durationchange: Event;
  play: Event;
  pause: Event;
  playing: Event;
  timeupdate: Event;
  seeking: Event;
  seeked: Event;
  ended: Event;
  error: CustomEvent<LumiveraPlayerError> & ErrorEvent;
}

declare global {
  interface HTMLElementTagNameMap {
    'lumivera-player': LumiveraPlayer;
  }
}

export default LumiveraPlayer;
