"""One runtime for a page of <lumivera-player> elements, in headless Chromium: one module compiled,
one AudioContext, each MP3 decoded once, elements off screen held, the script as a module and as a
classic script (twice), soundtracks that are missing or broken, failures that leave later elements
working, the controls and the keys, and what assistive technology is told."""
import json
import os
import subprocess
import time
import unittest

from selenium.webdriver.common.keys import Keys

import web_site
from web_site import MUSIC, BrowserTest


def element(id_, attributes='', style='width:320px;height:192px'):
    return f'<lumivera-player id="{id_}" {attributes} style="{style}"></lumivera-player>'


ERRORS = '<script>window.problems = []; window.addEventListener("error", (e) => window.problems.push(String(e.message)));</script>'


class PageRuntimeTest(BrowserTest):
    def stats(self):
        return self.js('return customElements.get("lumivera-player").stats')

    def test_one_module_one_audio_context_and_each_mp3_decoded_once(self):
        self.page('many.html', ''.join(element(f'p{i}', f'src="showcase.dmo" music="{MUSIC}"') for i in range(3)))
        self.wait_for("return [...document.querySelectorAll('lumivera-player')].every((p) => p.framesDrawn > 0)",
                      'three first frames')
        self.js("for (const p of document.querySelectorAll('lumivera-player')) p.play()")
        self.wait_for("return [...document.querySelectorAll('lumivera-player')].every((p) => p.currentTime > 0.5)",
                      'three players playing')
        stats = self.stats()
        self.assertEqual((stats['modulesCompiled'], stats['audioContexts'], stats['musicDecoded']), (1, 1, 1))
        self.assertEqual(stats['instances'], 1, 'one instance plays them all')

    def test_a_load_runs_in_steps_of_their_own_and_the_levels_in_slices(self):
        # Two documents with the whole soundtrack to analyse, loading side by side as a page opens.
        # How long the tasks take is the bench's figure (bench/web_player_page.py); what keeps
        # them short is that no step of a load shares a task with another, and that the
        # soundtrack's levels come a slice at a time.
        self.page('long.html', element('a', f'src="showcase.dmo" music="{MUSIC}"')
                  + element('b', f'src="splines.dmo" music="{MUSIC}"'))
        self.wait_for("return [...document.querySelectorAll('lumivera-player')].every((p) => p.framesDrawn > 0)",
                      'both first frames')
        for timings in self.js("return [...document.querySelectorAll('lumivera-player')].map((p) => p.timings)"):
            self.assertEqual([name for name, _, _ in timings['steps']],
                             ['openDocument', 'makeContext', 'setUpCanvas', 'setUpPictures'], timings)
            self.assertGreater(timings.get('slices', 0), 1, f'the levels in one piece: {timings}')

    def test_players_sharing_the_instance_each_draw_into_their_own_canvas(self):
        stills = {'a': 'src="splines.dmo" time="41"', 'b': 'src="flight.dmo" time="30"'}
        alone = {}
        for id_, attributes in stills.items():
            self.page('alone.html', element(id_, attributes))
            self.wait_for(f"return document.getElementById('{id_}').framesDrawn > 0", f'{id_} drawn alone')
            alone[id_] = self.js(f"return document.getElementById('{id_}').capture()")
        self.assertNotEqual(alone['a'], alone['b'])
        self.page('together.html', ''.join(element(id_, attributes) for id_, attributes in stills.items()))
        self.wait_for("return [...document.querySelectorAll('lumivera-player')].every((p) => p.framesDrawn > 0)",
                      'both drawn')
        # Frames drawn in turns, either first: each goes into its own canvas, as it would alone.
        together = self.js('''const a = document.getElementById('a'), b = document.getElementById('b');
            const first = [a.capture(), b.capture()];
            return [first, [b.capture(), a.capture()].reverse()];''')
        self.assertEqual(self.stats()['instances'], 1)
        for turn in together:
            self.assertEqual(turn, [alone['a'], alone['b']])

    def test_a_still_page_makes_no_audio_context(self):
        self.page('still.html', element('a', f'src="showcase.dmo" music="{MUSIC}" time="12"'))
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the still drawn')
        time.sleep(0.5)
        self.assertEqual(self.js("return [document.getElementById('a').framesDrawn, "
                                 "customElements.get('lumivera-player').audioState()]"), [1, 'none'])

    def test_off_screen_an_element_holds_everything_lets_its_context_go_and_goes_on_when_seen(self):
        self.page('away.html', element('a', f'src="showcase.dmo" music="{MUSIC}"') + '<div style="height:3000px"></div>')
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
        self.js("document.getElementById('a').play()")
        self.wait_for("return document.getElementById('a').currentTime > 1", 'playing')
        self.js('window.scrollTo(0, 2500)')
        time.sleep(0.3)
        held = self.js("const p = document.getElementById('a'); return [p.currentTime, p.framesDrawn, p.paused]")
        time.sleep(1.0)
        later = self.js("const p = document.getElementById('a'); return [p.currentTime, p.framesDrawn, "
                        "customElements.get('lumivera-player').audioState()]")
        self.assertAlmostEqual(later[0], held[0], delta=0.01, msg='the demo time holds off screen')
        self.assertEqual(later[1], held[1], 'nothing is drawn off screen')
        self.assertFalse(held[2], 'it still means to play')
        self.assertEqual(later[2], 'suspended', 'no sound plays for it')
        # Unseen a while longer, it lets its WebGL context go: nothing of it runs any more.
        self.wait_for("return !!document.getElementById('a').parked", 'the context let go', seconds=10)
        state = self.js('''const p = document.getElementById('a');
            return [customElements.get('lumivera-player').stats.players, p.currentTime, p.paused];''')
        self.assertEqual(state[0], 0)
        self.assertAlmostEqual(state[1], held[0], delta=0.01)
        self.assertFalse(state[2])
        self.js('window.scrollTo(0, 0)')
        self.wait_for(f"return document.getElementById('a').currentTime > {held[0] + 0.5}", 'going on where it was')
        self.assertLess(self.js("return document.getElementById('a').currentTime"), held[0] + 3)

    def test_twenty_elements_all_draw_each_while_on_screen(self):
        self.page('twenty.html', ''.join(element(f'p{i}', 'src="splines.dmo" time="41"', 'width:400px;height:240px')
                                         for i in range(20)))
        # Down the page, then back to the first, whose context went to a later one meanwhile.
        for visit, i in enumerate(list(range(20)) + [0]):
            with self.subTest(element=i, visit=visit):
                if visit == 20:
                    self.assertTrue(self.js("return !!document.getElementById('p0').parked"), 'the first gave its context up')
                drawn = self.js(f"const p = document.getElementById('p{i}'); p.scrollIntoView(); "
                                f"return p.module ? 0 : p.framesDrawn")
                self.wait_for(f"return document.getElementById('p{i}').framesDrawn > {drawn}",
                              f'element {i} drawing once on screen')
                state = self.js(f'''const p = document.getElementById('p{i}');
                    return [customElements.get('lumivera-player').stats.players, p.error, p.noticeLine.hidden];''')
                self.assertLessEqual(state[0], 12, 'at most 12 WebGL contexts held')
                self.assertEqual(state[1:], [None, True])

    def test_a_lost_context_comes_back_where_it_was(self):
        self.page('lost.html', element('a', 'src="splines.dmo"'))
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
        self.js("document.getElementById('a').play()")
        self.wait_for("return document.getElementById('a').currentTime > 1", 'playing')
        before = self.js('''const p = document.getElementById('a');
            window.lostCanvas = p.canvas;
            p.canvas.getContext('webgl').getExtension('WEBGL_lose_context').loseContext();
            return p.currentTime;''')
        self.wait_for('''const p = document.getElementById('a');
            return p.canvas !== window.lostCanvas && p.module && p.framesDrawn > 0;''', 'drawing again')
        state = self.js('''const p = document.getElementById('a');
            return [p.currentTime, p.paused, customElements.get('lumivera-player').stats.contextsLost, p.error];''')
        self.assertGreaterEqual(state[0], before - 0.1, 'it goes on where it was')
        self.assertLess(state[0], before + 3)
        self.assertEqual(state[1:], [False, 1, None])
        self.wait_for(f"return document.getElementById('a').currentTime > {state[0] + 0.5}", 'the time running on')

    def test_two_quick_drops_play_only_the_last(self):
        self.browser.get(self.base + 'index.html')
        # Two drops in a row, as the page hands them to its element: the second replaces the first.
        self.js('''const player = document.getElementById('player');
            const bytes = (url) => fetch(url).then((r) => r.arrayBuffer()).then((b) => new Uint8Array(b));
            return Promise.all([bytes('showcase.dmo'), bytes('flight.dmo')]).then(([first, second]) => {
              document.getElementById('open').hidden = true;
              player.hidden = false;
              player.playFiles(first, 'showcase.dmo', null, '').catch(() => {});
              player.playFiles(second, 'flight.dmo', null, '').catch(() => {});
            });''')
        self.wait_for("return document.getElementById('player').currentTime > 0.5", 'the last drop playing')
        time.sleep(0.5)
        state = self.js('''const p = document.getElementById('player');
            const stats = customElements.get('lumivera-player').stats;
            return [p.documentName, stats.playersOpened - stats.playersClosed, p.error];''')
        self.assertEqual(state, ['flight.dmo', 1, None])

    def test_module_and_classic_script_and_a_second_include(self):
        cases = [
            ('module.html', '<script type="module" src="lumivera-player.js"></script>'),
            ('twice.html', ERRORS + '<script src="lumivera-player.js"></script><script src="lumivera-player.js">'
                           '</script><script type="module" src="lumivera-player.js"></script>'),
            ('entry.html', '<script type="module">import Player from "./index.js"; window.entry = Player;</script>'),
        ]
        for name, head in cases:
            with self.subTest(page=name):
                self.page(name, element('a', 'src="showcase.dmo" time="3"'), head=ERRORS + head)
                self.wait_for("return document.getElementById('a') && document.getElementById('a').framesDrawn > 0",
                              'the still drawn')
                self.assertEqual(self.js('return window.problems'), [])
        self.assertTrue(self.js("return window.entry === customElements.get('lumivera-player')"))

    def test_a_missing_or_broken_soundtrack_plays_silently_with_one_line(self):
        with open(self.shared.path('broken.mp3'), 'wb') as file:
            file.write(b'ID3 these bytes are no MPEG audio at all' * 20)
        for music in ('missing.mp3', 'broken.mp3'):
            with self.subTest(music=music):
                self.page('quiet.html', element('a', f'src="splines.dmo" music="{music}"'))
                self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
                self.js("document.getElementById('a').play()")
                self.wait_for("return document.getElementById('a').currentTime > 0.5", 'playing silently')
                line = self.js('''const p = document.getElementById('a');
                    return [p.error, p.noticeLine.hidden, p.noticeLine.textContent]''')
                self.assertIsNone(line[0])
                self.assertFalse(line[1])
                self.assertIn(music, line[2])
                self.assertEqual(line[2].count('\n'), 0)

    def test_a_failed_script_does_not_break_later_elements(self):
        self.page('retry.html', '')
        first = self.js('''const Player = customElements.get('lumivera-player');
            Player.locate({'lumivera.js': 'nowhere/lumivera.js'});
            const p = document.createElement('lumivera-player');
            p.setAttribute('src', 'showcase.dmo'); p.setAttribute('time', '2');
            document.body.appendChild(p);
            return new Promise((done) => p.addEventListener('error', (e) => done(e.detail.message)));''')
        self.assertIn('lumivera.js', first)
        self.js('''const Player = customElements.get('lumivera-player');
            Player.locate({'lumivera.js': 'lumivera.js'});
            const p = document.createElement('lumivera-player');
            p.id = 'b'; p.setAttribute('src', 'showcase.dmo'); p.setAttribute('time', '2');
            document.body.appendChild(p);''')
        self.wait_for("return document.getElementById('b').framesDrawn > 0", 'a later element drawing')

    def test_an_abort_inside_a_frame_ends_in_one_line(self):
        self.page('abort.html', element('a', 'src="showcase.dmo"'))
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
        lines = self.js('''const p = document.getElementById('a');
            const lines = [];
            p.addEventListener('error', (e) => lines.push(e.detail.message));
            p.module._lumivera_frame = () => { throw new WebAssembly.RuntimeError('unreachable'); };
            p.play().catch(() => {});
            return new Promise((done) => setTimeout(() => done([lines, p.framesDrawn, !!p.module]), 500));''')
        self.assertEqual(len(lines[0]), 1)
        self.assertIn('unreachable', lines[0][0])
        self.assertFalse(lines[2])

    def test_controls_and_keys(self):
        self.page('controls.html', element('a', f'src="showcase.dmo" music="{MUSIC}" controls'))
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
        markers = self.js("return document.getElementById('a').shadowRoot.querySelectorAll('.marker').length")
        self.assertEqual(markers, 8)
        # The bar's play button, reached and pressed from the keyboard.
        self.js("document.getElementById('a').toggleButton.focus()")
        self.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.wait_for("return document.getElementById('a').currentTime > 0.5", 'playing from the bar')
        self.browser.switch_to.active_element.send_keys(Keys.SPACE)
        self.wait_for("return document.getElementById('a').paused", 'paused from the bar')
        self.js("document.getElementById('a').muteButton.focus()")
        self.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.assertTrue(self.js("return document.getElementById('a').muted"))
        # The scrubber seeks.
        self.js('''const s = document.getElementById('a').scrubber; s.value = 30;
                   s.dispatchEvent(new Event('input'));''')
        self.wait_for("return Math.abs(document.getElementById('a').currentTime - 30) < 0.01", 'seeked to 30 s')

    def test_what_assistive_technology_is_told(self):
        self.page('label.html', element('a', 'src="showcase.dmo"') + element('b', 'src="showcase.dmo" aria-label="Pavo"'))
        got = self.js('''const a = document.getElementById('a'), b = document.getElementById('b');
            return [a.getAttribute('role'), a.getAttribute('aria-label'), b.getAttribute('aria-label'),
                    a.startCover.tagName, a.tabIndex];''')
        self.assertEqual(got, ['img', 'showcase.dmo', 'Pavo', 'BUTTON', 0])
        self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
        # Enter on the focused element starts it; its focus ring shows.
        self.js("document.getElementById('a').focus({focusVisible: true})")
        self.assertNotEqual(self.js("return getComputedStyle(document.getElementById('a')).outlineStyle"), 'none')
        self.browser.switch_to.active_element.send_keys(Keys.ENTER)
        self.wait_for("return !document.getElementById('a').paused", 'started from the keyboard')

    def test_reduced_motion_means_no_autoplay(self):
        self.browser.execute_cdp_cmd('Emulation.setEmulatedMedia', {
            'features': [{'name': 'prefers-reduced-motion', 'value': 'reduce'}]})
        try:
            self.page('calm.html', element('a', 'src="showcase.dmo" autoplay'))
            self.wait_for("return document.getElementById('a').framesDrawn > 0", 'the first frame')
            time.sleep(0.7)
            self.assertEqual(self.js("const p = document.getElementById('a'); return [p.paused, p.framesDrawn]"),
                             [True, 1])
        finally:
            self.browser.execute_cdp_cmd('Emulation.setEmulatedMedia', {'features': []})
        self.page('lively.html', element('a', 'src="showcase.dmo" autoplay'))
        self.wait_for("return document.getElementById('a').currentTime > 0.5", 'autoplay without the preference')


class PackageTest(unittest.TestCase):
    def test_the_package_holds_the_element_and_no_documents(self):
        packed = subprocess.run(['npm', 'pack', '--dry-run', '--json', '--ignore-scripts', '--offline'],
                                cwd=web_site.ARGS.web, capture_output=True, text=True, check=True)
        listing = json.loads(packed.stdout)[0]
        self.assertEqual(listing['name'], 'lumivera-player')
        files = sorted(entry['path'] for entry in listing['files'])
        self.assertEqual(files, ['README.md', 'index.js', 'lumivera-player.d.ts', 'lumivera-player.js',
                                 'lumivera.js', 'lumivera.wasm', 'package.json'])
        with open(os.path.join(web_site.ARGS.web, 'package.json')) as file:
            package = json.load(file)
        self.assertEqual(package['type'], 'module')
        self.assertEqual(package['types'], './lumivera-player.d.ts')
        self.assertEqual(package['exports']['.']['import'], './index.js')
