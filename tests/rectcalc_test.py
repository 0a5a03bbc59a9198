"""End-to-end tests of rectcalc, and a comparison with the rational model.

usage: rectcalc_test.py CMD [ARGS...]
CMD [ARGS...] runs rectcalc, e.g. build/bin/rectcalc, or under an emulator:
qemu-aarch64 -L /usr/aarch64-linux-gnu build/bin/rectcalc
"""
import atexit
import csv
import io
import json
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile
import unicodedata
import unittest
from decimal import Decimal, localcontext
from fractions import Fraction

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_model  # noqa: E402

RECTCALC = []
KINDS = list(reference_model.TABLE)
KEYS = ["load_voltage", "load_current", "load_power", "ripple_factor", "pulsation_factor",
        "diode_reverse_voltage", "diode_current", "transformer_rating"]
LABELS = ["负载电压:", "负载电流:", "负载功率:", "波纹系数:", "脉动系数:",
          "二极管承受最大反向电压Vdr:", "二极管平均电流:", "整流变压器平均计算容量Pt:"]
UNITS = ["V", "A", "W", "", "", "V", "A", "VA"]


def run(args, stdin=b"", env=None):
    environment = dict(os.environ, LC_ALL="C")
    environment.update(env or {})
    return subprocess.run(RECTCALC + args, input=stdin, capture_output=True, env=environment,
                          timeout=300)


def jsonl(requests, extra_args=(), env=None, raw_numbers=False):
    """Answers for the requests; raw_numbers keeps JSON numbers as their texts."""
    lines = [r if isinstance(r, bytes) else r.encode() if isinstance(r, str)
             else json.dumps(r).encode() for r in requests]
    result = run(["--jsonl", *extra_args], b"\n".join(lines) + b"\n", env)
    assert result.returncode == 0, result.stderr
    hooks = dict(parse_float=str, parse_int=str) if raw_numbers else {}
    return [json.loads(line, **hooks) for line in result.stdout.decode().splitlines()]


def line_numbers(lines):
    """The number texts of report lines 2 to 9, with "." as the decimal point."""
    numbers = []
    for line, label, unit in zip(lines[1:], LABELS, UNITS):
        assert line.startswith(label) and line.endswith(unit), line
        numbers.append(line[len(label):len(line) - len(unit)])
    return numbers


def assert_values_match_lines(test, answer, sep=".", context=None):
    expected = [n.replace(sep, ".") for n in line_numbers(answer["lines"])]
    test.assertEqual(list(answer["values"]), KEYS, context)
    test.assertEqual(list(answer["values"].values()), expected, context)


def expected_answer(kind, drop, volt, res, sep="."):
    expected = reference_model.report(kind, drop, volt, res, sep)
    if isinstance(expected, list):
        return {"lines": expected}
    return {"error": expected[0], "message": expected[1]}


