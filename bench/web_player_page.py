#!/usr/bin/env python3
"""Figures of <lumivera-player> on a page, in headless Chromium (WebGL through SwiftShader):

- click to moving pictures: play() on a loaded element until its first running frame;
- the longest main-thread task while a document loads and while it plays (PerformanceObserver
  'longtask' entries, and the longest gap between animation frames), after the browser's first
  AudioContext (timed on its own: the browser's audio service starting);
- memory of the page's renderer process with 1 and with 12 elements playing the showcase;
- CPU of the browser's processes while 12 playing elements are off screen;
- the gzip-compressed size of the files a page fetches.

    make web && bench/web_player_page.py [--web build/web]
"""
import argparse
import gzip
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'tests', 'web'))
from browser_session import start_browser, start_server  # noqa: E402

DOCUMENT = 'pavo3_3d_.dmo'
MUSIC = 't-101_obr09_democompo.mp3'
PAGE = 'bench-page.html'

WATCH = '''<script>
  window.longest = {loading: 0, playing: 0};
  window.phase = 'loading';
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries())
      window.longest[window.phase] = Math.max(window.longest[window.phase], entry.duration);
  }).observe({type: 'longtask', buffered: true});
  window.gap = 0;
  let last = performance.now();
  const tick = (now) => {
    window.gap = Math.max(window.gap, now - last);
    last = now;
    if (!window.stopTick) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
</script>'''


