"""Headless Chromium under Selenium, and the page's folder on a loopback server.

Shared by the browser tests and the web benchmark. Chromium runs with a fresh
profile, without a sandbox (it may run as root) and without any background
networking, so that it fetches nothing but the page.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SERVE = os.path.join(ROOT, "web", "serve.py")

CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1000,760",
]


@contextlib.contextmanager
def served(folder, port=0):
    """Serves folder on a loopback port (by default a free one); yields the
    address."""
    server = subprocess.Popen([sys.executable, SERVE, folder, str(port)], stdout=subprocess.PIPE,
                              text=True)
    try:
        address = server.stdout.readline().strip()
        if not address.startswith("http://127.0.0.1:"):
            raise RuntimeError("the page server did not start")
        yield address
    finally:
        server.terminate()
        server.wait(timeout=10)
        server.stdout.close()


@contextlib.contextmanager
def chromium(locale=None):
    """A headless Chromium session; with locale, the browser's language
    (navigator.language and the default of Intl) is that locale."""
    profile = tempfile.mkdtemp(prefix="korvan-chromium-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for flag in CHROMIUM_FLAGS:
        options.add_argument(flag)
    options.add_argument("--user-data-dir=" + profile)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    if locale:
        options.add_argument("--lang=" + locale)
        options.add_experimental_option("prefs", {"intl.accept_languages": locale})
    service = Service(shutil.which("chromedriver") or "/usr/bin/chromedriver")
    driver = webdriver.Chrome(service=service, options=options)
    try:
        if locale:
            driver.execute_cdp_cmd("Emulation.setLocaleOverride", {"locale": locale})
        yield driver
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


class Session(unittest.TestCase):
    """One server of a page folder and one browser for a class of tests; each
    test fails on an error in the console or on anything the page's
    Content-Security-Policy refused. The test program sets web_dir."""

    web_dir = None
    locale = "en-US"

    @classmethod
    def setUpClass(cls):
        cls._server = served(cls.web_dir)
        cls.url = cls._server.__enter__()
        cls._browser = chromium(cls.locale)
        cls.driver = cls._browser.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls._browser.__exit__(None, None, None)
        cls._server.__exit__(None, None, None)

    def tearDown(self):
        log = self.driver.get_log("browser")
        severe = [entry for entry in log if entry["level"] == "SEVERE"]
        self.assertEqual(severe, [], "console errors")
        # Whatever its level, a report of the page's policy refusing something.
        refused = [entry for entry in log if "Content Security Policy" in entry["message"]]
        self.assertEqual(refused, [], "Content-Security-Policy violations")


# axe-core from npm (tests/web/package.json), for the WCAG 2.1 A and AA rules.
WCAG_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa"]
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core",
                   "axe.min.js")


def axe_violations(driver, axe_source):
    """Runs axe on the document; its violations as dicts of id, help and the
    nodes (selector, summary). The caller lets the script past the page's
    policy, which refuses the new Function axe builds messages with."""
    driver.execute_script(axe_source)
    driver.set_script_timeout(60)
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, {runOnly: {type: 'tag', values: arguments[0]},
                           resultTypes: ['violations']})
           .then((r) => done(r.violations.map((v) => ({
               id: v.id, help: v.help,
               nodes: v.nodes.map((n) => [n.target.join(' '), n.failureSummary])}))),
                 (e) => done([{id: 'axe failed', help: String(e), nodes: []}]));""", WCAG_TAGS)


def wait_for_worker(driver):
    """The cache names once the service worker controls the page."""
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then(async () => {
          while (!navigator.serviceWorker.controller) await new Promise((r) => setTimeout(r, 20));
          done(await caches.keys());
        });""")


def cached_paths(driver, cache):
    """The paths the named cache holds."""
    return driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        caches.open(arguments[0]).then((c) => c.keys())
            .then((keys) => done(keys.map((r) => new URL(r.url).pathname)));""", cache)