class CommandLine(unittest.TestCase):
    def test_prints_nine_lines(self):
        result = run(["half-wave", "0.7", "6", "8"])
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout.decode().split("\n"),
                         reference_model.report("half-wave", "0.7", "6", "8") + [""])

    def test_calculation_error_goes_to_stderr_with_exit_1(self):
        for args, message in [
            (["bridge", "0.7", "6", "0"], "Floating point division by zero"),
            (["bridge", "6", "6", "0"], "Invalid floating point operation"),
            (["bridge", "0.7", "1E400", "x"], "Floating point overflow"),
            (["bridge", "", "abc", "1"], "'' is not a valid floating point value"),
        ]:
            result = run(args)
            self.assertEqual((result.returncode, result.stdout), (1, b""), args)
            self.assertEqual(result.stderr.decode(), message + "\n")

    def test_negative_values_are_texts_and_double_dash_ends_options(self):
        expected = reference_model.report("half-wave", "0.7", "6", "-8")
        self.assertEqual(run(["half-wave", "0.7", "6", "-8"]).stdout.decode().splitlines(),
                         expected)
        self.assertEqual(run(["--", "half-wave", "0.7", "6", "-8"]).stdout.decode().splitlines(),
                         expected)
        result = run(["--", "half-wave", "0.7", "--jsonl", "8"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "'--jsonl' is not a valid floating point value\n")

    def test_usage_errors_exit_2(self):
        for args in (["half-wave", "1", "2"], ["quarter-wave", "1", "2", "3"], ["--bogus"],
                     ["--decimal-separator"], ["--decimal-separator", "ab", "bridge", "1", "2",
                                               "3"], ["--jsonl", "bridge"], [],
                     ["--csv", "bridge", "1", "2", "3"], ["--res", "1", "bridge", "1", "2", "3"],
                     ["compare", "1", "2"], ["compare", "--csv", "--jsonl", "1", "2", "3"],
                     ["compare", "--drop", "1", "1", "2", "3"],
                     ["sweep", "bridge", "--drop", "1", "--volt", "2"],
                     ["sweep", "bridge", "--drop", "1", "--volt", "2", "--res", "3"],
                     ["sweep", "quarter-wave", "--drop", "1", "--volt", "2", "--res", "1:2:3"],
                     ["sweep", "--jsonl", "bridge", "--drop", "1", "--volt", "2", "--res",
                      "1:2:3"]):
            result = run(args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(b"usage:", result.stderr)
            self.assertEqual(result.stdout, b"")

    def test_help_and_version(self):
        for args, expected in [(["--help"], b"rectcalc compare"), (["-h"], b"rectcalc compare"),
                               (["compare", "--help"], b"one column per circuit"),
                               (["sweep", "-h"], b"FROM:TO:N:log"),
                               (["--jsonl", "--help"], b"--jsonl")]:
            result = run(args)
            self.assertEqual((result.returncode, result.stderr), (0, b""), args)
            self.assertIn(b"usage:", result.stdout)
            self.assertIn(expected, result.stdout)
        result = run(["--version"])
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout.decode(),
                         r"\Arectcalc \d+\.\d+\.\d+ \(extended: (native|software)\)\n\Z")

    def test_decimal_separator_option(self):
        result = run(["--decimal-separator", ",", "half-wave", "0,7", "6", "8"])
        self.assertEqual(result.stdout.decode().splitlines(),
                         reference_model.report("half-wave", "0,7", "6", "8", sep=","))
        self.assertIn("负载电压:2,385V", result.stdout.decode())

    def test_separators_refused_and_accepted(self):
        for separator, why in [("e", "ambiguous"), ("E", "ambiguous"), ("0", "ambiguous"),
                               ("7", "ambiguous"), ("+", "ambiguous"), ("-", "ambiguous"),
                               (" ", "printable ASCII"), ("\t", "printable ASCII"),
                               ("\x7f", "printable ASCII"), ("é", "one character"),
                               ("", "one character"), (",,", "one character")]:
            for args in (["--decimal-separator", separator, "half-wave", "1", "6", "8"],
                         ["--decimal-separator=" + separator, "--jsonl"]):
                result = run(args)
                self.assertEqual((result.returncode, result.stdout), (2, b""), repr(separator))
                self.assertIn(why, result.stderr.decode(), repr(separator))
        for separator in [",", "#", "_", "'", "x", "~", "."]:
            result = run(["--decimal-separator", separator, "half-wave", "0%s7" % separator,
                          "6", "8"])
            self.assertEqual(result.returncode, 0, separator)
            self.assertEqual(result.stdout.decode().splitlines(),
                             reference_model.report("half-wave", "0%s7" % separator, "6", "8",
                                                    sep=separator))

    def test_huge_argument(self):
        # Linux takes up to 128 KiB in one argument, Windows 32767 characters
        # in the whole command line.
        text = "1" * 30000
        result = run(["bridge", text, "6", "8"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "'%s' is not a valid floating point value\n" % text)


class ManPageAndCompletion(unittest.TestCase):
    """The installed man page and completion keep in step with --help."""
    FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli")

    def read(self, name):
        with open(os.path.join(self.FOLDER, name), encoding="utf-8") as file:
            return file.read()

    def test_every_option_and_kind_is_documented_and_completed(self):
        manual = self.read("rectcalc.1").replace("\\-", "-")
        completion = self.read("rectcalc.bash-completion")
        for mode in ([], ["compare"], ["sweep"]):
            help_text = run(mode + ["--help"]).stdout.decode()
            for option in set(re.findall(r"--[a-z-]+", help_text)):
                self.assertIn(option, manual, option)
                self.assertIn(option, completion, option)
        for word in KINDS + ["compare", "sweep"]:
            self.assertIn(word, manual)
            self.assertIn(word, completion)
        version = run(["--version"]).stdout.decode().split()[1]
        self.assertIn('"Korvan %s"' % version, manual)


class JsonLines(unittest.TestCase):
    def test_mixed_batch_keeps_order_and_goes_on(self):
        requests = [
            {"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"},
            "not json",
            "",
            "[1, 2]",
            {"kind": "bridge", "drop": "0.7", "volt": "6"},
            {"kind": "bridge", "drop": True, "volt": "6", "res": "8"},
            {"kind": "triangle", "drop": "0.7", "volt": "6", "res": "8"},
            {"kind": 3, "drop": "0.7", "volt": "6", "res": "8"},
            '{"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"} x',
            '{"kind": "bridge", "drop": "\\ud800", "volt": "6", "res": "8"}',
            b'{"kind": "bridge", "drop": "\xff", "volt": "6", "res": "8"}',
            b'{"kind": "bridge", "drop": "\xed\xa0\x80", "volt": "6", "res": "8"}',
            '{"kind": "bridge", "drop": .5, "volt": "6", "res": "8"}',
            {"kind": "three-phase-bridge", "drop": "0.7", "volt": "6", "res": "0"},
            {"kind": "half-wave", "drop": "0\u00007", "volt": "\t6", "res": "８"},
            {"kind": "half-wave", "drop": " 0.7 ", "volt": "６", "res": "8"},
            {"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8", "x": [[{"a": [{}]}], 1]},
        ]
        answers = jsonl(requests)
        self.assertEqual(len(answers), len(requests))
        self.assertEqual(answers[0]["lines"], reference_model.report("bridge", "0.7", "6", "8"))
        for answer in answers[1:13]:
            self.assertEqual(answer["error"], "usage", answer)
            self.assertTrue(answer["message"])
        self.assertEqual(answers[13], {"error": "EZeroDivide",
                                       "message": "Floating point division by zero"})
        self.assertEqual(answers[14], {"error": "EConvertError",
                                       "message": "'0\u00007' is not a valid floating point value"})
        self.assertEqual(answers[15]["message"], "'６' is not a valid floating point value")
        self.assertEqual(answers[16], answers[0])

    def test_megabyte_text_in_a_line(self):
        text = "9" * (3 << 20)
        answers = jsonl([{"kind": "bridge", "drop": text, "volt": "6", "res": "8"},
                         {"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"}])
        self.assertEqual(answers[0]["message"], "'%s' is not a valid floating point value" % text)
        self.assertIn("lines", answers[1])

    def test_deep_nesting_is_no_crash(self):
        deep = '{"kind": "bridge", "x": ' + "[" * 200000 + "]" * 200000 + "}"
        answers = jsonl([deep, "[" * 200000])
        self.assertEqual(answers[0]["error"], "usage")
        self.assertEqual(answers[1], {"error": "usage", "message": "not a valid JSON text"})

    def test_each_line_is_answered_before_the_next_is_read(self):
        # A script that keeps rectcalc open writes a request and waits for its
        # answer; the answer must come without the input being closed.
        environment = dict(os.environ, LC_ALL="C")
        process = subprocess.Popen(RECTCALC + ["--jsonl"], stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, env=environment)
        try:
            for res, expected in [("8", "负载电流:0.298125A"), ("0", None)]:
                request = {"kind": "half-wave", "drop": "0.7", "volt": "6", "res": res}
                process.stdin.write(json.dumps(request).encode() + b"\n")
                process.stdin.flush()
                ready, _, _ = select.select([process.stdout], [], [], 120)
                self.assertTrue(ready, "no answer while the input stays open")
                answer = json.loads(process.stdout.readline())
                if expected:
                    self.assertEqual(answer["lines"][2], expected)
                else:
                    self.assertEqual(answer["error"], "EZeroDivide")
        finally:
            process.stdin.close()
            self.assertEqual(process.stdout.read(), b"")
            process.stdout.close()
            self.assertEqual(process.wait(timeout=300), 0)

    def test_last_line_without_newline(self):
        result = run(["--jsonl"], b'{"kind":"bridge","drop":"0.7","volt":"6","res":"8"}')
        self.assertEqual(len(result.stdout.decode().splitlines()), 1)

    def test_decimal_separator_applies(self):
        answers = jsonl([{"kind": "bridge", "drop": "0,7", "volt": "6", "res": "8"},
                         '{"kind": "bridge", "drop": 0.7, "volt": 6, "res": 8}'],
                        ["--decimal-separator", ","], raw_numbers=True)
        self.assertEqual(answers[0]["lines"][1], "负载电压:4,77V")
        self.assertEqual(answers[0]["values"]["load_voltage"], "4.77")
        assert_values_match_lines(self, answers[0], sep=",")
        # A JSON number always has "."; it is read as the same number.
        self.assertEqual(answers[1], answers[0])

    def test_json_numbers_are_read_from_their_source_text(self):
        # The drop lies just above the midpoint between two doubles: read as
        # a binary double it is 9007199254740994, while the report's own
        # parser rounds it to the extended midpoint and then, ties to even, to
        # 9007199254740992, the secondary voltage, giving a zero load voltage.
        drop = "9007199254740993.0001"
        self.assertEqual(float(drop), 9007199254740994.0)
        cases = [
            (drop, "9007199254740992", "1"),
            ("0.7", "6", "8"),
            ("-2.5E-3", "1e3", "47"),
            ("-0", "0", "1E-400"),
            ("0.7", "1E400", "8"),
            ("1e4933", "6", "8"),
            ("123456789012345678901234567890", "6", "1e-320"),
        ]
        requests = []
        for texts in cases:
            requests.append('{"kind": "half-wave", "drop": %s, "volt": %s, "res": %s}' % texts)
        answers = jsonl(requests)
        for texts, answer in zip(cases, answers):
            self.assertEqual(answer, dict(expected_answer("half-wave", *texts),
                                          **({"values": answer["values"]}
                                             if "values" in answer else {})), texts)
        self.assertEqual(answers[0]["lines"][1], "负载电压:0V")
        self.assertEqual(reference_model.report("half-wave", repr(float(drop)),
                                                "9007199254740992", "1")[1], "负载电压:-0.9V")

    def test_german_locale_answers_like_the_c_locale(self):
        env = german_locale()
        requests = [{"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"},
                    '{"kind": "three-phase-bridge", "drop": 0.7, "volt": 220, "res": 1e2}',
                    {"kind": "half-wave", "drop": "0,7", "volt": "6", "res": "8"}]
        german = jsonl(requests, env=env)
        self.assertEqual(german, jsonl(requests))
        self.assertEqual(german[0]["lines"][1], "负载电压:4.77V")
        self.assertEqual(german[2]["error"], "EConvertError")
        # The report and the terminal table still follow the locale.
        report = run(["half-wave", "0,7", "6", "8"], env=env).stdout.decode()
        self.assertIn("负载电压:2,385V", report)
        table = run(["compare", "0,7", "6", "8"], env=env).stdout.decode()
        self.assertIn("2,385", table)
        csv_text = run(["compare", "--csv", "0.7", "6", "8"], env=env).stdout.decode()
        self.assertIn(",2.385,", csv_text)


_GERMAN = None


def german_locale():
    """Environment for a de_DE.UTF-8 run, generating the locale into a
    temporary folder when the system has none; skips when that fails."""
    global _GERMAN
    if _GERMAN is None:
        _GERMAN = {}
        candidates = [{"LC_ALL": "de_DE.UTF-8"}]
        if shutil.which("localedef"):
            folder = tempfile.mkdtemp(prefix="rectcalc-locale-")
            atexit.register(shutil.rmtree, folder, True)
            made = subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8",
                                   os.path.join(folder, "de_DE.UTF-8")], capture_output=True)
            if made.returncode in (0, 1) and os.path.isdir(os.path.join(folder, "de_DE.UTF-8")):
                candidates.append({"LC_ALL": "de_DE.UTF-8", "LOCPATH": folder})
        for env in candidates:
            result = run(["half-wave", "0,7", "6", "8"], env=env)
            if result.returncode == 0 and "2,385" in result.stdout.decode():
                _GERMAN = env
                break
    if not _GERMAN:
        raise unittest.SkipTest("the de_DE.UTF-8 locale is not available to rectcalc here")
    return _GERMAN


