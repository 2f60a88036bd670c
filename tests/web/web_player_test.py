#!/usr/bin/env python3
"""The web player in headless Chromium: its frames against the desktop renderer's, the keys, a
broken document's line, and the element on a page of its own; with it, the element's media API
(media_element_test) and the page's one runtime, package and accessibility (page_runtime_test).

Run by ctest with the built page (make web), the desktop `lumivera` and the showcase document.
Nothing here is skipped: without Chromium, its driver or the page the test fails and says why.
"""
import argparse
import base64
import io
import os
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
from selenium.webdriver.common.keys import Keys

import web_site
from web_site import MUSIC, BrowserTest
# The element's other tests run in the same browser: unittest finds them here.
from media_element_test import MediaElementTest  # noqa: F401
from page_runtime_test import PackageTest, PageRuntimeTest  # noqa: F401

TICKS_PER_SECOND = 2048  # the showcase's tempo: 4 divisions at 120 beats per minute

# How far a browser's frame may be from the desktop renderer's. Chromium draws WebGL with
# SwiftShader and the desktop with Mesa's llvmpipe: edges, texture filtering and blending round
# differently, so a few pixels differ by more than a little, and the rest by a level or two.
MEAN_DIFFERENCE_LIMIT = 2.0      # mean absolute difference per channel, in levels of 255
FAR_PIXEL_SHARE_LIMIT = 0.01     # share of pixels with a channel more than FAR_LEVELS apart
FAR_LEVELS = 48


def decode_png(data):
    """Width, height and RGBA bytes (top row first) of a PNG."""
    with Image.open(io.BytesIO(data)) as image:
        rgba = image.convert('RGBA')
        return rgba.width, rgba.height, rgba.tobytes()


def difference(a, b):
    """Mean absolute difference per colour channel and the share of pixels far apart."""
    total, far, count = 0, 0, len(a) // 4
    for i in range(0, len(a), 4):
        worst = 0
        for c in range(3):
            d = abs(a[i + c] - b[i + c])
            total += d
            worst = max(worst, d)
        far += worst > FAR_LEVELS
    return total / (3 * count), far / count


