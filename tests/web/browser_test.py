"""The web page in headless Chromium, served from a local loopback server.

usage: browser_test.py WEB_DIR [--screenshot PNG]

Every control where the window has it, with the window's texts. On every
page: the default report, a zero load resistance (the error box, the report
kept, the focus back on the button), a rejected text quoted in the box, and
under a locale whose decimal separator is "," the default texts written with
it and a report. Then keyboard-only use of one page, and no console errors
and no Content-Security-Policy violation anywhere.

The wide layout against its reference pictures (tests/web/reference, taken by
screens.py); the narrow layout at 320, 390 and 768 CSS pixels; the page
offline from its service worker, and a new version's cache replacing the old
one; the manifest and Chromium's installability check; the policy refusing
inline and foreign code; the dark scheme; and axe's WCAG 2.1 A and AA rules
on every page, in both schemes, wide and narrow (axe-core from
tests/web/node_modules: `npm ci` there first).

With --screenshot, page 1 after a press of 计算 is saved as a PNG picture.
"""
import json
import os
import re
import shutil
import tempfile
import unittest
import sys

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import chromium  # noqa: E402
import reference_model  # noqa: E402
import screens  # noqa: E402

WEB_DIR = None
SCREENSHOT = None
TITLE = "Korvan整流电路计算"

# Page by page: tab caption, kind, the three edits in reading order, the
# button, the memo, the picture and its size, the default texts.
PAGES = [
    ("单相半波整流电路", "half-wave", ("EditVd", "EditV2", "EditR"), "BitBtnCalc", "Memo",
     "Image1", (239, 84), ("0.7", "6", "8")),
    ("单相全波整流", "full-wave", ("EditVd1", "EditV22", "EditRL"), "BitBtnCalc1", "Memo1",
     "Image2", (239, 100), ("0.7", "6", "8")),
    ("单相桥式整流", "bridge", ("EditVd2", "EditV32", "EditRL3"), "BitBtnCalc3", "Memo3",
     "Image3", (287, 102), ("0.7", "6", "8")),
    ("三相半波整流", "three-phase-half-wave", ("EditVd4", "EditV42", "EditRL4"), "BitBtnCalc2",
     "Memo2", "Image5", (209, 229), ("0.7", "220", "100")),
    ("3相桥式整流", "three-phase-bridge", ("EditVd5", "EditV52", "EditRL5"), "BitBtnCalc4",
     "Memo4", "Image4", (444, 290), ("0.7", "220", "100")),
]

# Every control of the window that the page stands in for.
WINDOW_CONTROLS = """PageControl1 TabSheet1 Image1 GroupBox1 Label1 EditVd Label2 EditV2 Label3
EditR GroupBox2 Memo BitBtnCalc StatusBar1 TabSheet2 Image2 GroupBox3 Label4 Label5 Label6 EditVd1
EditV22 EditRL Memo1 BitBtnCalc1 TabSheet3 Image3 GroupBox4 Label7 EditVd2 Label8 Label9 EditV32
EditRL3 BitBtnCalc3 Memo3 TabSheet4 TabSheet5 Image4 Image5 GroupBox5 Memo2 Label10 Label11 Label12
EditVd4 EditV42 EditRL4 BitBtnCalc2 GroupBox6 Memo4 Label13 Label14 Label15 EditRL5 EditV52 EditVd5
BitBtnCalc4""".split()