def display_width(text):
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in text)


class Compare(unittest.TestCase):
    # Only the three-phase bridge overflows: its load power is 5.4756e308 / 2.
    FAILING = ["0", "1e154", "2"]

    def test_table_lines_up_in_terminal_columns(self):
        result = run(["compare", "0.7", "6", "8"])
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        rows = result.stdout.decode().splitlines()
        self.assertEqual(len(rows), 9)
        header = rows[0]
        # Every value is right-aligned under its circuit's name.
        ends = []
        for kind in KINDS:
            ends.append(display_width(header[:header.index(kind) + len(kind)]))
        for row, label, unit in zip(rows[1:], LABELS, UNITS):
            self.assertTrue(row.startswith(label[:-1]), row)
            cells = row.split()
            values = cells[-5:]
            position = 0
            for value, end in zip(values, ends):
                position = row.index(value, position) + len(value)
                self.assertEqual(display_width(row[:position]), end, row)
        for kind, column in zip(KINDS, zip(*(row.split()[-5:] for row in rows[1:]))):
            self.assertEqual(list(column), line_numbers(reference_model.report(kind, "0.7", "6",
                                                                               "8")))

    def test_one_failing_circuit_shows_its_error_class(self):
        result = run(["compare", *self.FAILING])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "rectcalc: three-phase-bridge: Floating point overflow\n")
        for row in result.stdout.decode().splitlines()[1:]:
            self.assertTrue(row.endswith("  EOverflow"), row)
        for kind in KINDS[:4]:
            self.assertIn("lines", expected_answer(kind, *self.FAILING))

    def test_csv(self):
        result = run(["compare", "--csv", *self.FAILING])
        self.assertEqual(result.returncode, 1)
        text = result.stdout.decode()
        self.assertTrue(text.endswith("\r\n") and "\n" not in text.replace("\r\n", ""))
        rows = list(csv.reader(io.StringIO(text, newline="")))
        self.assertEqual(rows[0], ["quantity", "label", "unit"] + KINDS)
        self.assertEqual([row[0] for row in rows[1:]], KEYS)
        self.assertEqual([row[1] for row in rows[1:]], [label[:-1] for label in LABELS])
        self.assertEqual([row[2] for row in rows[1:]], UNITS)
        for index, kind in enumerate(KINDS[:4]):
            expected = line_numbers(reference_model.report(kind, *self.FAILING))
            self.assertEqual([row[3 + index] for row in rows[1:]], expected, kind)
        self.assertEqual({row[7] for row in rows[1:]}, {"EOverflow"})
        # Numbers use "." even with another separator for the inputs.
        comma = run(["compare", "--csv", "--decimal-separator", ",", "0,7", "6", "8"])
        rows = list(csv.reader(io.StringIO(comma.stdout.decode(), newline="")))
        self.assertEqual(rows[1][3], "2.385")

    def test_jsonl(self):
        result = run(["compare", "--jsonl", *self.FAILING])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout.count(b"\n"), 1)
        answer = json.loads(result.stdout, parse_float=str, parse_int=str)
        self.assertEqual(list(answer), KINDS)
        for kind in KINDS[:4]:
            self.assertEqual(answer[kind]["lines"],
                             reference_model.report(kind, *self.FAILING))
            assert_values_match_lines(self, answer[kind])
        self.assertEqual(answer["three-phase-bridge"],
                         {"error": "EOverflow", "message": "Floating point overflow"})