class WebPlayerTest(BrowserTest):
    def desktop_frames(self, document, seconds):
        out = tempfile.mkdtemp(dir=self.site)
        command = [web_site.ARGS.lumivera, 'render', document, '--renderer', 'es2', '--out', out]
        for s in seconds:
            command += ['--at', f'{s}s']
        subprocess.run(command, check=True, capture_output=True)
        frames = []
        for i in range(len(seconds)):
            with open(os.path.join(out, f'frame_{i:06d}.png'), 'rb') as file:
                frames.append(decode_png(file.read()))
        return frames

    def web_frame(self, document, music, seconds):
        self.page('frame.html', f'<lumivera-player src="{document}" music="{music}" time="{seconds}" '
                                'style="width:400px;height:240px"></lumivera-player>')
        self.wait_until_playing()
        url = self.browser.execute_script("return document.querySelector('lumivera-player').capture()")
        return decode_png(base64.b64decode(url.split(',', 1)[1]))

    def test_frames_match_the_desktop_renderer(self):
        cases = [('showcase.dmo', MUSIC, [2, 13, 26, 33, 45, 51]),
                 ('splines.dmo', 'splines.mp3', [41, 46]),
                 ('flight.dmo', 'flight.mp3', [30, 37]),
                 ('nested.dmo', 'nested.mp3', [49, 53]),
                 ('padded.dmo', 'padded.mp3', [1, 6])]
        for document, music, seconds in cases:
            desktop = self.desktop_frames(os.path.join(self.site, document), seconds)
            for s, (width, height, expected) in zip(seconds, desktop):
                with self.subTest(document=document, seconds=s):
                    web_width, web_height, seen = self.web_frame(document, music, s)
                    self.assertEqual((web_width, web_height), (width, height))
                    mean, far = difference(seen, expected)
                    print(f'{document} at {s} s: mean difference {mean:.2f} levels, '
                          f'{100 * far:.2f} % of pixels more than {FAR_LEVELS} apart', file=sys.stderr)
                    self.assertLess(mean, MEAN_DIFFERENCE_LIMIT)
                    self.assertLess(far, FAR_PIXEL_SHARE_LIMIT)
                    # A black canvas would pass a loose comparison of a dark frame: the picture is there.
                    self.assertGreater(sum(seen[0::4]) / (len(seen) // 4), 8)

    def test_a_shared_buffer_webgl_pads_is_shown_whole(self):
        # WebGL 1 pads the 400 x 240 Shared Buffer's texture to 512 x 256; its picture must fill the
        # frame as the same scene's picture in a texture of its own does (padded.dmo), not
        # shrink into the lower left. (The desktop has any texture size: nothing to compare there.)
        for seconds in (1, 6):
            with self.subTest(seconds=seconds):
                _, _, own = self.web_frame('padded.dmo', '', seconds)
                _, _, shared = self.web_frame('shared.dmo', '', seconds)
                mean, far = difference(shared, own)
                print(f'shared buffer at {seconds} s: mean difference {mean:.2f} levels, '
                      f'{100 * far:.2f} % of pixels more than {FAR_LEVELS} apart', file=sys.stderr)
                # The reference draws the scene at another texture size and resamples it: edges
                # differ a little. Shrunk into the lower left, the means differ by 50 levels and more.
                self.assertLess(mean, 5.0)
                self.assertLess(far, 0.05)
                self.assertGreater(sum(shared[0::4]) / (len(shared) // 4), 8)

    def test_keys_move_the_demo_time(self):
        self.page('keys.html', '<lumivera-player src="showcase.dmo" time="10" '
                               'style="width:400px;height:240px"></lumivera-player>')
        self.wait_until_playing()
        player = self.browser.find_element('css selector', 'lumivera-player')

        def press(key, expected):
            player.send_keys(key)
            self.wait_for(f'''const p = document.querySelector('lumivera-player');
                return Math.abs(p.demoTime - {expected}) < 0.01;''', f'time {expected} s after {key!r}', 5)

        press(Keys.ARROW_RIGHT, 15)
        press(Keys.ARROW_LEFT, 10)
        press(Keys.PAGE_DOWN, 12)   # the marker "arpeggio"
        press(Keys.PAGE_UP, 4)      # back past it to "drop"
        press('.', 4 + 68 / TICKS_PER_SECOND)  # one frame at 30 frames per second, in whole ticks
        press(Keys.HOME, 0)
        # Space resumes: the time runs on.
        player.send_keys(' ')
        self.wait_for("return document.querySelector('lumivera-player').demoTime > 0.5", 'the demo playing on', 10)
        player.send_keys('o')
        overlay = self.wait_for('''return document.querySelector('lumivera-player')
            .shadowRoot.querySelector('.overlay').textContent''', 'the overlay', 5)
        self.assertRegex(overlay, r'^\d+\.\d\d s  \d+\.\d fps  es2\n')

    def test_a_broken_document_shows_the_desktop_line(self):
        with open(os.path.join(self.site, 'broken.dmo'), 'wb') as file:
            file.write(b'LUMIVERA? no, just some bytes that are not a document at all')
        if not os.environ.get('DISPLAY'):
            self.fail('the desktop line comes from `lumivera play`, which needs a display (run under xvfb-run)')
        played = subprocess.run([web_site.ARGS.lumivera, 'play', 'broken.dmo', '--no-audio'], cwd=self.site,
                                capture_output=True, text=True)
        self.assertNotEqual(played.returncode, 0)
        desktop_line = played.stderr.strip().splitlines()[-1]
        self.page('broken.html', '<lumivera-player src="broken.dmo" time="0"></lumivera-player>')
        line = self.wait_for('''const p = document.querySelector('lumivera-player');
            return p.errorLine.hidden ? null : p.errorLine.textContent;''', 'an error line')
        self.assertEqual(line, desktop_line)

    def test_the_element_plays_on_a_page_of_its_own_and_only_when_seen(self):
        self.page('embed.html', f'''
            <lumivera-player id="seen" src="showcase.dmo" music="{MUSIC}"></lumivera-player>
            <lumivera-player id="below" src="splines.dmo" music="splines.mp3" style="margin-top:3000px">
            </lumivera-player>''')
        seen = self.browser.find_element('id', 'seen')
        seen.click()
        self.wait_until_playing('#seen')
        # The second starts from script (a click on it would scroll it into view); it is off screen.
        self.browser.execute_script("document.getElementById('below').start()")
        self.wait_for("return !!document.getElementById('below').module", 'the second player loaded')
        start = self.browser.execute_script("return document.getElementById('seen').demoTime")
        time.sleep(1.0)
        state = self.browser.execute_script('''const seen = document.getElementById('seen');
            const below = document.getElementById('below');
            return [seen.demoTime, seen.framesDrawn, below.framesDrawn, seen.timings.firstFrame - seen.timings.filesIn];''')
        self.assertGreater(state[0], start + 0.5, 'the demo time runs with the music')
        self.assertGreater(state[1], 10)
        self.assertEqual(state[2], 0, 'a player off screen draws nothing')
        print(f'files in to first frame: {state[3]:.0f} ms', file=sys.stderr)
        # Scrolled into view, it plays on its own.
        self.browser.execute_script("document.getElementById('below').scrollIntoView()")
        self.wait_for("return document.getElementById('below').framesDrawn > 5", 'the second player drawing')
        # Another document in the same element, as a second drop gives it, plays from its start.
        self.browser.execute_script('''const seen = document.getElementById('seen');
            seen.scrollIntoView();
            seen.setAttribute('src', 'flight.dmo');
            seen.setAttribute('music', 'flight.mp3');
            seen.start();''')
        self.wait_for('''const seen = document.getElementById('seen');
            return seen.framesDrawn > 5 && seen.demoTime < 5;''', 'the next document playing')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--web', required=True, help='the built page (build/web)')
    parser.add_argument('--lumivera', required=True)
    parser.add_argument('--showcase', required=True, help='the showcase document, its music beside it')
    parser.add_argument('--description', required=True, help="the showcase's description")
    web_site.ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
