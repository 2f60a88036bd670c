"""The site every browser test plays on, made once for the run: the built page, the showcase, its
music and small documents made from its description, served on 127.0.0.1 to one headless
Chromium that all the tests share."""
import atexit
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from selenium.common.exceptions import TimeoutException
from selenium.webdriver.support.ui import WebDriverWait

from browser_session import start_browser, start_server

MUSIC = 't-101_obr09_democompo.mp3'
ARGS = None  # set by the test program: --web, --lumivera, --showcase, --description


class Site:
    _shared = None

    @classmethod
    def shared(cls):
        if cls._shared is None:
            cls._shared = Site()
            atexit.register(cls._shared.close)
        return cls._shared

    def __init__(self):
        web = ARGS.web
        missing = [name for name in ('lumivera.js', 'lumivera.wasm', 'lumivera-player.js', 'index.html')
                   if not os.path.isfile(os.path.join(web, name))]
        if missing:
            raise RuntimeError(f'the web player is not built in {web} (missing {", ".join(missing)}): make web')
        for path in ('/usr/bin/chromium', '/usr/bin/chromedriver'):
            if not os.path.exists(path):
                raise RuntimeError(f'{path} is missing: the browser tests need Debian\'s chromium and chromium-driver')
        self.folder = tempfile.mkdtemp(prefix='lumivera-web-')
        for name in os.listdir(web):
            if name.endswith(('.js', '.wasm', '.html', '.ts', '.json', '.md')):
                shutil.copy(os.path.join(web, name), self.folder)
        shutil.copy(ARGS.showcase, os.path.join(self.folder, 'showcase.dmo'))
        shutil.copy(os.path.join(os.path.dirname(ARGS.showcase), MUSIC), os.path.join(self.folder, MUSIC))
        self.build_small_documents()
        self.server, self.base = start_server(self.folder)
        self.browser = start_browser()

    def close(self):
        self.browser.quit()
        self.server.shutdown()
        shutil.rmtree(self.folder, ignore_errors=True)

    def build_small_documents(self):
        """Small documents from the showcase's description: its splines over the sky, its 3D
        flight, its nested scene, and that scene's 400 x 240 picture (drawn into a texture, which
        WebGL pads to 512 x 256) over the whole frame; each with the showcase's pictures, scenes
        and music."""
        with open(ARGS.description) as file:
            description = json.load(file)
        source = os.path.dirname(os.path.abspath(ARGS.description))

        def absolute(node):
            if isinstance(node, dict):
                return {k: (os.path.join(source, v) if k == 'path' and isinstance(v, str) else absolute(v))
                        for k, v in node.items()}
            if isinstance(node, list):
                return [absolute(v) for v in node]
            return node

        description = absolute(description)
        layers = description['composition']['layers']
        for name, keep in (('splines', ('Ribbon', 'Sky')), ('flight', ('Flight',)), ('nested', ('Nested', 'Sky'))):
            small = json.loads(json.dumps(description))
            small['composition']['layers'] = [layer for layer in layers if layer['name'] in keep]
            path = os.path.join(self.folder, name + '.json')
            with open(path, 'w') as file:
                json.dump(small, file)
            subprocess.run([ARGS.lumivera, 'build', path, '-o', os.path.join(self.folder, name + '.dmo')],
                           check=True, capture_output=True)
            shutil.copy(os.path.join(self.folder, MUSIC), os.path.join(self.folder, name + '.mp3'))
        # The nested scene's 400 x 240 picture over the whole frame: padded, it would shrink.
        whole = {'offset': 0, 'keys': [{'time': 0}, {'time': description['composition']['length']}]}
        picture = next(i for i, f in enumerate(description['files']) if f.get('class_name') == 'Scene to Image')
        card = {'name': 'Card', 'segments': whole, 'effects': [{
            'class_name': 'Image', 'name': 'card', 'segments': whole, 'groups': [
                {'name': 'Transform', 'parameters': [{'name': 'Position', 'value': [200.0, 120.0]}]},
                {'name': 'Attributes', 'parameters': [{'name': 'Image', 'file': picture}]}]}]}
        padded = json.loads(json.dumps(description))
        padded['composition']['layers'] = [card]
        path = os.path.join(self.folder, 'padded.json')
        with open(path, 'w') as file:
            json.dump(padded, file)
        subprocess.run([ARGS.lumivera, 'build', path, '-o', os.path.join(self.folder, 'padded.dmo')],
                       check=True, capture_output=True)
        shutil.copy(os.path.join(self.folder, MUSIC), os.path.join(self.folder, 'padded.mp3'))
        # The same picture drawn into a 400 x 240 Shared Buffer (a first, unseen effect draws the
        # scene into it), shown over the whole frame.
        shared = json.loads(json.dumps(padded))
        shared['files'].append({'class_name': 'Shared Buffer', 'name': 'shared', 'width': 400, 'height': 240})
        shared['files'].append({'class_name': 'Scene to Image', 'name': 'into shared', 'scene': 'mini',
                                'shared_buffer': 'shared'})
        effects = shared['composition']['layers'][0]['effects']
        feeder = json.loads(json.dumps(effects[0]))
        feeder['name'] = 'feeder'
        feeder['groups'][0]['parameters'] = [{'name': 'Position', 'value': [-300.0, -300.0]}]
        feeder['groups'][1]['parameters'][0]['file'] = len(shared['files']) - 1
        effects[0]['groups'][1]['parameters'][0]['file'] = len(shared['files']) - 2
        effects.insert(0, feeder)
        path = os.path.join(self.folder, 'shared.json')
        with open(path, 'w') as file:
            json.dump(shared, file)
        subprocess.run([ARGS.lumivera, 'build', path, '-o', os.path.join(self.folder, 'shared.dmo')],
                       check=True, capture_output=True)

    def path(self, name):
        return os.path.join(self.folder, name)


class BrowserTest(unittest.TestCase):
    """A test on the shared site and browser."""

    @classmethod
    def setUpClass(cls):
        shared = Site.shared()
        cls.shared = shared
        cls.site = shared.folder
        cls.base = shared.base
        cls.browser = shared.browser

    pages_written = 0

    def page(self, name, body, head='<script src="lumivera-player.js"></script>'):
        with open(os.path.join(self.site, name), 'w') as file:
            file.write('<!doctype html><meta charset="utf-8">' + head + '<body style="margin:0">' + body + '</body>')
        # A page written again under the same name within a second would come from the browser's
        # cache, by its unchanged Last-Modified: each visit asks for the file anew.
        BrowserTest.pages_written += 1
        self.browser.get(f'{self.base}{name}?visit={BrowserTest.pages_written}')

    def js(self, script, *args):
        return self.browser.execute_script(script, *args)

    def wait_for(self, script, what, seconds=30):
        try:
            return WebDriverWait(self.browser, seconds, poll_frequency=0.05).until(
                lambda browser: browser.execute_script(script))
        except TimeoutException:
            self.fail(f'{what} within {seconds} s')

    def wait_until_playing(self, element='lumivera-player'):
        state = self.wait_for(f'''const p = document.querySelector('{element}');
            if (!p.errorLine.hidden) return 'error: ' + p.errorLine.textContent;
            return p.framesDrawn > 0 ? 'playing' : null;''', 'no frame drawn')
        self.assertEqual(state, 'playing')