def sweep(kind, drop, volt, res, *extra):
    result = run(["sweep", kind, "--drop", drop, "--volt", volt, "--res", res, *extra])
    rows = list(csv.reader(io.StringIO(result.stdout.decode(), newline="")))
    return result, rows


def round15(value):
    """value (a Fraction or Decimal) as a text of at most 15 significant
    digits, rounded half away from zero, in the report's notation."""
    value = Fraction(value)
    if value == 0:
        return "0"
    sign = "-" if value < 0 else ""
    a = abs(value)
    e = 0  # a = 0.d1d2... x 10^e
    while Fraction(10) ** e <= a:
        e += 1
    while Fraction(10) ** (e - 1) > a:
        e -= 1
    scaled = a / Fraction(10) ** (e - 15)
    digits = int(scaled + Fraction(1, 2))
    if digits == 10 ** 15:
        digits, e = 10 ** 14, e + 1
    ds = str(digits).rstrip("0")
    if -3 <= e <= 15:
        if e <= 0:
            body = "0." + "0" * -e + ds
        else:
            body = ds[:e].ljust(e, "0") + ("." + ds[e:] if len(ds) > e else "")
    else:
        body = ds[0] + ("." + ds[1:] if len(ds) > 1 else "") + "E" + str(e - 1)
    return sign + body


