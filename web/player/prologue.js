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