def browser_processes(root):
    """Pids and command lines of the processes under `root` (chromedriver): the browser's own."""
    parents, commands = {}, {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open(f'/proc/{pid}/stat') as file:
                parents[int(pid)] = int(file.read().rsplit(')', 1)[1].split()[1])
            with open(f'/proc/{pid}/cmdline', 'rb') as file:
                commands[int(pid)] = file.read().replace(b'\0', b' ').decode(errors='replace')
        except OSError:
            continue

    def under(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parents.get(pid, 0)
        return False

    return [(pid, command) for pid, command in commands.items() if pid != root and under(pid)]


def rss_mb(pid):
    with open(f'/proc/{pid}/status') as file:
        for line in file:
            if line.startswith('VmRSS:'):
                return int(line.split()[1]) / 1024
    return 0.0


def cpu_seconds(pids):
    ticks = os.sysconf('SC_CLK_TCK')
    total = 0
    for pid in pids:
        try:
            with open(f'/proc/{pid}/stat') as file:
                fields = file.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass
    return total / ticks


def cpu_share(browser, seconds=10):
    """Per cent of one core the browser's processes used over `seconds`."""
    pids = [pid for pid, _ in browser_processes(browser.service.process.pid)]
    before = cpu_seconds(pids)
    time.sleep(seconds)
    return 100 * (cpu_seconds(pids) - before) / seconds


def write_page(folder, count, extra=''):
    elements = ''.join(f'<lumivera-player src="{DOCUMENT}" music="{MUSIC}" style="width:160px;height:96px;'
                       f'display:inline-block"></lumivera-player>' for _ in range(count))
    with open(os.path.join(folder, PAGE), 'w') as page:
        page.write(f'<!doctype html>{WATCH}<script src="lumivera-player.js"></script><body style="margin:0">'
                   f'{elements}{extra}</body>')


def play_all(browser):
    browser.execute_script('''window.phase = 'playing';
        for (const p of document.querySelectorAll('lumivera-player')) p.play();''')
    browser.execute_async_script('''const done = arguments[arguments.length - 1];
        const wait = () => [...document.querySelectorAll('lumivera-player')].every((p) => p.currentTime > 1)
            ? done() : setTimeout(wait, 50);
        wait();''')


def wait_loaded(browser):
    browser.execute_async_script('''const done = arguments[arguments.length - 1];
        const wait = () => [...document.querySelectorAll('lumivera-player')].every((p) => p.framesDrawn > 0)
            ? done() : setTimeout(wait, 50);
        wait();''')


def renderer_mb(root):
    renderers = [pid for pid, command in browser_processes(root) if '--type=renderer' in command]
    return max((rss_mb(pid) for pid in renderers), default=0.0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--web', default=os.path.join(HERE, '..', 'build', 'web'))
    args = parser.parse_args()
    server, base = start_server(args.web)
    browser = start_browser()
    try:
        # A browser starts its audio service with its first AudioContext, once for all its pages:
        # timed on its own, before the page whose loading is measured.
        write_page(args.web, 0)
        browser.get(base + PAGE)
        first_audio = browser.execute_script('''const start = performance.now(); const context = new AudioContext();
            const took = performance.now() - start; context.close(); return took;''')
        print(f"the browser's first AudioContext: {first_audio:.0f} ms (its audio service starting, once a browser)")

        # Click to moving pictures, and the longest tasks, on one element.
        write_page(args.web, 1)
        browser.get(base + PAGE)
        wait_loaded(browser)
        steps = browser.execute_script("const t = document.querySelector('lumivera-player').timings; "
                                       "return [t.steps, t.longestSlice]")
        print('load steps (name, start, ms): ' + ', '.join(f'{name} {ms} ms' for name, _, ms in steps[0])
              + f'; longest slice of the soundtrack analysis: {steps[1]} ms')
        clicks = []
        for _ in range(3):
            browser.execute_script("document.querySelector('lumivera-player').pause()")
            time.sleep(0.3)
            clicks.append(browser.execute_async_script('''const done = arguments[arguments.length - 1];
                const p = document.querySelector('lumivera-player');
                window.phase = 'playing';
                const start = performance.now();
                p.play().then(() => done(performance.now() - start));'''))
        browser.execute_script('window.gap = 0')
        time.sleep(5)
        longest = browser.execute_script('return [window.longest.loading, window.longest.playing, window.gap]')
        print(f'click to moving pictures: {", ".join(f"{c:.0f}" for c in clicks)} ms (three clicks on a loaded element)')
        print(f'longest main-thread task: {longest[0]:.0f} ms while loading, {longest[1]:.0f} ms while playing '
              f'(longest gap between frames while playing: {longest[2]:.0f} ms)')

        # Memory with 1 and 12 playing elements.
        figures = {}
        for count in (1, 12):
            browser.get('about:blank')
            time.sleep(1)
            write_page(args.web, count)
            browser.get(base + PAGE)
            wait_loaded(browser)
            play_all(browser)
            time.sleep(2)
            figures[count] = renderer_mb(browser.service.process.pid)
            stats = browser.execute_script('return customElements.get("lumivera-player").stats')
            print(f'{count} element(s) playing: renderer process {figures[count]:.0f} MB resident; runtime {stats}')
        print(f'12 elements / 1 element: {figures[12] / figures[1]:.2f} x')

        # CPU with the 12 elements off screen, against the same page with none.
        browser.execute_script("window.stopTick = true; document.body.insertAdjacentHTML('afterbegin', "
                               "'<div style=\"height:5000px\"></div>')")
        time.sleep(1)
        # The first seconds include letting the WebGL contexts go (two seconds unseen); the next
        # ten are what off-screen players cost for as long as they stay there.
        leaving = cpu_share(browser)
        busy = cpu_share(browser)
        write_page(args.web, 0)
        browser.get(base + PAGE)
        browser.execute_script('window.stopTick = true')
        time.sleep(1)
        idle = cpu_share(browser)
        print(f'12 playing elements off screen: {busy:.1f} % of one core ({leaving:.1f} % over the first 10 s, '
              f'while they let their contexts go); the same page without elements: {idle:.1f} % '
              f'(all browser processes, 10 s each)')
    finally:
        browser.quit()
        server.shutdown()
        os.remove(os.path.join(args.web, PAGE))

    sizes = []
    for name in ('lumivera.wasm', 'lumivera.js', 'lumivera-player.js', 'index.js'):
        with open(os.path.join(args.web, name), 'rb') as file:
            data = file.read()
        sizes.append((name, len(data), len(gzip.compress(data, 9))))
    print('gzip -9: ' + ', '.join(f'{n} {raw / 1000:.0f} KB -> {packed / 1000:.1f} KB' for n, raw, packed in sizes)
          + f'; total {sum(p for _, _, p in sizes) / 1000:.0f} KB')


if __name__ == '__main__':
    main()
