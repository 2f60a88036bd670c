"""<lumivera-player> as a media element in headless Chromium: attributes, properties, play() and
pause(), events, seeking, the end, a new src, the first frame before a click, the poster, no
redraw while nothing changes, and an element removed, moved or re-added."""
import time

from web_site import MUSIC, BrowserTest

EVENTS = ('loadedmetadata', 'loadeddata', 'play', 'pause', 'playing', 'timeupdate', 'seeking', 'seeked',
          'ended', 'error')

# Records the events of every element on the page in window.seen: [id, event name] pairs.
RECORDER = '''<script>
  window.seen = [];
  for (const p of document.querySelectorAll('lumivera-player'))
    for (const name of %s) p.addEventListener(name, () => window.seen.push([p.id, name]));
</script>''' % list(EVENTS)


def element(id_, attributes=''):
    return f'<lumivera-player id="{id_}" {attributes} style="width:320px;height:192px"></lumivera-player>'


class MediaElementTest(BrowserTest):
    def events(self, id_):
        return [name for who, name in self.js('return window.seen') if who == id_]

    def wait_event(self, id_, name, seconds=30):
        self.wait_for(f"return window.seen.some(([who, name]) => who === '{id_}' && name === '{name}')",
                      f'{name} on #{id_}', seconds)

    def state(self, id_):
        return self.js(f'''const p = document.getElementById('{id_}');
            return {{paused: p.paused, ended: p.ended, time: p.currentTime, duration: p.duration,
                     frames: p.framesDrawn, error: p.error, cover: !p.startCover.hidden,
                     poster: !p.posterImage.hidden, module: !!p.module}};''')

    def test_attributes_reflect_and_duration_is_known_after_load(self):
        self.page('reflect.html', element('a', f'src="showcase.dmo" music="{MUSIC}" preload="none"') + RECORDER)
        got = self.js('''const p = document.getElementById('a');
            const before = [p.src, p.music, p.preload, p.loop, p.muted, p.controls, p.autoplay, p.duration, p.paused];
            p.loop = true; p.muted = true; p.controls = true; p.poster = 'poster.png';
            return [before, p.getAttribute('loop'), p.hasAttribute('muted'), p.hasAttribute('controls'),
                    p.getAttribute('poster'), p.error];''')
        before, loop, muted, controls, poster, error = got
        self.assertEqual(before[:7], ['showcase.dmo', MUSIC, 'none', False, False, False, False])
        self.assertIsNone(before[7], 'duration is NaN before load')  # NaN comes back as null
        self.assertTrue(before[8])
        self.assertEqual((loop, muted, controls, poster, error), ('', True, True, 'poster.png', None))
        # preload="none" fetched nothing and drew nothing.
        time.sleep(0.5)
        self.assertEqual(self.state('a')['frames'], 0)
        self.assertFalse(self.js("return performance.getEntriesByType('resource').some(e => e.name.endsWith('.dmo'))"))
        self.js("document.getElementById('a').preload = 'auto'; document.getElementById('a').load()")
        self.wait_event('a', 'loadeddata')
        # The showcase is 131072 ticks at 2048 ticks a second.
        self.assertAlmostEqual(self.state('a')['duration'], 64.0, places=3)

    def test_first_frame_before_a_click_is_silent_and_drawn_once(self):
        self.page('first.html', element('a', f'src="showcase.dmo" music="{MUSIC}"')
                  + element('b', 'src="showcase.dmo" poster="poster.png"') + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.wait_event('b', 'loadeddata')
        time.sleep(1.0)
        a, b = self.state('a'), self.state('b')
        self.assertEqual(a['frames'], 1, 'a held element draws its first frame once')
        self.assertEqual(b['frames'], 1)
        self.assertTrue(a['paused'] and a['cover'] and not a['poster'])
        self.assertTrue(b['poster'], 'the poster stays until play starts')
        self.assertNotEqual(self.js('return customElements.get("lumivera-player").audioState()'), 'running',
                            'no sound before play')
        # The picture is there: the frame read back is not black.
        self.assertGreater(self.js('''const p = document.getElementById('a');
            const gl = p.canvas.getContext('webgl');
            p.drawFrame();
            const pixels = new Uint8Array(4 * 64 * 64);
            gl.readPixels(128, 64, 64, 64, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
            return pixels.reduce((sum, v) => sum + v, 0) / pixels.length;'''), 8)
        self.js("document.getElementById('b').play()")
        self.wait_event('b', 'playing')
        self.assertFalse(self.state('b')['poster'], 'the poster goes when play starts')

    def test_play_pause_seek_and_events(self):
        self.page('api.html', element('a', f'src="showcase.dmo" music="{MUSIC}"') + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.js("window.played = document.getElementById('a').play().then(() => 'resolved', (e) => e.name)")
        self.wait_event('a', 'playing')
        self.assertEqual(self.js('return window.played'), 'resolved')
        self.wait_for("return document.getElementById('a').currentTime > 1", 'the time running with the music')
        self.wait_event('a', 'timeupdate')
        self.js("document.getElementById('a').pause()")
        held = self.state('a')
        time.sleep(0.6)
        after = self.state('a')
        self.assertTrue(after['paused'])
        self.assertEqual(after['frames'], held['frames'], 'a paused element does not redraw')
        self.assertAlmostEqual(after['time'], held['time'], places=3)
        self.assertEqual(self.js('return customElements.get("lumivera-player").stats.audioContexts'), 1)
        self.js("document.getElementById('a').currentTime = 20")
        self.wait_event('a', 'seeked')
        self.assertAlmostEqual(self.state('a')['time'], 20.0, delta=0.01)
        self.assertEqual(self.state('a')['frames'], held['frames'] + 1, 'a seek draws one frame')
        names = self.events('a')
        for name in ('loadedmetadata', 'loadeddata', 'play', 'playing', 'timeupdate', 'pause', 'seeking', 'seeked'):
            self.assertIn(name, names)
        self.assertLess(names.index('loadeddata'), names.index('play'))
        self.assertLess(names.index('play'), names.index('playing'))

    def test_the_end_then_play_starts_again(self):
        self.page('end.html', element('a', 'src="splines.dmo" music="splines.mp3"') + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.js("const p = document.getElementById('a'); p.currentTime = p.duration - 0.5; p.play()")
        self.wait_event('a', 'ended', 10)
        state = self.state('a')
        self.assertTrue(state['ended'] and state['paused'])
        self.js("document.getElementById('a').play()")
        self.wait_for("const p = document.getElementById('a'); return !p.ended && !p.paused && p.currentTime > 0.2 "
                      "&& p.currentTime < 5", 'playing again from the beginning')

    def test_a_soundtrack_shorter_than_the_demo_lets_the_demo_go_on(self):
        # The music cut to its first 40 KB: a few seconds of sound.
        with open(self.shared.path(MUSIC), 'rb') as whole, open(self.shared.path('short.mp3'), 'wb') as short:
            short.write(whole.read(40 * 1024))
        self.page('short.html', element('a', 'src="splines.dmo" music="short.mp3"') + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.js("document.getElementById('a').play()")
        music = self.js('''return document.getElementById('a').module.lumiveraSoundtrack.buffer.duration''')
        self.assertLess(music, 4)
        self.wait_for(f"return document.getElementById('a').currentTime > {music + 1.5}", 'the demo past its music', 15)

    def test_a_new_src_or_music_loads_the_new_document(self):
        self.page('change.html', element('a', f'src="showcase.dmo" music="{MUSIC}"') + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.js("document.getElementById('a').src = 'flight.dmo'")
        self.wait_for("return window.seen.filter(([w, n]) => n === 'loadeddata').length === 2", 'the new document shown')
        self.assertEqual(self.js("return document.getElementById('a').getAttribute('aria-label')"), 'flight.dmo')
        self.js("document.getElementById('a').music = 'flight.mp3'")
        self.wait_for("return window.seen.filter(([w, n]) => n === 'loadeddata').length === 3", 'the new music loaded')
        self.js("document.getElementById('a').play()")
        self.wait_event('a', 'playing')

    def test_removed_moved_and_re_added(self):
        self.page('life.html', '<div id="one">' + element('a', f'src="showcase.dmo" music="{MUSIC}"')
                  + '</div><div id="two"></div>' + RECORDER)
        self.wait_event('a', 'loadeddata')
        self.js("document.getElementById('a').play()")
        self.wait_for("return document.getElementById('a').currentTime > 1", 'playing')
        # Moved in one task: it goes on where it was, with the same player.
        before = self.js('''const p = document.getElementById('a'); window.kept = p.module;
            document.getElementById('two').appendChild(p); return p.currentTime;''')
        time.sleep(0.5)
        state = self.js("const p = document.getElementById('a'); return [p.module === window.kept, p.paused, p.currentTime]")
        self.assertTrue(state[0])
        self.assertFalse(state[1])
        self.assertGreater(state[2], before)
        # Removed: nothing draws or sounds, and the page's sound stops.
        self.js("window.removed = document.getElementById('a'); window.removed.remove()")
        self.wait_for("return !window.removed.module", 'the player let go')
        drawn = self.js('return window.removed.framesDrawn')
        time.sleep(0.5)
        self.assertEqual(self.js('return window.removed.framesDrawn'), drawn)
        self.assertTrue(self.js('return window.removed.paused && !window.removed.sounding'))
        self.wait_for("return customElements.get('lumivera-player').audioState() === 'suspended'",
                      "the page's sound stopped", 5)
        # Re-added: the first frame again, and a click plays it.
        self.js("document.getElementById('one').appendChild(window.removed)")
        self.wait_for("return window.seen.filter(([w, n]) => n === 'loadeddata').length === 2", 'the first frame again')
        self.browser.execute_script("document.getElementById('a').startCover.click()")
        self.wait_for("const p = document.getElementById('a'); return !p.paused && p.currentTime > 0.5", 'playing again')

    def test_removed_while_loading_stops(self):
        self.page('gone.html', '')
        drawn = self.js('''const p = document.createElement('lumivera-player');
            p.setAttribute('src', 'showcase.dmo');
            p.setAttribute('music', '%s');
            p.setAttribute('autoplay', '');
            document.body.appendChild(p);
            window.gone = p;
            return new Promise((done) => setTimeout(() => { p.remove(); done(p.framesDrawn); }, 30));''' % MUSIC)
        self.assertEqual(drawn, 0)
        time.sleep(2.5)
        state = self.js('return [window.gone.framesDrawn, !!window.gone.module, window.gone.sounding]')
        self.assertEqual(state, [0, False, False])
