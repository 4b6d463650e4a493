#!/usr/bin/env python3
"""Runs one debugger case: NAME.commands beside its program, with the
expected transcript NAME.transcript.

The program (a text program in the same folder) is assembled with
`progstool asm` in a fresh temporary folder, with its source copied beside
it; asm writes its line table. Then `progstool debug --commands NAME.commands`
runs it there; standard output and the exit status must match, and standard
error must be empty.

Directives, comment lines at the top of the commands file (the debugger
skips comment lines):
  # program: FILE.pasm    the program (required)
  # exit: N               expected exit status (default 0)
  # args: word ...        free arguments after the program file
  # stdin: FILE           a file beside the case fed as standard input
  # lines: no             run without a line table
  # source-dir: DIR       put the program's source in DIR of the folder
                          (not beside the program) and pass --source-dir DIR
  # options: --opt ...    more options of progstool debug (limits, --record)
  # tool: run --lines     run `progstool run --lines` instead of the
                          debugger; the output without its FILE:LINE parts
                          must be progsvm's (behind a fatal Error: line it
                          may go on with the failing statement and the call
                          chain), `progstool run` without --lines
                          must print exactly progsvm's output with the table
                          present, and a table that does not match must be
                          ignored with one warning

With --update the transcript is (re)written from the run.
"""
import argparse
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 60


def read_directives(path):
    d = {"program": None, "exit": 0, "args": [], "stdin": None, "lines": True, "tool": None, "source_dir": None,
         "options": [], "stderr": ""}
    with open(path, encoding="utf-8") as f:
        for line in f:
            text = line.strip()
            if not text.startswith("#"):
                break
            key, sep, value = text[1:].strip().partition(":")
            key, value = key.strip(), value.strip()
            if not sep:
                continue
            if key == "program":
                d["program"] = value
            elif key == "exit":
                d["exit"] = int(value)
            elif key == "args":
                d["args"] = value.split()
            elif key == "stdin":
                d["stdin"] = value
            elif key == "lines":
                d["lines"] = value != "no"
            elif key == "tool":
                d["tool"] = value.split()
            elif key == "source-dir":
                d["source_dir"] = value
            elif key == "options":
                d["options"] = value.split()
            elif key == "stderr":
                d["stderr"] += value + "\n"
    if not d["program"]:
        sys.exit(f"{path}: expected a '# program: FILE.pasm' line")
    return d


def run(command, cwd, stdin_path):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    try:
        return subprocess.run(command, cwd=cwd, stdin=stdin, capture_output=True, timeout=TIMEOUT)
    finally:
        if stdin_path:
            stdin.close()


def show(data):
    return data.decode("utf-8", errors="backslashreplace")


