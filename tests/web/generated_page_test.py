"""The parts of the web page that generate_web_page writes hang together.

usage: generated_page_test.py GENERATE_WEB_PAGE TEMPLATE

The markup, pages.css and pages.mjs are written into a scratch folder and read
back: every reference in the markup names an element, every control of the
pages has its place in pages.css and no position of its own, and the page
table names the markup's edits, buttons and memos with the markup's default
texts. A broken template is refused. (The page itself, where everything
stands and what it does, is tested in Chromium by browser_test.py.)
"""
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR = None
TEMPLATE = None
KINDS = ["half-wave", "full-wave", "bridge", "three-phase-half-wave", "three-phase-bridge"]


class Elements(html.parser.HTMLParser):
    """Every element's tag, attributes and the ids of its enclosing elements."""

    VOID = {"meta", "link", "img", "input", "br"}

    def __init__(self):
        super().__init__()
        self.elements = []
        self.open = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        self.elements.append((tag, attributes, [a.get("id") for _, a in self.open]))
        if tag not in self.VOID:
            self.open.append((tag, attributes))

    def handle_endtag(self, tag):
        while self.open and self.open.pop()[0] != tag:
            pass


def generate(template, folder):
    return subprocess.run([GENERATOR, template, folder], capture_output=True, text=True)


class GeneratedPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="korvan-page-")
        result = generate(TEMPLATE, cls.folder.name)
        if result.returncode != 0:
            raise RuntimeError("generate_web_page failed: " + result.stderr)

        def read(name):
            with open(os.path.join(cls.folder.name, name), encoding="utf-8") as f:
                return f.read()

        cls.markup = read("index.html")
        parser = Elements()
        parser.feed(cls.markup)
        cls.elements = parser.elements
        cls.by_id = {a["id"]: (tag, a, parents) for tag, a, parents in cls.elements if "id" in a}
        cls.css = read("pages.css")
        table = read("pages.mjs")
        cls.pages = json.loads(table[table.index("["):table.rindex("]") + 1])

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_markers_are_replaced_and_ids_are_unique(self):
        self.assertNotIn("@TABS@", self.markup)
        self.assertNotIn("@PAGES@", self.markup)
        ids = [a["id"] for _, a, _ in self.elements if "id" in a]
        self.assertEqual(len(ids), len(set(ids)))

    def test_references_name_elements(self):
        for tag, attributes, _ in self.elements:
            for name in ("for", "aria-controls", "aria-labelledby", "aria-describedby"):
                if name in attributes:
                    self.assertTrue(attributes[name] in self.by_id, (tag, attributes))
            if tag == "label":
                self.assertEqual(self.by_id[attributes["for"]][0], "input", attributes)
            if tag == "img":
                self.assertIn(attributes["src"], ["diagrams/%s.svg" % k for k in KINDS])

    def test_every_control_of_the_pages_is_placed_by_the_style_sheet(self):
        rules = re.findall(r"^#(\w+) \{ left: \d+px; top: \d+px; width: \d+px; height: \d+px; \}$",
                           self.css, re.M)
        self.assertEqual(len(rules), len(set(rules)))
        controls = [a["id"] for tag, a, parents in self.elements
                    if "id" in a and any(p and p.startswith("TabSheet") for p in parents)
                    and not a["id"].endswith("Caption")]
        self.assertEqual(sorted(rules), sorted(controls))
        self.assertEqual([a for _, a, _ in self.elements if "style" in a], [])

    def test_page_table_names_the_markups_controls_and_defaults(self):
        self.assertEqual([page["kind"] for page in self.pages], KINDS)
        for number, page in enumerate(self.pages, 1):
            sheet = "TabSheet%d" % number
            for edit, default in zip(page["edits"], page["defaults"]):
                tag, attributes, parents = self.by_id[edit]
                self.assertEqual((tag, attributes["value"]), ("input", default))
                self.assertIn(sheet, parents)
            self.assertEqual(len(page["edits"]), 3)
            self.assertEqual(self.by_id[page["button"]][0], "button")
            self.assertEqual(self.by_id[page["memo"]][0], "textarea")
            self.assertIn(sheet, self.by_id[page["button"]][2])
            self.assertIn(sheet, self.by_id[page["memo"]][2])


class BrokenTemplates(unittest.TestCase):
    def run_with(self, template_text):
        with tempfile.TemporaryDirectory(prefix="korvan-page-") as folder:
            template = os.path.join(folder, "index.html.in")
            with open(template, "w", encoding="utf-8") as f:
                f.write(template_text)
            result = generate(template, folder)
            written = os.path.exists(os.path.join(folder, "index.html"))
        return result, written

    def test_each_marker_must_stand_once_on_a_line_of_its_own(self):
        for text in ("<p>@TABS@</p>\n@PAGES@\n", "@TABS@\n", "@TABS@\n@PAGES@\n@PAGES@\n", ""):
            with self.subTest(template=text):
                result, written = self.run_with(text)
                self.assertEqual(result.returncode, 1)
                self.assertIn("@TABS@ and @PAGES@ once each", result.stderr)
                self.assertFalse(written)

    def test_markers_take_their_indentation(self):
        with tempfile.TemporaryDirectory(prefix="korvan-page-") as folder:
            template = os.path.join(folder, "index.html.in")
            with open(template, "w", encoding="utf-8") as f:
                f.write("<div>\n    @TABS@\n</div>\n@PAGES@\n")
            self.assertEqual(generate(template, folder).returncode, 0)
            with open(os.path.join(folder, "index.html"), encoding="utf-8") as f:
                lines = f.read().split("\n")
        self.assertEqual(lines[0], "<div>")
        self.assertTrue(lines[1].startswith('    <button id="TabSheet1Tab"'), lines[1])
        self.assertTrue(lines[6].startswith("</div>"), lines[6])
        self.assertTrue(lines[7].startswith('<div id="TabSheet1"'), lines[7])

    def test_usage_and_unreadable_files(self):
        self.assertEqual(subprocess.run([GENERATOR], capture_output=True).returncode, 2)
        with tempfile.TemporaryDirectory(prefix="korvan-page-") as folder:
            missing = generate(os.path.join(folder, "none.html.in"), folder)
            self.assertEqual(missing.returncode, 1)
            self.assertIn("cannot read", missing.stderr)
            unwritable = generate(TEMPLATE, os.path.join(folder, "no-such-folder"))
            self.assertEqual(unwritable.returncode, 1)
            self.assertIn("cannot write", unwritable.stderr)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    GENERATOR, TEMPLATE = sys.argv[1], sys.argv[2]
    sys.argv = sys.argv[:1] + sys.argv[3:]
    unittest.main(verbosity=2)