# Every control of the pages: its parent, its place in CSS pixels within the
# parent (left, top, width, height), as the window has it, and its text (a
# caption, or an edit's default text).
CONTROLS = [
    ("Image1", "TabSheet1", (0, 8, 239, 84), None),
    ("GroupBox1", "TabSheet1", (0, 96, 313, 441), "单相半波整流"),
    ("Label1", "GroupBox1", (8, 32, 108, 12), "二极管正向压降(V):"),
    ("Label2", "GroupBox1", (8, 64, 114, 12), "变压器次边电压(V)："),
    ("Label3", "GroupBox1", (8, 96, 102, 12), "负载电阻值(omu)："),
    ("EditVd", "GroupBox1", (120, 24, 177, 20), "0.7"),
    ("EditV2", "GroupBox1", (128, 56, 121, 20), "6"),
    ("EditR", "GroupBox1", (120, 88, 121, 20), "8"),
    ("BitBtnCalc", "GroupBox1", (224, 128, 75, 25), "计算"),
    ("GroupBox2", "TabSheet1", (320, 8, 529, 529), "计算结果区"),
    ("Memo", "GroupBox2", (8, 24, 505, 489), ""),
    ("Image2", "TabSheet2", (0, 16, 239, 100), None),
    ("GroupBox3", "TabSheet2", (0, 128, 305, 409), "单相全波整流电路"),
    ("Label4", "GroupBox3", (8, 32, 96, 12), "二极管压降(Vd)："),
    ("Label5", "GroupBox3", (8, 64, 150, 12), "变压器次边对抽头电压(V)："),
    ("Label6", "GroupBox3", (8, 96, 102, 12), "负载电阻值(Omu)："),
    ("EditVd1", "GroupBox3", (104, 24, 121, 20), "0.7"),
    ("EditV22", "GroupBox3", (160, 56, 121, 20), "6"),
    ("EditRL", "GroupBox3", (112, 88, 121, 20), "8"),
    ("BitBtnCalc1", "GroupBox3", (216, 112, 75, 25), "计算"),
    ("Memo1", "TabSheet2", (312, 16, 537, 521), ""),
    ("Image3", "TabSheet3", (0, 16, 287, 102), None),
    ("GroupBox4", "TabSheet3", (0, 128, 289, 409), "单相桥式整流"),
    ("Label7", "GroupBox4", (8, 32, 114, 12), "二极管正向压降(V)："),
    ("Label8", "GroupBox4", (8, 64, 114, 12), "变压器次边电压(V)："),
    ("Label9", "GroupBox4", (8, 96, 102, 12), "负载电阻值(Omu)："),
    ("EditVd2", "GroupBox4", (128, 24, 121, 20), "0.7"),
    ("EditV32", "GroupBox4", (120, 56, 121, 20), "6"),
    ("EditRL3", "GroupBox4", (112, 88, 121, 20), "8"),
    ("BitBtnCalc3", "GroupBox4", (200, 112, 75, 25), "计算"),
    ("Memo3", "TabSheet3", (296, 8, 553, 529), ""),
    ("Image5", "TabSheet4", (8, 16, 209, 229), None),
    ("GroupBox5", "TabSheet4", (8, 248, 305, 289), "3相半波整流参数"),
    ("Label10", "GroupBox5", (8, 32, 114, 12), "二极管正向压降(V)："),
    ("Label11", "GroupBox5", (8, 64, 114, 12), "变压器次边电压(V)："),
    ("Label12", "GroupBox5", (8, 96, 102, 12), "负载电阻值(Omu)："),
    ("EditVd4", "GroupBox5", (120, 24, 121, 20), "0.7"),
    ("EditV42", "GroupBox5", (120, 56, 121, 20), "220"),
    ("EditRL4", "GroupBox5", (112, 88, 121, 20), "100"),
    ("BitBtnCalc2", "GroupBox5", (216, 128, 75, 25), "计算"),
    ("Memo2", "TabSheet4", (328, 8, 521, 529), ""),
    ("Image4", "TabSheet5", (0, 8, 444, 290), None),
    ("GroupBox6", "TabSheet5", (0, 304, 441, 241), "3相桥式整流参数"),
    ("Label13", "GroupBox6", (8, 32, 114, 12), "二极管正向压降(V)："),
    ("Label14", "GroupBox6", (8, 64, 114, 12), "变压器次边电压(V)："),
    ("Label15", "GroupBox6", (8, 96, 102, 12), "负载电阻值(Omu)："),
    ("EditVd5", "GroupBox6", (120, 24, 121, 20), "0.7"),
    ("EditV52", "GroupBox6", (120, 56, 121, 20), "220"),
    ("EditRL5", "GroupBox6", (112, 88, 121, 20), "100"),
    ("BitBtnCalc4", "GroupBox6", (216, 128, 75, 25), "计算"),
    ("Memo4", "TabSheet5", (456, 8, 393, 537), ""),
]


def memo_text(kind, texts, sep="."):
    return "\n".join(reference_model.report(kind, *texts, sep=sep)) + "\n"


class PageSession(chromium.Session):
    def setUp(self):
        self.driver.get(self.url)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")

    # -- helpers --
    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def value(self, element_id):
        return self.element(element_id).get_property("value")

    def set_text(self, element_id, text):
        # Through the property, so that any text (spaces, tabs) goes in unchanged.
        self.driver.execute_script("arguments[0].value = arguments[1]", self.element(element_id),
                                   text)

    def show_page(self, caption):
        tab = self.driver.find_element(By.XPATH, '//*[@role="tab" and text()="%s"]' % caption)
        tab.click()
        self.assertEqual(tab.get_attribute("aria-selected"), "true")
        self.assertTrue(self.element(tab.get_attribute("aria-controls")).is_displayed())

    def active_id(self):
        return self.driver.execute_script("return document.activeElement.id")

    def dialog_open(self):
        return self.driver.execute_script("return document.getElementById('ErrorBox').open")

    def expect_error_box(self, message, button):
        WebDriverWait(self.driver, 5).until(lambda d: self.dialog_open())
        self.assertEqual(self.element("ErrorBoxText").get_property("textContent"), message)
        self.assertEqual(self.element("ErrorBoxTitle").text, TITLE)
        buttons = self.element("ErrorBox").find_elements(By.TAG_NAME, "button")
        self.assertEqual([b.text for b in buttons], ["OK"])
        self.assertEqual(self.active_id(), "ErrorBoxOK")
        self.assertTrue(self.driver.execute_script(
            "return document.getElementById('ErrorBox').matches(':modal')"))
        buttons[0].click()
        WebDriverWait(self.driver, 5).until(lambda d: not self.dialog_open())
        self.assertEqual(self.active_id(), button)

    def press(self, button):
        self.element(button).click()

    def wait_for_memo(self, memo, text):
        WebDriverWait(self.driver, 5).until(lambda d: self.value(memo) == text)


