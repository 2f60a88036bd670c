"""A static server on 127.0.0.1 and Debian's headless Chromium, for the web player's test and
benchmark."""
import functools
import http.server
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, '.wasm': 'application/wasm'}

    def log_message(self, *args):
        pass


def start_server(folder):
    """Serves `folder` on a free port of 127.0.0.1; returns the server and its base URL."""
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/'


def start_browser():
    """Headless Chromium drawing WebGL with SwiftShader, sound allowed without a click."""
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ('--headless=new', '--no-sandbox', '--use-gl=angle', '--use-angle=swiftshader',
                     '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required',
                     '--window-size=1000,700', '--force-device-scale-factor=1'):
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    browser.set_script_timeout(600)
    return browser
