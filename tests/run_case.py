#!/usr/bin/env python3
"""Runs one end-to-end case: a text program NAME.pasm with its expected
standard output in NAME.expect beside it.

The case is assembled with `progstool asm` and run in a fresh temporary
folder as working directory, with the program file there as progs.dat.
Standard output and the exit status must match exactly.

Directives, one per line, in the comment lines at the top of the case:
  ; exit: N               expected exit status (default 0)
  ; args: word word ...   free arguments after the program file
  ; stdin: FILE           a file beside the case fed as standard input
                          (default: empty input)
  ; env: NAME=VALUE       one environment variable (the line may repeat)
  ; tool: spawn FILE      run `progstool spawn progs.dat FILE` instead;
                          FILE beside the case is copied into the folder
  ; tool: run --profile   run `progstool run --profile progs.dat ARGS`

With --update the expected output file is (re)written from the run, and
the exit directive is set to the run's status: an existing one gets the new
number, a missing one is added behind the leading comment lines when the
status is not 0.

--progsvm and --progstool default to build/progsvm and build/progstool of
the repository that holds this script.
"""
import argparse
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

TIMEOUT = 60
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def read_directives(path):
    """Reads the directives of the leading comment block."""
    d = {"exit": 0, "args": [], "stdin": None, "env": {}, "tool": None}
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            if not text:
                continue
            if not text.startswith(";"):
                break
            body = text[1:].strip()
            key, sep, value = body.partition(":")
            key, value = key.strip(), value.strip()
            if not sep or key not in d:
                continue
            if key == "exit":
                try:
                    d["exit"] = int(value)
                except ValueError:
                    sys.exit(f"{path}:{number}: expected a number after 'exit:'")
            elif key == "args":
                d["args"] = value.split()
            elif key == "stdin":
                d["stdin"] = value
            elif key == "env":
                name, eq, val = value.partition("=")
                if not eq or not name:
                    sys.exit(f"{path}:{number}: expected NAME=VALUE after 'env:'")
                d["env"][name] = val
            elif key == "tool":
                words = value.split()
                if words[:1] == ["spawn"] and len(words) == 2:
                    d["tool"] = ("spawn", words[1])
                elif words == ["run", "--profile"]:
                    d["tool"] = ("profile", None)
                else:
                    sys.exit(f"{path}:{number}: expected 'spawn FILE' or 'run --profile' after 'tool:'")
    return d


def write_exit_directive(path, status):
    """Sets the exit directive of the case at [path] to [status]: the first
    one in the leading comment lines is rewritten; without one, a line is
    added behind those comment lines unless [status] is 0."""
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        lines = f.readlines()
    header_end = 0
    for number, line in enumerate(lines):
        text = line.strip()
        if text and not text.startswith(";"):
            break
        if text.startswith(";"):
            header_end = number + 1
            key, sep, _ = text[1:].strip().partition(":")
            if sep and key.strip() == "exit":
                indent = line[: len(line) - len(line.lstrip())]
                ending = "\r\n" if line.endswith("\r\n") else "\n"
                new = f"{indent}; exit: {status}{ending}"
                if new != line:
                    lines[number] = new
                    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
                        f.writelines(lines)
                return
    if status == 0:
        return
    lines.insert(header_end, f"; exit: {status}\n")
    with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
        f.writelines(lines)


def show(data):
    return data.decode("utf-8", errors="backslashreplace")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--progsvm", default=os.path.join(REPO, "build", "progsvm"))
    parser.add_argument("--progstool", default=os.path.join(REPO, "build", "progstool"))
    parser.add_argument("--update", action="store_true", help="write NAME.expect from this run")
    parser.add_argument("case")
    opts = parser.parse_args()
    opts.progsvm = os.path.abspath(opts.progsvm)
    opts.progstool = os.path.abspath(opts.progstool)

    case = os.path.abspath(opts.case)
    folder = os.path.dirname(case)
    expect_path = case[: -len(".pasm")] + ".expect" if case.endswith(".pasm") else case + ".expect"
    d = read_directives(case)

    with tempfile.TemporaryDirectory(prefix="progsvm-case-") as work:
        asm = subprocess.run([opts.progstool, "asm", case, "-o", os.path.join(work, "progs.dat")],
                             capture_output=True, timeout=TIMEOUT)
        if asm.returncode != 0:
            print(f"FAIL {opts.case}: progstool asm exited with {asm.returncode}")
            sys.stdout.write(show(asm.stdout) + show(asm.stderr))
            return 1

        if d["tool"] and d["tool"][0] == "spawn":
            shutil.copy(os.path.join(folder, d["tool"][1]), work)
            command = [opts.progstool, "spawn", "progs.dat", os.path.basename(d["tool"][1])]
        elif d["tool"]:
            command = [opts.progstool, "run", "--profile", "progs.dat"] + d["args"]
        else:
            command = [opts.progsvm, "progs.dat"] + d["args"]

        env = dict(os.environ)
        env.update(d["env"])
        stdin = open(os.path.join(folder, d["stdin"]), "rb") if d["stdin"] else subprocess.DEVNULL
        try:
            run = subprocess.run(command, cwd=work, env=env, stdin=stdin, capture_output=True, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            print(f"FAIL {opts.case}: no end within {TIMEOUT} seconds")
            return 1
        finally:
            if d["stdin"]:
                stdin.close()

    if opts.update:
        with open(expect_path, "wb") as f:
            f.write(run.stdout)
        write_exit_directive(case, run.returncode)
        print(f"wrote {expect_path} and the exit directive (exit status {run.returncode})")
        return 0

    try:
        with open(expect_path, "rb") as f:
            expected = f.read()
    except OSError:
        print(f"FAIL {opts.case}: no {os.path.basename(expect_path)}; the output was:")
        sys.stdout.write(show(run.stdout))
        return 1

    failed = False
    if run.stdout != expected:
        failed = True
        print(f"FAIL {opts.case}: standard output differs")
        diff = difflib.unified_diff(show(expected).splitlines(True), show(run.stdout).splitlines(True),
                                    "expected", "actual")
        sys.stdout.writelines(line if line.endswith("\n") else line + "\n" for line in diff)
    if run.returncode != d["exit"]:
        failed = True
        print(f"FAIL {opts.case}: exit status {run.returncode}, expected {d['exit']}")
    if failed and run.stderr:
        print("standard error:")
        sys.stdout.write(show(run.stderr))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
