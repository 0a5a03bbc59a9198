"""Size and speed of the web page (build/web), measured in headless Chromium.

usage: web_bench.py WEB_DIR [RUNS]

- size: korvan.mjs, korvan.wasm, app.js and pages.mjs after gzip -9 (budget 200 KB);
- interactive: from navigation start to the moment the module is ready and
  a press computes, over RUNS loads with the browser cache off (budget 1 s);
- one report: a press of 计算 until the memo holds the report, averaged over
  2000 presses, and the slowest single press (budget 1 ms).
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


def gzip_size(path):
    with open(path, "rb") as f:
        return len(gzip.compress(f.read(), compresslevel=9))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) == 3 else 10

    total = 0
    for name in ("korvan.mjs", "korvan.wasm", "app.js", "pages.mjs"):
        path = os.path.join(folder, name)
        size = gzip_size(path)
        total += size
        print("%-12s %7d bytes, %7d gzipped" % (name, os.path.getsize(path), size))
    print("wasm + JavaScript gzipped: %.1f KB (budget 200 KB)" % (total / 1024))

    with chromium.served(folder) as url, chromium.chromium() as driver:
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        ready, loaded = [], []
        # The first load also starts the renderer; it is not counted.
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
        print("page loaded (DOMContentLoaded): median %.0f ms, slowest %.0f ms"
              % (statistics.median(loaded), max(loaded)))
        print("interactive after navigation: median %.0f ms, slowest %.0f ms over %d loads "
              "(budget 1000 ms)" % (statistics.median(ready), max(ready), runs))

        driver.set_script_timeout(120)
        times = driver.execute_async_script(PRESSES)
        times.sort()
        print("one report in the page: median %.3f ms, 99th percentile %.3f ms, mean %.3f ms, "
              "slowest %.3f ms over %d presses (budget 1 ms)"
              % (statistics.median(times), times[len(times) * 99 // 100], statistics.mean(times),
                 times[-1], len(times)))
    print("load average while measuring: %.2f %.2f %.2f on %d cores"
          % (*os.getloadavg(), os.cpu_count()))


if __name__ == "__main__":
    main()
