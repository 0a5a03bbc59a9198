"""The wide layout's reference pictures: each page at 1280 x 800 after a press.

usage: screens.py WEB_DIR [OUT_DIR]
       screens.py WEB_DIR --docs DOCS_DIR

Writes OUT_DIR/wide-page1.png ... wide-page5.png (OUT_DIR defaults to
tests/web/reference), the pictures browser_test.py compares the page with.
Each is the whole viewport at 1280 x 800 CSS pixels and a device pixel
ratio of 1, in the light scheme, with the page's tab selected and its
default report computed. Write them again only when the wide layout is meant
to change.

With --docs, the README's pictures of the page: DOCS_DIR/web-phone.png (page
1 on a 390 x 844 phone after a press) and DOCS_DIR/web-dark.png (the page in
the dark scheme, as docs/web-page.png shows it in the light one).
"""
import io
import os
import sys

from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import chromium  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
REFERENCE_DIR = os.path.join(HERE, "reference")
PAGE_COUNT = 5
WIDE = (1280, 800)


def set_viewport(driver, width, height, mobile=False):
    """The viewport in CSS pixels at a device pixel ratio of 1."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})


def set_scheme(driver, scheme):
    """Emulates prefers-color-scheme: "light", "dark", or "" for the system's."""
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme}]})


def wait_ready(driver):
    WebDriverWait(driver, 10).until(
        lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")


def computed_page(driver, url, number):
    """Loads the page, shows page `number` (1-5) and computes its default
    report, all from script so that no pointer hovers over anything."""
    driver.get(url)
    wait_ready(driver)
    driver.execute_async_script("""
        const [number, done] = arguments;
        const tab = document.querySelectorAll('[role="tab"]')[number - 1];
        tab.click();
        const panel = document.getElementById(tab.getAttribute('aria-controls'));
        panel.querySelector('button.calc').click();
        const memo = panel.querySelector('textarea');
        const check = () => (memo.value !== '' ? done() : setTimeout(check, 5));
        check();""", number)


def wide_screenshot(driver, url, number):
    """The PNG picture of page `number` at 1280 x 800."""
    set_viewport(driver, *WIDE)
    computed_page(driver, url, number)
    # Let the memo's text be painted before the picture is taken.
    driver.execute_async_script(
        "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(done));")
    return driver.get_screenshot_as_png()


def reference_path(number):
    return os.path.join(REFERENCE_DIR, "wide-page%d.png" % number)


def differing_pixels(png, reference_file):
    """How many pixels of the PNG picture differ from the reference file, and
    the box that holds them (None when none do); a different size counts
    every pixel."""
    from PIL import Image, ImageChops

    shown = Image.open(io.BytesIO(png)).convert("RGB")
    reference = Image.open(reference_file).convert("RGB")
    if shown.size != reference.size:
        return shown.size[0] * shown.size[1], (0, 0) + shown.size
    difference = ImageChops.difference(shown, reference)
    box = difference.getbbox()
    if box is None:
        return 0, None
    changed = sum(1 for pixel in difference.getdata() if pixel != (0, 0, 0))
    return changed, box


def docs_pictures(web_dir, docs):
    with chromium.served(web_dir) as url, chromium.chromium("en-US") as driver:
        set_scheme(driver, "light")
        set_viewport(driver, 390, 844, mobile=True)
        computed_page(driver, url, 1)
        driver.save_screenshot(os.path.join(docs, "web-phone.png"))
        set_scheme(driver, "dark")
        set_viewport(driver, 1000, 900)
        computed_page(driver, url, 1)
        driver.find_element("id", "FrmMain").screenshot(os.path.join(docs, "web-dark.png"))


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--docs":
        docs_pictures(sys.argv[1], sys.argv[3])
        return
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[2] if len(sys.argv) == 3 else REFERENCE_DIR
    os.makedirs(out, exist_ok=True)
    with chromium.served(sys.argv[1]) as url, chromium.chromium("en-US") as driver:
        set_scheme(driver, "light")
        for number in range(1, PAGE_COUNT + 1):
            path = os.path.join(out, "wide-page%d.png" % number)
            with open(path, "wb") as f:
                f.write(wide_screenshot(driver, url, number))
            print(path)


if __name__ == "__main__":
    main()
