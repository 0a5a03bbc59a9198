"""Large inputs through rectcalc --jsonl: a 50 MB line and a 1,000,000-line batch.

Each ends in the right answers, in time that grows linearly with the size, and
with memory that stays a small multiple of the longest line (and does not grow
with the number of lines). The bounds are generous on purpose: they catch
quadratic work and memory that piles up, not a few per cent.

usage: large_inputs_test.py PATH_TO_RECTCALC
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import reference_model  # noqa: E402

RECTCALC = None
MB = 1000 * 1000
HEAD = b'{"kind": "half-wave", "drop": "0.7", "volt": "6", "res": "'
TAIL = b'"}\n'


# Runs rectcalc --jsonl from one file into another and prints the seconds and
# its peak resident KiB. It runs in a fresh interpreter: a child's peak counts
# the memory of the process it was forked from, and this test's own process
# may have grown large while it read answers.
MEASURE = """
import os, subprocess, sys, time
rectcalc, input_path, output_path = sys.argv[1:]
with open(input_path, "rb") as source, open(output_path, "wb") as sink:
    start = time.perf_counter()
    process = subprocess.Popen([rectcalc, "--jsonl"], stdin=source, stdout=sink)
    _, status, usage = os.wait4(process.pid, 0)
    print(time.perf_counter() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status))
"""


def run_file(input_path, output_path):
    """Runs rectcalc --jsonl from one file into another; returns seconds and peak KiB."""
    env = dict(os.environ, LC_ALL="C")
    result = subprocess.run([sys.executable, "-c", MEASURE, RECTCALC, input_path, output_path],
                            capture_output=True, env=env, check=True, timeout=600)
    seconds, kib, code = result.stdout.split()
    assert int(code) == 0, f"rectcalc exited with {code.decode()}"
    return float(seconds), int(kib)


def without_values(answer):
    """A report answer without its numeric "values" member, which is checked elsewhere."""
    return {key: value for key, value in answer.items() if key != "values"}


def write_chunks(path, pieces):
    with open(path, "wb") as out:
        for piece in pieces:
            out.write(piece)


def repeated(byte, count, chunk=1 << 20):
    block = byte * chunk
    while count >= chunk:
        yield block
        count -= chunk
    yield byte * count


class LongLine(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.folder.name, "in.jsonl")
        self.output = os.path.join(self.folder.name, "out.jsonl")

    def tearDown(self):
        self.folder.cleanup()

    def digits_line(self, size):
        write_chunks(self.input, [HEAD, *repeated(b"1", size), TAIL])
        return run_file(self.input, self.output)

    def test_fifty_megabytes_of_digits_are_rejected_whole(self):
        small_seconds, small_kib = self.digits_line(5 * MB)
        seconds, kib = self.digits_line(50 * MB)
        print(f"\n5 MB line: {small_seconds:.2f} s, peak {small_kib // 1024} MiB; "
              f"50 MB line: {seconds:.2f} s, peak {kib // 1024} MiB")
        with open(self.output, "rb") as answer:
            text = answer.read()
        expected_start = b"{\"error\": \"EConvertError\", \"message\": \"'"
        expected_end = b"' is not a valid floating point value\", \"field\": \"res\"}\n"
        self.assertTrue(text.startswith(expected_start), text[:80])
        self.assertTrue(text.endswith(expected_end), text[-80:])
        quoted = text[len(expected_start):-len(expected_end)]
        self.assertEqual(len(quoted), 50 * MB)
        self.assertEqual(quoted.count(b"1"), 50 * MB)
        # Ten times the text: ten times the time, and three times that again.
        self.assertLess(seconds, 30 * small_seconds + 1.0)
        # The line, its copy in the parser, the quoted message and the answer.
        self.assertLess(kib * 1024, 8 * 50 * MB + 64 * MB)

    def test_fifty_megabytes_of_spaces_around_a_number_give_the_report(self):
        half = 25 * MB
        write_chunks(self.input, [HEAD, *repeated(b" ", half), b"8", *repeated(b" ", half), TAIL])
        seconds, kib = run_file(self.input, self.output)
        print(f"\n50 MB of spaces around 8: {seconds:.2f} s, peak {kib // 1024} MiB")
        with open(self.output, "rb") as answer:
            self.assertEqual(without_values(json.loads(answer.read())),
                             {"lines": reference_model.report("half-wave", "0.7", "6", "8")})
        self.assertLess(kib * 1024, 8 * 50 * MB + 64 * MB)


class ManyLines(unittest.TestCase):
    # A report, two calculation errors and a line that is not JSON, in turn.
    REQUESTS = [
        (b'{"kind": "half-wave", "drop": "0.7", "volt": "6", "res": "8"}',
         {"lines": reference_model.report("half-wave", "0.7", "6", "8")}),
        (b'{"kind": "bridge", "drop": "0.7", "volt": "6", "res": "0"}',
         {"error": "EZeroDivide", "message": "Floating point division by zero"}),
        (b'{"kind": "three-phase-bridge", "drop": "0.7", "volt": "220", "res": "abc"}',
         {"error": "EConvertError", "message": "'abc' is not a valid floating point value",
          "field": "res"}),
        (b"not json", {"error": "usage", "message": "not a valid JSON text"}),
    ]

    def batch(self, folder, count):
        input_path = os.path.join(folder, "in.jsonl")
        output_path = os.path.join(folder, "out.jsonl")
        block = b"".join(request + b"\n" for request, _ in self.REQUESTS)
        write_chunks(input_path, (block for _ in range(count // len(self.REQUESTS))))
        seconds, kib = run_file(input_path, output_path)
        return seconds, kib, output_path

    def test_a_million_lines_get_a_million_answers(self):
        with tempfile.TemporaryDirectory() as folder:
            small_seconds, small_kib, _ = self.batch(folder, 100_000)
            seconds, kib, output_path = self.batch(folder, 1_000_000)
            print(f"\n100,000 lines: {small_seconds:.2f} s, peak {small_kib // 1024} MiB; "
                  f"1,000,000 lines: {seconds:.2f} s, peak {kib // 1024} MiB")
            expected = [json.dumps(answer, ensure_ascii=False) for _, answer in self.REQUESTS]
            count = 0
            with open(output_path, encoding="utf-8") as answers:
                for count, line in enumerate(answers, start=1):
                    answer = without_values(json.loads(line))
                    if json.dumps(answer, ensure_ascii=False) != expected[(count - 1) % 4]:
                        self.fail(f"line {count}: {line[:200]}")
            self.assertEqual(count, 1_000_000)
        self.assertLess(seconds, 30 * small_seconds + 1.0)
        # Lines are answered as they come: ten times the lines, the same memory.
        self.assertLess(kib, small_kib + 16 * 1024)


if __name__ == "__main__":
    RECTCALC = sys.argv.pop()
    unittest.main(verbosity=2)