def diff(expected, got, name):
    return "".join(difflib.unified_diff(expected.splitlines(True), got.splitlines(True), name, "got"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--progsvm", required=True)
    parser.add_argument("--progstool", required=True)
    parser.add_argument("--update", action="store_true")
    parser.add_argument("commands")
    args = parser.parse_args()
    args.progsvm, args.progstool = os.path.abspath(args.progsvm), os.path.abspath(args.progstool)
    commands = os.path.abspath(args.commands)
    folder = os.path.dirname(commands)
    d = read_directives(commands)
    transcript = os.path.splitext(commands)[0] + ".transcript"
    stdin_path = os.path.join(folder, d["stdin"]) if d["stdin"] else None
    failures = []

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, d["program"])
        shutil.copy(os.path.join(folder, d["program"]), source)
        program = os.path.splitext(d["program"])[0] + ".dat"
        table = os.path.join(work, os.path.splitext(d["program"])[0] + ".lno")
        r = run([args.progstool, "asm"] + ([] if d["lines"] else ["--no-lines"]) + [d["program"], "-o", program],
                work, None)
        if r.returncode != 0 or os.path.exists(table) != d["lines"]:
            sys.exit(f"asm failed or wrote no line table: {show(r.stderr)}")
        options = list(d["options"])
        if d["source_dir"]:
            os.mkdir(os.path.join(work, d["source_dir"]))
            os.rename(source, os.path.join(work, d["source_dir"], d["program"]))
            options += ["--source-dir", d["source_dir"]]

        if d["tool"] == ["run", "--lines"]:
            command = [args.progstool, "run", "--lines", program] + d["args"]
        else:
            command = [args.progstool, "debug", "--commands", commands] + options + [program] + d["args"]
        r = run(command, work, stdin_path)
        got = show(r.stdout)
        if r.returncode != d["exit"]:
            failures.append(f"exit status {r.returncode}, expected {d['exit']}")
        if show(r.stderr) != d["stderr"]:
            failures.append("standard error not as its '# stderr:' lines say:\n" + show(r.stderr))

        if d["tool"] == ["run", "--lines"]:
            plain = run([args.progsvm, program] + d["args"], work, stdin_path)
            # Stack trace lines ("FILE : NAME") gain " [FILE:LINE]", trace lines
            # (which end in a blank) "[FILE:LINE]".
            def strip(line):
                if re.match(r"^ *\S+ : ", line):
                    return re.sub(r" \[[^\[\]]*:\d+\]$", "", line)
                return re.sub(r"\[[^\[\]]*:\d+\]$", "", line)
            # A run of identical stack trace lines shows its first line and
            # "... N more frames of NAME [FILE:LINE]": N copies of that line.
            lines = []
            for line in got.splitlines(True):
                more = re.match(r"^ +\.\.\. (\d+) more frames of (\S+) \[[^\[\]]*:\d+\]\n$", line)
                if more and lines and lines[-1].endswith(" : " + more.group(2) + "\n"):
                    lines += [lines[-1]] * int(more.group(1))
                else:
                    lines.append(strip(line[:-1]) + "\n" if line.endswith("\n") else strip(line))
            stripped = "".join(lines)
            expected_plain = show(plain.stdout)
            # Behind progsvm's last line, a fatal Error: line, run --lines
            # adds the failing statement and the stack trace, which ends
            # with the invocation's own frame.
            added = stripped[len(expected_plain):] if stripped.startswith(expected_plain) else None
            fatal = expected_plain.splitlines()[-1:] and expected_plain.splitlines()[-1].startswith("Error:")
            if added is None or (added and not (fatal and added.endswith("\n<NO FUNCTION>\n"))):
                failures.append("run --lines without its FILE:LINE parts differs from progsvm:\n" +
                                diff(expected_plain, stripped, "progsvm"))
            if got == show(plain.stdout):
                failures.append("run --lines shows no FILE:LINE at all")
            without = run([args.progstool, "run", program] + d["args"], work, stdin_path)
            if without.stdout != plain.stdout or without.returncode != plain.returncode:
                failures.append("run without --lines differs from progsvm with a line table present:\n" +
                                diff(show(plain.stdout), show(without.stdout), "progsvm"))
            # A table of another program: ignored with one warning, output as progsvm's.
            with open(table, "r+b") as f:
                f.seek(20)
                f.write(b"\x01\x00\x00\x00")
            stale = run(command, work, stdin_path)
            warnings = [w for w in show(stale.stderr).splitlines() if w + "\n" not in d["stderr"]]
            if stale.stdout != plain.stdout:
                failures.append("a stale table changed the output:\n" +
                                diff(show(plain.stdout), show(stale.stdout), "progsvm"))
            if len(warnings) != 1 or "does not match" not in warnings[0] or "statement count" not in warnings[0]:
                failures.append(f"a stale table gave these warnings, expected one: {warnings}")

    if args.update:
        with open(transcript, "w", encoding="utf-8") as f:
            f.write(got)
        print(f"wrote {transcript}")
        return 0
    try:
        with open(transcript, encoding="utf-8") as f:
            expected = f.read()
    except FileNotFoundError:
        expected = None
        failures.append(f"no transcript {transcript} (run with --update to write it)")
    if expected is not None and got != expected:
        failures.append("transcript differs:\n" + diff(expected, got, os.path.basename(transcript)))
    if failures:
        print(f"FAIL {os.path.basename(commands)}")
        for f in failures:
            print(f)
        return 1
    return 0


sys.exit(main())