class Pages(PageSession):
    def test_page_has_every_window_control_and_its_diagram(self):
        for control in WINDOW_CONTROLS:
            self.assertEqual(len(self.driver.find_elements(By.ID, control)), 1, control)
        self.assertEqual(self.driver.title, TITLE)
        self.assertEqual(self.active_id(), "TabSheet1Tab")
        self.assertEqual(self.element("StatusPanel0").text, "就绪")
        tabs = self.driver.find_elements(By.CSS_SELECTOR, '[role="tab"]')
        self.assertEqual([t.text for t in tabs], [p[0] for p in PAGES])
        for caption, _, edits, _, memo, image, size, defaults in PAGES:
            self.show_page(caption)
            self.assertEqual(tuple(self.value(e) for e in edits), defaults)
            self.assertEqual(self.value(memo), "")
            picture = self.element(image)
            self.assertTrue(picture.is_displayed())
            self.assertEqual(
                self.driver.execute_script(
                    "return [arguments[0].complete, arguments[0].naturalWidth,"
                    " arguments[0].naturalHeight]", picture), [True, *size], image)

    def test_controls_stand_where_the_window_has_them(self):
        # Text: a group box's caption, or what the control shows.
        placed = self.driver.execute_script("""
            return arguments[0].map((id) => {
              const e = document.getElementById(id);
              const style = getComputedStyle(e);
              const caption = e.querySelector(':scope > .caption');
              return [e.parentElement.id,
                      [style.left, style.top, style.width, style.height].map(parseFloat),
                      e.tagName === 'IMG' ? null
                          : caption ? caption.textContent
                          : 'value' in e && e.tagName !== 'BUTTON' ? e.value : e.textContent];
            });""", [c[0] for c in CONTROLS])
        for (control, parent, geometry, text), (shown_parent, shown_geometry, shown_text) in zip(
                CONTROLS, placed):
            with self.subTest(control=control):
                self.assertEqual((shown_parent, tuple(shown_geometry), shown_text),
                                 (parent, geometry, text))
        # Positions come from the style sheets, none from the elements themselves.
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('[style]').length"), 0)

    def test_every_page_computes_its_defaults_and_keeps_its_report_on_errors(self):
        for caption, kind, edits, button, memo, _, _, defaults in PAGES:
            with self.subTest(page=caption):
                self.show_page(caption)
                self.press(button)
                report = memo_text(kind, defaults)
                self.wait_for_memo(memo, report)
                # Twice: one report, not two.
                self.press(button)
                self.wait_for_memo(memo, report)

                # A zero load resistance: the box, the report kept, the focus back.
                self.set_text(edits[2], "0")
                self.press(button)
                self.expect_error_box("Floating point division by zero.", button)
                self.assertEqual(self.value(memo), report)
                self.assertEqual(self.value(edits[2]), "0")

                # A rejected text is quoted as typed, spaces and all; the first
                # bad text in reading order is the one reported.
                self.set_text(edits[1], " 1 000 ")
                self.set_text(edits[2], "abc")
                self.press(button)
                self.expect_error_box("' 1 000 ' is not a valid floating point value.", button)
                self.assertEqual(self.value(memo), report)

                # The other pages' memos are untouched by this page's presses.
                for other in PAGES:
                    if other[4] != memo and self.value(other[4]):
                        self.assertEqual(self.value(other[4]),
                                         memo_text(other[1], other[7]))

    def test_messages_keep_the_full_stop_rule_and_are_never_markup(self):
        self.set_text("EditVd", "<b>x</b>.")
        self.press("BitBtnCalc")
        self.expect_error_box("'<b>x</b>.' is not a valid floating point value.", "BitBtnCalc")
        self.assertEqual(self.element("ErrorBoxText").find_elements(By.TAG_NAME, "b"), [])
        self.set_text("EditVd", "6")
        self.set_text("EditV2", "6")
        self.set_text("EditR", "0")
        self.press("BitBtnCalc")
        self.expect_error_box("Invalid floating point operation.", "BitBtnCalc")
        self.set_text("EditV2", "1E400")
        self.press("BitBtnCalc")
        self.expect_error_box("Floating point overflow.", "BitBtnCalc")

    def test_a_language_change_rewrites_only_the_default_texts(self):
        self.show_page("单相全波整流")
        self.set_text("EditV22", "7.5")
        self.driver.execute_script("""
            Object.defineProperty(Navigator.prototype, 'language',
                                  {get: () => 'de-DE', configurable: true});
            window.dispatchEvent(new Event('languagechange'));""")
        self.assertEqual([self.value(e) for e in PAGES[1][2]], ["0,7", "7.5", "8"])
        self.assertEqual([self.value(e) for e in PAGES[4][2]], ["0,7", "220", "100"])
        # A typed text is read by the language's rule.
        self.press("BitBtnCalc1")
        self.expect_error_box("'7.5' is not a valid floating point value.", "BitBtnCalc1")
        self.show_page("单相半波整流电路")
        self.press("BitBtnCalc")
        self.wait_for_memo("Memo", memo_text("half-wave", ("0,7", "6", "8"), sep=","))

    def test_keyboard_only(self):
        actions = self.driver.switch_to.active_element
        self.assertEqual(self.active_id(), "TabSheet1Tab")
        # Left from page 1 wraps to page 5; its edits run bottom-up in Tab order.
        actions.send_keys(Keys.ARROW_LEFT)
        self.assertEqual(self.active_id(), "TabSheet5Tab")
        self.assertTrue(self.element("TabSheet5").is_displayed())
        self.assertFalse(self.element("TabSheet1").is_displayed())
        order = []
        for _ in range(6):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
            order.append(self.active_id())
        self.assertEqual(order[:5], ["EditRL5", "EditV52", "EditVd5", "BitBtnCalc4", "Memo4"])

        # Back on the resistance field: the text is selected, so typing replaces it.
        for _ in range(5):
            self.driver.switch_to.active_element.send_keys(Keys.SHIFT, Keys.TAB)
        self.assertEqual(self.active_id(), "EditRL5")
        self.driver.switch_to.active_element.send_keys("7")
        self.assertEqual(self.value("EditRL5"), "7")
        # Enter in an edit presses no button.
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        self.assertEqual(self.value("Memo4"), "")
        self.assertFalse(self.dialog_open())

        for _ in range(3):
            self.driver.switch_to.active_element.send_keys(Keys.TAB)
        self.assertEqual(self.active_id(), "BitBtnCalc4")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        report = memo_text("three-phase-bridge", ("0.7", "220", "7"))
        self.wait_for_memo("Memo4", report)
        self.set_text("Memo4", "")
        self.driver.switch_to.active_element.send_keys(Keys.SPACE)
        self.wait_for_memo("Memo4", report)

        # An error: Escape closes the box, and so does Enter; the focus comes back.
        self.set_text("EditRL5", "0")
        self.driver.switch_to.active_element.send_keys(Keys.SPACE)
        WebDriverWait(self.driver, 5).until(lambda d: self.dialog_open())
        self.assertEqual(self.active_id(), "ErrorBoxOK")
        self.driver.switch_to.active_element.send_keys(Keys.ESCAPE)
        WebDriverWait(self.driver, 5).until(lambda d: not self.dialog_open())
        self.assertEqual(self.active_id(), "BitBtnCalc4")
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 5).until(lambda d: self.dialog_open())
        self.driver.switch_to.active_element.send_keys(Keys.ENTER)
        WebDriverWait(self.driver, 5).until(lambda d: not self.dialog_open())
        self.assertEqual(self.active_id(), "BitBtnCalc4")
        self.assertEqual(self.value("Memo4"), report)

        # Right and Home/End move between the pages from the tabs.
        self.driver.execute_script("document.getElementById('TabSheet5Tab').focus()")
        self.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT)
        self.assertEqual(self.active_id(), "TabSheet1Tab")
        self.driver.switch_to.active_element.send_keys(Keys.END)
        self.assertEqual(self.active_id(), "TabSheet5Tab")
        self.driver.switch_to.active_element.send_keys(Keys.HOME)
        self.assertEqual(self.active_id(), "TabSheet1Tab")

    def test_screenshot(self):
        if not SCREENSHOT:
            self.skipTest("no --screenshot")
        self.driver.set_window_size(1000, 900)
        self.press("BitBtnCalc")
        self.wait_for_memo("Memo", memo_text("half-wave", ("0.7", "6", "8")))
        self.element("FrmMain").screenshot(SCREENSHOT)


