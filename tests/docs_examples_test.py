"""The command examples of README.md and docs/*.md run, and print what they show.

usage: docs_examples_test.py [--update] BIN_DIR [EMULATOR ...]

Every fenced block marked ```console holds commands and their outputs: a line
that begins with "$ " is a command (a line ending in a backslash continues it
on the next line), and the lines after it, up to the next command or the end
of the block, are what it prints on standard output (standard error too where
the command itself says 2>&1). Each command runs in bash with PATH beginning
with BIN_DIR, so "rectcalc" is the one built there, and with LC_ALL=C.UTF-8;
the commands of one block share a temporary folder as their working folder,
so one may read a file an earlier one wrote. The output must be the shown
text exactly, except that a CRLF line end (CSV's) is compared as a plain line
end, which a Markdown file cannot keep. A mismatch is reported with its file
and line and a diff.

With EMULATOR (for a cross build, e.g. qemu-aarch64 -L /usr/aarch64-linux-gnu)
"rectcalc" runs BIN_DIR/rectcalc under it.

--update rewrites the shown outputs in place from what the commands print:
for a deliberate change of an output, to be read over before it is committed.
"""
import difflib
import glob
import os
import shlex
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TIMEOUT_SECONDS = 120


class Example:
    def __init__(self, path, line, command, indent, first, end, expected):
        self.path = path          # the Markdown file
        self.line = line          # 1-based line of the command's "$ "
        self.command = command    # the command as bash reads it
        self.indent = indent      # the fence's indentation, kept on each output line
        self.first = first        # 0-based index of the first output line
        self.end = end            # 0-based index after the last output line
        self.expected = expected  # the shown output, lines without their indentation


def documents():
    """README.md and docs/*.md, in a fixed order."""
    return [os.path.join(ROOT, "README.md")] + sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))


def blocks(lines):
    """(indent, first, end) of each ```console block: the indices of its body."""
    found = []
    index = 0
    while index < len(lines):
        text = lines[index]
        if text.strip() == "```console":
            indent = text[:len(text) - len(text.lstrip())]
            body = index + 1
            close = body
            while close < len(lines) and lines[close].strip() != "```":
                close += 1
            if close == len(lines):
                raise ValueError("line %d: a console block without its closing fence" % (index + 1))
            found.append((indent, body, close))
            index = close
        index += 1
    return found


def examples(path, lines):
    """The examples of one file, block by block: a list of lists."""
    result = []
    for indent, first, end in blocks(lines):
        body = [text[len(indent):] if text.startswith(indent) else text.lstrip()
                for text in lines[first:end]]
        block = []
        index = 0
        while index < len(body):
            if not body[index].startswith("$ "):
                raise ValueError("%s:%d: output before the block's first command"
                                 % (path, first + index + 1))
            start = index
            parts = [body[index][2:]]
            while parts[-1].endswith("\\") and index + 1 < len(body):
                index += 1
                parts.append(body[index])
            index += 1
            output_start = index
            while index < len(body) and not body[index].startswith("$ "):
                index += 1
            block.append(Example(path, first + start + 1, "\n".join(parts), indent,
                                 first + output_start, first + index,
                                 body[output_start:index]))
        result.append(block)
    return result


def command_path(bin_dir, emulator, scratch):
    """The PATH folder that provides rectcalc: BIN_DIR, or a wrapper around it."""
    if not emulator:
        return bin_dir
    wrapper_dir = os.path.join(scratch, "bin")
    os.makedirs(wrapper_dir)
    wrapper = os.path.join(wrapper_dir, "rectcalc")
    with open(wrapper, "w", encoding="utf-8") as file:
        file.write("#!/bin/sh\nexec %s \"$@\"\n"
                   % " ".join(shlex.quote(word) for word in emulator
                              + [os.path.join(bin_dir, "rectcalc")]))
    os.chmod(wrapper, 0o755)
    return wrapper_dir


def run(example, folder, environment):
    result = subprocess.run(["bash", "-c", example.command], cwd=folder, env=environment,
                            stdin=subprocess.DEVNULL, capture_output=True,
                            timeout=TIMEOUT_SECONDS)
    output = result.stdout.decode("utf-8", errors="replace").replace("\r\n", "\n")
    return output, result.stderr.decode("utf-8", errors="replace")


def shown(lines):
    return "".join(line + "\n" for line in lines)


def main(arguments):
    update = "--update" in arguments
    arguments = [argument for argument in arguments if argument != "--update"]
    if not arguments:
        sys.stderr.write(__doc__)
        return 2
    bin_dir = os.path.abspath(arguments[0])
    emulator = arguments[1:]
    if not os.path.isfile(os.path.join(bin_dir, "rectcalc")):
        sys.stderr.write("no rectcalc in %s\n" % bin_dir)
        return 2

    failures = 0
    updated = 0
    count = 0
    with tempfile.TemporaryDirectory() as scratch:
        environment = dict(os.environ, LC_ALL="C.UTF-8")
        environment.pop("BASH_ENV", None)
        environment["PATH"] = command_path(bin_dir, emulator, scratch) + os.pathsep \
            + environment.get("PATH", os.defpath)
        for path in documents():
            with open(path, encoding="utf-8") as file:
                lines = file.read().split("\n")
            name = os.path.relpath(path, ROOT)
            replacements = []
            for block_number, block in enumerate(examples(name, lines)):
                folder = os.path.join(scratch, "%s-%d" % (name.replace(os.sep, "-"), block_number))
                os.makedirs(folder)
                for example in block:
                    count += 1
                    output, errors = run(example, folder, environment)
                    expected = shown(example.expected)
                    if output == expected:
                        continue
                    if update:
                        replacements.append((example, output))
                        updated += 1
                        print("%s:%d: updated" % (name, example.line))
                        continue
                    failures += 1
                    print("%s:%d: the output differs from the shown one: $ %s"
                          % (name, example.line, example.command))
                    sys.stdout.writelines(difflib.unified_diff(
                        expected.splitlines(True), output.splitlines(True),
                        "shown", "printed"))
                    if errors:
                        print("standard error:\n" + errors.rstrip("\n"))
            if replacements:
                # From the end, so that the earlier indices hold.
                for example, output in reversed(replacements):
                    if output and not output.endswith("\n"):
                        raise ValueError("%s:%d: an output without a final line end cannot be "
                                         "shown" % (name, example.line))
                    lines[example.first:example.end] = [
                        (example.indent + text) if text else text
                        for text in output.split("\n")[:-1]]
                with open(path, "w", encoding="utf-8") as file:
                    file.write("\n".join(lines))
    if count == 0:
        print("no console examples found")
        return 1
    if update:
        print("%d examples, %d updated" % (count, updated))
    else:
        print("%d examples, %d differ" % (count, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