def expected_points(first, last, count, logarithmic=False):
    a, b = Fraction(Decimal(first)), Fraction(Decimal(last))
    if count == 1:
        return [round15(a)]
    points = []
    for i in range(count):
        if i in (0, count - 1):
            points.append(round15(a if i == 0 else b))
        elif logarithmic:
            with localcontext() as context:
                context.prec = 60
                la, lb = Decimal(first).log10(), Decimal(last).log10()
                points.append(round15(Decimal(10) ** (la + (lb - la) * i / (count - 1))))
        else:
            points.append(round15((a * (count - 1 - i) + b * i) / (count - 1)))
    return points


class Sweep(unittest.TestCase):
    HEADER_TAIL = KEYS + ["error"]

    def test_exact_point_texts(self):
        for range_text, points in [
            ("1:2:5", ["1", "1.25", "1.5", "1.75", "2"]),
            ("0.1:0.3:3", ["0.1", "0.2", "0.3"]),
            ("2:1:3", ["2", "1.5", "1"]),
            ("0:1:4", ["0", "0.333333333333333", "0.666666666666667", "1"]),
            ("1e-6:1e-5:2", ["1E-6", "1E-5"]),
            ("5.5:9:1", ["5.5"]),
            ("1:1000:4:log", ["1", "10", "100", "1000"]),
            ("1:16:5:log", ["1", "2", "4", "8", "16"]),
            ("1:10:3:log", ["1", "3.16227766016838", "10"]),
            ("1e-300:1e300:4:log", ["1E-300", "1E-100", "1E100", "1E300"]),
            ("0.123456789012345678:0.2:2", ["0.123456789012346", "0.2"]),
        ]:
            result, rows = sweep("bridge", "0.7", range_text, "8")
            self.assertEqual(rows[0], ["volt"] + self.HEADER_TAIL, range_text)
            self.assertEqual([row[0] for row in rows[1:]], points, range_text)

    def test_points_against_exact_arithmetic(self):
        rng = random.Random(9)
        for _ in range(40):
            logarithmic = rng.random() < 0.5
            low = 1 if logarithmic else -99999
            first = "%.*fe%d" % (rng.randint(0, 12), rng.uniform(low, 99999), rng.randint(-30, 30))
            last = "%.*fe%d" % (rng.randint(0, 12), rng.uniform(1, 99999), rng.randint(-30, 30))
            count = rng.randint(2, 40)
            range_text = "%s:%s:%d%s" % (first, last, count, ":log" if logarithmic else "")
            result, rows = sweep("half-wave", "0.7", "6", range_text)
            self.assertEqual([row[0] for row in rows[1:]],
                             expected_points(first, last, count, logarithmic), range_text)

    def test_every_row_is_the_report_of_its_point(self):
        for kind, drop, volt, res, column in [
            ("half-wave", "0.7", "6", "1:1000:13:log", 0),
            ("three-phase-bridge", "0:1.4:8", "220", "100", 0),
            ("full-wave", "0.7", "-10:10:9", "8", 0),
        ]:
            result, rows = sweep(kind, drop, volt, res)
            self.assertEqual(rows[0][0], ["drop", "volt", "res"][[":" in t for t in (
                drop, volt, res)].index(True)])
            for row in rows[1:]:
                texts = [row[0] if ":" in t else t for t in (drop, volt, res)]
                expected = reference_model.report(kind, *texts)
                self.assertEqual(row[1:9], line_numbers(expected), (kind, texts))
                self.assertEqual(row[9], "")

    def test_failing_point_in_the_middle_and_the_sweep_goes_on(self):
        result, rows = sweep("bridge", "0.7", "6", "-1:1:5")
        self.assertEqual(result.returncode, 1)
        self.assertEqual([row[0] for row in rows[1:]], ["-1", "-0.5", "0", "0.5", "1"])
        self.assertEqual(rows[3], ["0"] + [""] * 8 + ["EZeroDivide: Floating point division by zero"])
        for row in rows[1:3] + rows[4:]:
            self.assertEqual(row[1:9], line_numbers(reference_model.report("bridge", "0.7", "6",
                                                                           row[0])))
        # Overflowing points are errors too, with their own class.
        result, rows = sweep("half-wave", "0.7", "1e300:1e310:3", "1e300")
        self.assertEqual([row[9] for row in rows[1:]],
                         ["", "EOverflow: Floating point overflow",
                          "EOverflow: Floating point overflow"])

    def test_csv_quoting(self):
        result, rows = sweep("bridge", 'a,"b', "6", "1:2:2")
        self.assertEqual(result.returncode, 1)
        message = "EConvertError: 'a,\"b' is not a valid floating point value"
        self.assertEqual([row[9] for row in rows[1:]], [message, message])
        raw = result.stdout.decode()
        self.assertIn('"EConvertError: \'a,""b\' is not a valid floating point value"\r\n', raw)
        self.assertTrue(raw.endswith("\r\n"))
        # A separator of "," makes the inputs contain commas; the CSV numbers keep ".".
        result, rows = sweep("bridge", "0,7", "6", "1,5:2:2", "--decimal-separator", ",")
        self.assertEqual([row[0] for row in rows[1:]], ["1.5", "2"])
        self.assertEqual(rows[1][1], "4.77")

    def test_bad_ranges_are_usage_errors(self):
        for range_text, why in [
            ("1:2:0", "N must be"), ("1:2:x", "N must be"), ("1:2:-3", "N must be"),
            ("1:2:", "N must be"), ("1:2:1000000001", "N must be"),
            ("a:2:3", "'a' is not a valid floating point value"),
            ("1::3", "'' is not a valid floating point value"),
            ("1:2", "FROM:TO:N"), ("1:2:3:lin", "FROM:TO:N"), ("1:2:3:log:x", "FROM:TO:N"),
            ("0:10:3:log", "above zero"), ("-1:10:3:log", "above zero"),
            ("-10:-1:3:log", "above zero"), ("1e-9999:1:3", "'1e-9999'"),
            ("0." + "0" * 20000 + "1:1:3", "too far apart"),
        ]:
            result, _ = sweep("bridge", "0.7", "6", range_text)
            self.assertEqual((result.returncode, result.stdout), (2, b""), range_text)
            self.assertIn(why, result.stderr.decode(), range_text)
        result, _ = sweep("bridge", "0:1:2", "6", "1:2:3")
        self.assertEqual(result.returncode, 2)
        self.assertIn("only one", result.stderr.decode())