class CommaLocale(PageSession):
    locale = "de-DE"

    def test_defaults_are_written_with_a_comma_and_give_the_report(self):
        for caption, kind, edits, button, memo, _, _, defaults in PAGES:
            with self.subTest(page=caption):
                self.show_page(caption)
                shown = tuple(self.value(e) for e in edits)
                self.assertEqual(shown, ("0,7",) + defaults[1:])
                self.press(button)
                report = memo_text(kind, shown, sep=",")
                self.assertIn(",", report.split("\n")[1])
                self.wait_for_memo(memo, report)
                self.assertFalse(self.dialog_open())

    def test_every_page_reads_and_prints_with_a_comma(self):
        for caption, kind, edits, button, memo, _, _, defaults in PAGES:
            with self.subTest(page=caption):
                self.show_page(caption)
                texts = ("0,7", defaults[1], "7,5")
                for edit, text in zip(edits, texts):
                    self.set_text(edit, text)
                self.press(button)
                report = memo_text(kind, texts, sep=",")
                self.assertIn(",", report.split("\n")[1])
                self.wait_for_memo(memo, report)
                # "0.7" is no number where the separator is ",".
                self.set_text(edits[0], "0.7")
                self.press(button)
                self.expect_error_box("'0.7' is not a valid floating point value.", button)
                self.assertEqual(self.value(memo), report)


