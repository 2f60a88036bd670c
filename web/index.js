// The package's module entry: the element, with lumivera.js and lumivera.wasm found beside this
// file (a bundler sees these URLs and copies the files with the page).
import './lumivera-player.js';

const LumiveraPlayer = customElements.get('lumivera-player');
LumiveraPlayer.locate({
  'lumivera.js': new URL('./lumivera.js', import.meta.url),
  'lumivera.wasm': new URL('./lumivera.wasm', import.meta.url),
});

export { LumiveraPlayer };
export default LumiveraPlayer;
