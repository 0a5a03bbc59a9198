"""Headless Chromium under Selenium, and the page's folder on a loopback server.

Shared by the browser test and the web benchmark. Chromium runs with a fresh
profile, without a sandbox (it may run as root) and without any background
networking, so that it fetches nothing but the page.
"""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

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
