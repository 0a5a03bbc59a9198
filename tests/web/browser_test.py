"""The web page in headless Chromium, served from a local loopback server.

usage: browser_test.py WEB_DIR [--screenshot PNG]

Every control where the window has it, with the window's texts. On every
page: the default report, a zero load resistance (the error box, the report
kept, the focus back on the button), a rejected text quoted in the box, and
under a locale whose decimal separator is "," the default texts written with
it and a report. Then keyboard-only use of one page, and no console errors
anywhere. With --screenshot, page 1 after a press of 计算 is saved as a PNG
picture.
"""
import os
import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import chromium  # noqa: E402
import reference_model  # noqa: E402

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


class PageSession(unittest.TestCase):
    locale = "en-US"

    @classmethod
    def setUpClass(cls):
        cls._server = chromium.served(WEB_DIR)
        cls.url = cls._server.__enter__()
        cls._browser = chromium.chromium(cls.locale)
        cls.driver = cls._browser.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls._browser.__exit__(None, None, None)
        cls._server.__exit__(None, None, None)

    def setUp(self):
        self.driver.get(self.url)
        WebDriverWait(self.driver, 10).until(
            lambda d: d.execute_script("return document.documentElement.dataset.ready") == "true")

    def tearDown(self):
        severe = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(severe, [], "console errors")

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


if __name__ == "__main__":
    args = sys.argv[1:]
    if "--screenshot" in args:
        at = args.index("--screenshot")
        SCREENSHOT = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) < 1:
        sys.exit(__doc__)
    WEB_DIR = args[0]
    sys.argv = [sys.argv[0]] + args[1:]
    unittest.main(verbosity=2)