def random_text(rng):
    """A number text as a user might type it, over a wide range of magnitudes."""
    style = rng.random()
    if style < 0.05:
        return rng.choice(["0", "-0", ".", "1e400", "1e-400", "1e-320", "abc", "", " 5 "])
    digits = "".join(rng.choice("0123456789") for _ in range(rng.randint(1, 22)))
    point = rng.randint(0, len(digits))
    text = digits[:point] + "." + digits[point:]
    if rng.random() < 0.2:
        text = "-" + text
    if style < 0.45:
        text += "e%d" % rng.randint(-330, 330)
    return text


class AgreesWithRationalModel(unittest.TestCase):
    def check(self, requests):
        answers = jsonl(requests, raw_numbers=True)
        self.assertEqual(len(answers), len(requests))
        for request, answer in zip(requests, answers):
            expected = expected_answer(request["kind"], request["drop"], request["volt"],
                                       request["res"])
            if "lines" in expected:
                self.assertEqual(answer["lines"], expected["lines"], request)
                assert_values_match_lines(self, answer, context=request)
            else:
                self.assertEqual(answer, expected, request)

    def test_random_reports(self):
        rng = random.Random(20261214)
        requests = []
        for _ in range(1500):
            requests.append({"kind": rng.choice(KINDS), "drop": random_text(rng),
                             "volt": random_text(rng), "res": random_text(rng)})
        self.check(requests)

    def test_tiny_values_near_the_decimal_exponent_cap(self):
        # Load currents around 1E-205 to 1E-264, where the decimal exponent
        # estimate is one too high and must be capped exactly.
        rng = random.Random(7)
        requests = []
        for exponent in range(-270, -200):
            for _ in range(6):
                mantissa = "%.17f" % rng.uniform(1, 10)
                requests.append({"kind": "half-wave", "drop": "0",
                                 "volt": "%se%d" % (mantissa, exponent), "res": "1"})
            requests.append({"kind": "half-wave", "drop": "0",
                             "volt": "9.99999999999999999e%d" % exponent, "res": "0.45"})
        self.check(requests)

    def test_default_pages_and_spec_examples(self):
        requests = [{"kind": kind, "drop": "0.7", "volt": volt, "res": res}
                    for kind in KINDS for volt, res in (("6", "8"), ("220", "100"), ("6", "7"),
                                                        ("1", "1"), ("6", "100000"))]
        self.check(requests)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    RECTCALC = sys.argv[1:]
    del sys.argv[1:]
    unittest.main(verbosity=1)
