"""Size and speed of the web page (build/web), measured in headless Chromium.

usage: web_bench.py WEB_DIR [RUNS]

- size: every file of the folder after gzip -9, which is everything the page
  downloads, its service worker keeping all of them (budget 200 KB);
- interactive: from navigation start to the moment the module is ready and
  a press computes, over RUNS loads from the server with the browser cache
  and the service worker out of the way (budget 1 s), then over RUNS reloads
  from the service worker's cache (budget 300 ms);
- one report: a press of 计算 until the memo holds the report, averaged over
  2000 presses, and the slowest single press (budget 1 ms);
- the design page: a keystroke in the load resistance until the figures and
  the plot are redrawn (the calculation, the waveform, the table, the SVG,
  then the browser's style and layout of them), for a given capacitor and for
  a ripple target (which sizes the capacitor), median budget 16 ms (a frame);
  and from the input event to the frame after the redraw, which adds the wait
  for the next frame.
"""
import gzip
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "web"))
import chromium  # noqa: E402

PRESSES = """
const done = arguments[arguments.length - 1];
const button = document.getElementById('BitBtnCalc');
const memo = document.getElementById('Memo');
const times = [];
(async () => {
  for (let i = 0; i < 2000; ++i) {
    memo.value = '';
    const start = performance.now();
    button.click();
    while (memo.value === '') await null;
    times.push(performance.now() - start);
  }
  done(times);
})();
"""


# Keystrokes on the design page: the load resistance alternates between two
# texts, each an input event as typing gives; timed from the event to the end
# of style and layout after the page's calculation (which runs in the next
# animation frame), and to the frame after that.
KEYSTROKES = """
const [count, done] = [arguments[0], arguments[arguments.length - 1]];
const field = document.getElementById('DesignRes');
const work = [];
const frames = [];
const nextFrame = () => new Promise((r) => requestAnimationFrame(() => r()));
(async () => {
  for (let i = 0; i < count; ++i) {
    field.value = i % 2 ? '47' : '48';
    const start = performance.now();
    field.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertText'}));
    // The page's own frame callback comes first; ours runs after it.
    await nextFrame();
    const before = performance.now();
    window.korvanDesign.recalculate();
    void document.body.offsetHeight;
    work.push(performance.now() - before);
    await nextFrame();
    frames.push(performance.now() - start);
  }
  done([work, frames]);
})();
"""


def design_keystrokes(driver, url, fragment, count=300):
    driver.get(url + "design.html" + fragment)
    driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        const check = () => document.documentElement.dataset.ready === 'true' ? done() : setTimeout(check, 5);
        check();""")
    work, frames = driver.execute_async_script(KEYSTROKES, count)
    work.sort()
    frames.sort()
    return work, frames


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9))


def loads(driver, url, runs):
    """Times from navigation start to the module being ready, and to
    DOMContentLoaded, over `runs` loads after one that is not counted (it also
    starts the renderer)."""
    ready, loaded = [], []
    for run in range(runs + 1):
        driver.get(url)
        marks = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const check = () => {
              const mark = performance.getEntriesByName('korvan-ready')[0];
              const nav = performance.getEntriesByType('navigation')[0];
              if (mark) done([mark.startTime, nav.domContentLoadedEventEnd]);
              else setTimeout(check, 5);
            };
            check();""")
        if run > 0:
            ready.append(marks[0])
            loaded.append(marks[1])
    return ready, loaded


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 10

    total = 0
    names = sorted(os.path.relpath(os.path.join(d, n), folder)
                   for d, _, files in os.walk(folder) for n in files)
    for name in names:
        path = os.path.join(folder, name)
        size = gzip_size(path)
        total += size
        print("%-36s %7d bytes, %7d gzipped" % (name, os.path.getsize(path), size))
    print("the whole page gzipped: %.1f KB (budget 200 KB)" % (total / 1024))

    with chromium.served(folder) as url, chromium.chromium() as driver:
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": True})
        ready, loaded = loads(driver, url, runs)
        print("page loaded (DOMContentLoaded): median %.0f ms, slowest %.0f ms"
              % (statistics.median(loaded), max(loaded)))
        print("interactive after navigation: median %.0f ms, slowest %.0f ms over %d loads "
              "(budget 1000 ms)" % (statistics.median(ready), max(ready), runs))

        driver.execute_cdp_cmd("Network.setBypassServiceWorker", {"bypass": False})
        driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.register('sw.js').then(async () => {
              await navigator.serviceWorker.ready;
              while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 20));
              done();
            });""")
        ready, _ = loads(driver, url, runs)
        print("interactive after a reload from the service worker's cache: median %.0f ms, "
              "slowest %.0f ms over %d loads (budget 300 ms)"
              % (statistics.median(ready), max(ready), runs))

        driver.set_script_timeout(120)
        times = driver.execute_async_script(PRESSES)
        times.sort()
        print("one report in the page: median %.3f ms, 99th percentile %.3f ms, mean %.3f ms, "
              "slowest %.3f ms over %d presses (budget 1 ms)"
              % (statistics.median(times), times[len(times) * 99 // 100], statistics.mean(times),
                 times[-1], len(times)))
        designs = (("a given capacitor", "#kind=bridge&volt=12&freq=50&drop=0.7&diode_resistance=0.02"
                                          "&winding_resistance=0.3&cap=2200u&res=47"),
                   ("a ripple target", "#kind=bridge&volt=12&freq=50&drop=0.7&diode_resistance=0.02"
                                       "&winding_resistance=0.3&ripple=0.5&res=47"))
        for caption, fragment in designs:
            work, frames = design_keystrokes(driver, url, fragment)
            print("design page, %s: keystroke to redrawn figures and plot median %.2f ms, "
                  "99th percentile %.2f ms (budget 16 ms); to the next frame median %.1f ms, "
                  "over %d keystrokes" % (caption, statistics.median(work),
                                         work[len(work) * 99 // 100], statistics.median(frames),
                                         len(work)))
    print("load average while measuring: %.2f %.2f %.2f on %d cores"
          % (*os.getloadavg(), os.cpu_count()))


if __name__ == "__main__":
    main()
