#!/usr/bin/env python3
"""Frames per second of the showcase in the web player (headless Chromium, WebGL through
SwiftShader) against the desktop's GL ES 2.0 renderer on the same machine (`render --benchmark`).

The page steps the paused demo one frame (1/30 s) at a time through the whole composition and
waits for each frame to be drawn (a one-pixel read-back), as `render --benchmark` draws and
finishes every frame of the demo at 30 frames per second.

    make web && bench/web_player_fps.py [--web build/web] [--lumivera build/release/lumivera]
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
from browser_session import start_browser, start_server  # noqa: E402

DOCUMENT = 'pavo3_3d_.dmo'
MUSIC = 't-101_obr09_democompo.mp3'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--web', default=os.path.join(HERE, '..', 'build', 'web'))
    parser.add_argument('--lumivera', default=os.path.join(HERE, '..', 'build', 'release', 'lumivera'))
    args = parser.parse_args()
    with open(os.path.join(args.web, 'bench.html'), 'w') as page:
        page.write(f'<!doctype html><script src="lumivera-player.js"></script><body style="margin:0">'
                   f'<lumivera-player src="{DOCUMENT}" music="{MUSIC}" time="0" '
                   f'style="width:400px;height:240px"></lumivera-player>')
    server, base = start_server(args.web)
    browser = start_browser()
    try:
        browser.get(base + 'bench.html')
        result = browser.execute_async_script('''
            const done = arguments[arguments.length - 1];
            const player = document.querySelector('lumivera-player');
            const run = () => {
              if (!player.framesDrawn) return setTimeout(run, 50);
              const gl = player.canvas.getContext('webgl');
              const pixel = new Uint8Array(4);
              let frames = 0, last = -1;
              const start = performance.now();
              while (player.demoTime > last) {
                last = player.demoTime;
                player.module._lumivera_key(player.handle, 0xbe);
                player.drawFrame();
                gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
                ++frames;
              }
              done([frames, (performance.now() - start) / 1000]);
            };
            run();''')
    finally:
        browser.quit()
        server.shutdown()
        os.remove(os.path.join(args.web, 'bench.html'))
    frames, seconds = result
    web_fps = frames / seconds
    print(f'web player, headless Chromium: {frames} frames in {seconds:.2f} s, {web_fps:.1f} fps')
    desktop = subprocess.run([args.lumivera, 'render', os.path.join(args.web, DOCUMENT), '--benchmark',
                              '--renderer', 'es2'], capture_output=True, text=True, check=True)
    print('desktop es2, render --benchmark:', desktop.stdout.strip() or desktop.stderr.strip())


if __name__ == '__main__':
    main()