# ---- every width, scheme and connection ---------------------------------------

# The controls of each page, in document order (the keyboard order).
PAGE_CONTROLS = "input, button, textarea"


def box(driver, element_id):
    """The element's box in the viewport, and the viewport's size."""
    return driver.execute_script("""
        const r = document.getElementById(arguments[0]).getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                width: r.width, height: r.height, innerWidth, innerHeight};""", element_id)


class WideLayout(PageSession):
    """From 900 CSS pixels up the page is the window's copy, pixel for pixel:
    the reference pictures were taken from the page before the narrow layout,
    the dark scheme and the offline files existed (and retaken when the link
    to the design page was added below the window: only its box changed).
    No tolerance: the same Chromium and fonts draw the same pixels."""

    def test_every_page_is_its_reference_picture(self):
        screens.set_scheme(self.driver, "light")
        for number in range(1, screens.PAGE_COUNT + 1):
            with self.subTest(page=number):
                png = screens.wide_screenshot(self.driver, self.url, number)
                changed, where = screens.differing_pixels(png, screens.reference_path(number))
                if changed:
                    kept = os.path.join(tempfile.gettempdir(), "korvan-wide-page%d.png" % number)
                    with open(kept, "wb") as f:
                        f.write(png)
                    self.fail("%d pixels differ within %s; the picture is %s"
                              % (changed, where, kept))

    def test_900_pixels_is_already_the_wide_layout(self):
        screens.set_viewport(self.driver, 900, 700)
        self.assertEqual(box(self.driver, "FrmMain")["width"], 876)
        screens.set_viewport(self.driver, 899, 700)
        self.assertEqual(box(self.driver, "FrmMain")["width"],
                         self.driver.execute_script("return document.documentElement.clientWidth"))


