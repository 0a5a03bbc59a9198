"""End-to-end tests of rectcalc, and a comparison with the rational model.

usage: rectcalc_test.py PATH_TO_RECTCALC
"""
import json
import os
import random
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_model  # noqa: E402

RECTCALC = None
KINDS = list(reference_model.TABLE)


def run(args, stdin=b""):
    env = dict(os.environ, LC_ALL="C")
    return subprocess.run([RECTCALC] + args, input=stdin, capture_output=True, env=env,
                          timeout=120)


def jsonl(requests, extra_args=()):
    lines = [r if isinstance(r, str) else json.dumps(r) for r in requests]
    result = run(["--jsonl", *extra_args], ("\n".join(lines) + "\n").encode())
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.decode().splitlines()]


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
                                               "3"], ["--jsonl", "bridge"], []):
            result = run(args)
            self.assertEqual(result.returncode, 2, args)
            self.assertIn(b"usage:", result.stderr)
            self.assertEqual(result.stdout, b"")

    def test_help(self):
        result = run(["--help"])
        self.assertEqual(result.returncode, 0)
        self.assertIn(b"usage:", result.stdout)

    def test_decimal_separator_option(self):
        result = run(["--decimal-separator", ",", "half-wave", "0,7", "6", "8"])
        self.assertEqual(result.stdout.decode().splitlines(),
                         reference_model.report("half-wave", "0,7", "6", "8", sep=","))
        self.assertIn("负载电压:2,385V", result.stdout.decode())

    def test_huge_argument(self):
        text = "1" * 100000  # one argument may hold at most 128 KiB
        result = run(["bridge", text, "6", "8"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr.decode(),
                         "'%s' is not a valid floating point value\n" % text)


class JsonLines(unittest.TestCase):
    def test_mixed_batch_keeps_order_and_goes_on(self):
        requests = [
            {"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"},
            "not json",
            "",
            "[1, 2]",
            {"kind": "bridge", "drop": "0.7", "volt": "6"},
            {"kind": "bridge", "drop": 0.7, "volt": "6", "res": "8"},
            {"kind": "triangle", "drop": "0.7", "volt": "6", "res": "8"},
            {"kind": "three-phase-bridge", "drop": "0.7", "volt": "6", "res": "0"},
            {"kind": "half-wave", "drop": "0\u00007", "volt": "\t6", "res": "８"},
            {"kind": "half-wave", "drop": " 0.7 ", "volt": "６", "res": "8"},
        ]
        answers = jsonl(requests)
        self.assertEqual(len(answers), len(requests))
        self.assertEqual(answers[0], {"lines": reference_model.report("bridge", "0.7", "6", "8")})
        for answer in answers[1:7]:
            self.assertEqual(answer["error"], "usage")
            self.assertTrue(answer["message"])
        self.assertEqual(answers[7], {"error": "EZeroDivide",
                                      "message": "Floating point division by zero"})
        self.assertEqual(answers[8], {"error": "EConvertError",
                                      "message": "'0\u00007' is not a valid floating point value"})
        self.assertEqual(answers[9]["message"], "'６' is not a valid floating point value")

    def test_megabyte_text_in_a_line(self):
        text = "9" * (3 << 20)
        answers = jsonl([{"kind": "bridge", "drop": text, "volt": "6", "res": "8"},
                         {"kind": "bridge", "drop": "0.7", "volt": "6", "res": "8"}])
        self.assertEqual(answers[0]["message"], "'%s' is not a valid floating point value" % text)
        self.assertIn("lines", answers[1])

    def test_last_line_without_newline(self):
        result = run(["--jsonl"], b'{"kind":"bridge","drop":"0.7","volt":"6","res":"8"}')
        self.assertEqual(len(result.stdout.decode().splitlines()), 1)

    def test_decimal_separator_applies(self):
        answers = jsonl([{"kind": "bridge", "drop": "0,7", "volt": "6", "res": "8"}],
                        ["--decimal-separator", ","])
        self.assertEqual(answers[0]["lines"][1], "负载电压:4,77V")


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
    def test_random_reports(self):
        rng = random.Random(20261214)
        requests = []
        for _ in range(1500):
            requests.append({"kind": rng.choice(KINDS), "drop": random_text(rng),
                             "volt": random_text(rng), "res": random_text(rng)})
        answers = jsonl(requests)
        for request, answer in zip(requests, answers):
            expected = reference_model.report(request["kind"], request["drop"],
                                              request["volt"], request["res"])
            if isinstance(expected, list):
                self.assertEqual(answer, {"lines": expected}, request)
            else:
                self.assertEqual(answer, {"error": expected[0], "message": expected[1]}, request)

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
        answers = jsonl(requests)
        for request, answer in zip(requests, answers):
            expected = reference_model.report(request["kind"], request["drop"],
                                              request["volt"], request["res"])
            self.assertEqual(answer, {"lines": expected}, request)


if __name__ == "__main__":
    RECTCALC = sys.argv.pop(1)
    unittest.main(verbosity=1)