class NarrowLayouts(PageSession):
    WIDTHS = [(320, 568), (390, 844), (768, 1024)]

    def tearDown(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        super().tearDown()

    def assert_fits(self, element_id):
        b = box(self.driver, element_id)
        self.assertGreater(b["width"], 0, element_id)
        self.assertGreaterEqual(b["left"], 0, element_id)
        self.assertLessEqual(b["right"], b["innerWidth"], element_id)
        return b

    def test_one_column_without_sideways_scroll_with_big_targets(self):
        for width, height in self.WIDTHS:
            screens.set_viewport(self.driver, width, height, mobile=True)
            self.driver.get(self.url)
            screens.wait_ready(self.driver)
            for caption, kind, edits, button, memo, image, _, defaults in PAGES:
                with self.subTest(width=width, page=caption):
                    self.show_page(caption)
                    self.assertLessEqual(*self.driver.execute_script(
                        "return [document.documentElement.scrollWidth, innerWidth]"))
                    # Everything one taps: the tabs, the edits, the button.
                    for target in self.driver.find_elements(By.CSS_SELECTOR, '[role="tab"]'):
                        b = self.assert_fits(target.get_attribute("id"))
                        self.assertGreaterEqual(min(b["width"], b["height"]), 44, caption)
                    for control in edits + (button,):
                        b = self.assert_fits(control)
                        self.assertGreaterEqual(min(b["width"], b["height"]), 44, control)
                    self.assert_fits(image)
                    self.assert_fits(memo)
                    # One column, top to bottom: diagram, the edits in reading
                    # order, the button, the report; each edit below its label.
                    tops = [box(self.driver, i)["top"] for i in (image,) + edits + (button, memo)]
                    self.assertEqual(tops, sorted(tops))
                    for edit in edits:
                        label = self.driver.find_element(By.CSS_SELECTOR, 'label[for="%s"]' % edit)
                        self.assertLess(box(self.driver, label.get_attribute("id"))["bottom"],
                                        box(self.driver, edit)["top"] + 1)
                    # A press fills the report, which is then in view.
                    self.driver.execute_script("window.scrollTo(0, 0)")
                    self.press(button)
                    self.wait_for_memo(memo, memo_text(kind, defaults))
                    b = box(self.driver, memo)
                    self.assertGreaterEqual(b["top"], 0, memo)
                    # (Within a pixel: lines of 1.35 em end between pixels.)
                    self.assertLessEqual(b["bottom"], b["innerHeight"] + 1, memo)

    def test_keyboard_reaches_every_control_in_the_windows_order(self):
        for width, height in self.WIDTHS:
            screens.set_viewport(self.driver, width, height, mobile=True)
            self.driver.get(self.url)
            screens.wait_ready(self.driver)
            for number, page in enumerate(PAGES, 1):
                with self.subTest(width=width, page=page[0]):
                    tab = "TabSheet%dTab" % number
                    self.driver.execute_script("document.getElementById(arguments[0]).focus()", tab)
                    self.driver.switch_to.active_element.send_keys(Keys.END)
                    for _ in range(screens.PAGE_COUNT - number):
                        self.driver.switch_to.active_element.send_keys(Keys.ARROW_LEFT)
                    self.assertEqual(self.active_id(), tab)
                    order = self.driver.execute_script(
                        "return [...document.getElementById(arguments[0]).querySelectorAll("
                        "arguments[1])].map((e) => e.id)", "TabSheet%d" % number, PAGE_CONTROLS)
                    reached = []
                    for _ in order:
                        self.driver.switch_to.active_element.send_keys(Keys.TAB)
                        reached.append(self.active_id())
                        b = box(self.driver, reached[-1])
                        # The focused control is scrolled into view.
                        self.assertTrue(b["bottom"] > 0 and b["top"] < b["innerHeight"], reached)
                    self.assertEqual(reached, order)
                    self.assertEqual(order[-2:], [page[3], page[4]])

    def test_the_error_box_fits_the_screen(self):
        for width, height in self.WIDTHS:
            with self.subTest(width=width):
                screens.set_viewport(self.driver, width, height, mobile=True)
                self.driver.get(self.url)
                screens.wait_ready(self.driver)
                self.set_text("EditR", "0")
                self.set_text("EditVd", "x" * 300)
                self.press("BitBtnCalc")
                WebDriverWait(self.driver, 5).until(lambda d: self.dialog_open())
                b = box(self.driver, "ErrorBox")
                self.assertGreaterEqual(min(b["left"], b["top"]), 0)
                self.assertLessEqual(b["right"], b["innerWidth"])
                self.assertLessEqual(b["bottom"], b["innerHeight"])
                ok = self.assert_fits("ErrorBoxOK")
                self.assertGreaterEqual(min(ok["width"], ok["height"]), 44)
                self.assertLessEqual(ok["bottom"], ok["innerHeight"])
                self.expect_error_box("'%s' is not a valid floating point value." % ("x" * 300),
                                      "BitBtnCalc")


class DarkScheme(PageSession):
    def tearDown(self):
        screens.set_scheme(self.driver, "")
        super().tearDown()

    def colours(self):
        return self.driver.execute_script("""
            const style = (selector) => getComputedStyle(document.querySelector(selector));
            return {desk: style('body').backgroundColor, text: style('body').color,
                    face: style('#FrmMain').backgroundColor,
                    field: style('#EditVd').backgroundColor,
                    memo: style('#Memo').color,
                    box: style('#ErrorBox .message').backgroundColor,
                    diagram: style('#Image1').filter};""")

    def test_the_dark_palette_and_light_diagrams(self):
        screens.set_scheme(self.driver, "light")
        light = self.colours()
        self.assertEqual((light["desk"], light["text"], light["face"], light["diagram"]),
                         ("rgb(220, 220, 220)", "rgb(0, 0, 0)", "rgb(240, 240, 240)", "none"))
        screens.set_scheme(self.driver, "dark")
        dark = self.colours()

        def brightness(colour):
            return sum(map(int, re.findall(r"\d+", colour)[:3])) / 3

        for name in ("desk", "face", "field", "box"):
            self.assertLess(brightness(dark[name]), 60, name)
        for name in ("text", "memo"):
            self.assertGreater(brightness(dark[name]), 200, name)
        self.assertIn("invert(1)", dark["diagram"])
        # A report and an error in the dark, as pictures for a person to look at.
        self.press("BitBtnCalc")
        self.wait_for_memo("Memo", memo_text("half-wave", ("0.7", "6", "8")))
        folder = tempfile.mkdtemp(prefix="korvan-dark-")
        for scheme in ("light", "dark"):
            screens.set_scheme(self.driver, scheme)
            self.driver.save_screenshot(os.path.join(folder, "page1-%s.png" % scheme))


class ContentSecurityPolicy(PageSession):
    def test_inline_foreign_and_evaluated_code_is_refused(self):
        refused = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const seen = [];
            document.addEventListener('securitypolicyviolation',
                                      (e) => seen.push(e.effectiveDirective));
            const script = document.createElement('script');
            script.textContent = 'window.korvanInline = true;';
            document.body.append(script);
            const style = document.createElement('style');
            style.textContent = 'body { display: none; }';
            document.head.append(style);
            const handler = document.createElement('button');
            handler.setAttribute('onclick', 'window.korvanHandler = true;');
            document.body.append(handler);
            handler.click();
            handler.remove();
            const picture = new Image();
            picture.src = 'http://127.0.0.2:9/x.png';
            const foreign = document.createElement('script');
            foreign.src = 'http://127.0.0.2:9/x.js';
            document.body.append(foreign);
            setTimeout(() => done({seen: [...new Set(seen)].sort(),
                                   inline: window.korvanInline === true,
                                   handled: window.korvanHandler === true,
                                   styled: getComputedStyle(document.body).display}), 500);""")
        self.assertEqual(refused["seen"],
                         ["img-src", "script-src-attr", "script-src-elem", "style-src-elem"])
        self.assertFalse(refused["inline"])
        self.assertFalse(refused["handled"])
        self.assertEqual(refused["styled"], "block")
        # The refusals are in the console, which is how tearDown catches them.
        messages = [e["message"] for e in self.driver.get_log("browser")]
        self.assertTrue(any("Content Security Policy" in m for m in messages), messages)

    def test_the_policy_allows_only_the_pages_own_files(self):
        policy = self.driver.execute_script(
            "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]')"
            ".content")
        directives = dict((d.split()[0], d.split()[1:]) for d in policy.split(";") if d.strip())
        for name in ("default-src", "style-src", "img-src", "manifest-src", "worker-src",
                     "connect-src"):
            self.assertEqual(directives.get(name), ["'self'"], name)
        self.assertEqual(directives["script-src"], ["'self'", "'wasm-unsafe-eval'"])
        self.assertEqual(self.driver.execute_script(
            "return document.querySelectorAll('script:not([src]), style, [style]').length"), 0)


def project_version():
    """The project's version, from the one CMake file that holds it."""
    with open(os.path.join(chromium.ROOT, "cmake", "KorvanVersion.cmake"), encoding="utf-8") as f:
        return re.search(r"^set\(KORVAN_VERSION ([0-9.]+)\)", f.read(), re.M).group(1)


class Offline(unittest.TestCase):
    """A copy of the page's folder, served, visited once, then without its
    server; and a new version of the worker replacing the old cache."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="korvan-offline-")
        self.web = os.path.join(self.folder, "web")
        shutil.copytree(WEB_DIR, self.web)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def worker_cache(self):
        with open(os.path.join(self.web, "sw.js"), encoding="utf-8") as f:
            return re.search(r"const kCache = '([^']+)';", f.read()).group(1)

    def compute_every_page(self, driver):
        for number, (caption, kind, edits, button, memo, _, _, defaults) in enumerate(PAGES, 1):
            driver.find_element(By.ID, "TabSheet%dTab" % number).click()
            driver.find_element(By.ID, button).click()
            report = memo_text(kind, defaults)
            WebDriverWait(driver, 5).until(
                lambda d: d.find_element(By.ID, memo).get_property("value") == report)
        driver.execute_script("document.getElementById('EditRL5').value = '0'")
        driver.find_element(By.ID, "BitBtnCalc4").click()
        WebDriverWait(driver, 5).until(
            lambda d: d.execute_script("return document.getElementById('ErrorBox').open"))
        self.assertEqual(driver.find_element(By.ID, "ErrorBoxText").get_property("textContent"),
                         "Floating point division by zero.")

    def test_after_one_visit_the_page_works_without_its_server(self):
        with chromium.chromium("en-US") as driver:
            with chromium.served(self.web) as url:
                port = int(url.rsplit(":", 1)[1].strip("/"))
                driver.get(url)
                screens.wait_ready(driver)
                cache = self.worker_cache()
                self.assertTrue(cache.startswith("korvan-rectifier-%s-" % project_version()), cache)
                self.assertEqual(chromium.wait_for_worker(driver), [cache])
                # Every file of the folder is kept, and the folder's own address.
                kept = chromium.cached_paths(driver, cache)
                files = sorted("/" + os.path.relpath(os.path.join(d, n), self.web)
                               for d, _, names in os.walk(self.web) for n in names
                               if n != "sw.js")
                self.assertEqual(sorted(kept), sorted(files + ["/"]))

            # The server is gone: the page still loads, computes and reports errors.
            driver.get(url)
            screens.wait_ready(driver)
            self.assertEqual(driver.title, TITLE)
            self.compute_every_page(driver)

            # A new version: its worker takes over and the old cache goes.
            path = os.path.join(self.web, "sw.js")
            with open(path, encoding="utf-8") as f:
                text = f.read()
            newer = cache + "-next"
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("'%s'" % cache, "'%s'" % newer))
            with chromium.served(self.web, port):
                driver.get(url)
                screens.wait_ready(driver)
                names = driver.execute_async_script("""
                    const [newer, done] = arguments;
                    (async () => {
                      const registration = await navigator.serviceWorker.getRegistration();
                      await registration.update();
                      for (let i = 0; i < 500; ++i) {
                        const names = await caches.keys();
                        if (names.length === 1 && names[0] === newer) return done(names);
                        await new Promise((r) => setTimeout(r, 20));
                      }
                      done(await caches.keys());
                    })();""", newer)
                self.assertEqual(names, [newer])
            driver.get(url)
            screens.wait_ready(driver)
            self.compute_every_page(driver)
            severe = [e for e in driver.get_log("browser") if e["level"] == "SEVERE"
                      and "Failed to load resource" not in e["message"]
                      and "ERR_CONNECTION_REFUSED" not in e["message"]]
            self.assertEqual(severe, [])


class Installable(PageSession):
    def test_chromium_finds_no_installability_errors(self):
        chromium.wait_for_worker(self.driver)
        errors = self.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
        self.assertEqual(errors.get("installabilityErrors"), [])
        manifest = self.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest.get("errors"), [])

    def test_the_manifest_and_its_icons(self):
        from PIL import Image

        with open(os.path.join(WEB_DIR, "manifest.webmanifest"), encoding="utf-8") as f:
            manifest = json.load(f)
        self.assertEqual(manifest["name"], TITLE)
        self.assertIn(manifest["short_name"], TITLE)
        self.assertEqual((manifest["display"], manifest["lang"]), ("standalone", "zh-CN"))
        purposes = set()
        for icon in manifest["icons"]:
            with self.subTest(icon=icon["src"]):
                with Image.open(os.path.join(WEB_DIR, icon["src"])) as picture:
                    self.assertEqual("%dx%d" % picture.size, icon["sizes"])
                    self.assertEqual(picture.format, "PNG")
                    if icon["purpose"] == "maskable":
                        # Opaque to the corners: a mask may cut anywhere.
                        self.assertEqual(picture.convert("RGBA").getpixel((0, 0))[3], 255)
                purposes.add((icon["sizes"], icon["purpose"]))
        self.assertLessEqual({("192x192", "any"), ("512x512", "any"), ("512x512", "maskable")},
                             purposes)


class Accessibility(chromium.Session):
    """axe's WCAG 2.1 A and AA rules, none disabled, on every page in both
    schemes, wide and narrow, with the report filled and with the error box
    open. axe builds some of its messages with new Function, which the page's
    policy refuses: this session alone lets the test's own script past the
    policy (the other sessions check that the page's code never needs that)."""

    @classmethod
    def setUpClass(cls):
        with open(chromium.AXE, encoding="utf-8") as f:
            cls.axe = f.read()
        super().setUpClass()
        cls.driver.execute_cdp_cmd("Page.setBypassCSP", {"enabled": True})

    def tearDown(self):
        pass  # the policy is bypassed here, and axe's own messages are no fault of the page

    def audit(self):
        return chromium.axe_violations(self.driver, self.axe)

    def test_the_audit_sees_a_regression(self):
        # An edit without its label and a faint status text: both are found.
        screens.set_viewport(self.driver, 1280, 800)
        screens.set_scheme(self.driver, "light")
        screens.computed_page(self.driver, self.url, 1)
        self.driver.execute_script("""
            document.getElementById('Label1').removeAttribute('for');
            document.getElementById('StatusPanel1').style.color = '#d0d0d0';""")
        found = {violation["id"] for violation in self.audit()}
        self.assertLessEqual({"label", "color-contrast"}, found)

    def test_every_page_in_both_schemes_wide_and_narrow(self):
        for width, height, mobile in ((1280, 800, False), (390, 844, True)):
            screens.set_viewport(self.driver, width, height, mobile)
            for scheme in ("light", "dark"):
                screens.set_scheme(self.driver, scheme)
                for number in range(1, screens.PAGE_COUNT + 1):
                    with self.subTest(width=width, scheme=scheme, page=number):
                        screens.computed_page(self.driver, self.url, number)
                        self.assertEqual(self.audit(), [])
                with self.subTest(width=width, scheme=scheme, error_box=True):
                    self.driver.execute_script("""
                        document.getElementById('EditRL5').value = '0';
                        document.getElementById('BitBtnCalc4').click();""")
                    WebDriverWait(self.driver, 5).until(lambda d: d.execute_script(
                        "return document.getElementById('ErrorBox').open"))
                    self.assertEqual(self.audit(), [])


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--screenshot" in args:
        at = args.index("--screenshot")
        SCREENSHOT = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) < 1:
        sys.exit(__doc__)
    WEB_DIR = args[0]
    chromium.Session.web_dir = WEB_DIR
    sys.argv = [sys.argv[0]] + args[1:]
    unittest.main(verbosity=2)
