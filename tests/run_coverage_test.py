#!/usr/bin/env python3
"""Coverage of run --coverage: counts by source line added over two runs,
the summary on standard error, the statement listing when there is no line
table, refusals to replace files that are not ours, and genhtml rendering
each tracefile (skipped, status 77, when lcov is not installed; every other
check has run by then).

usage: run_coverage_test.py --progsvm P --progstool T CASES_DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)


def records(path):
    """The tracefile as {SF: {"DA": {line: count}, "FNDA": {name: count}, "FN": {name: line}, key: value}}."""
    out, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            key, _, value = line.partition(":")
            if key == "SF":
                current = out.setdefault(value, {"DA": {}, "FNDA": {}, "FN": {}})
            elif line == "end_of_record":
                current = None
            elif key == "DA":
                number, count = value.split(",")[:2]
                current["DA"][int(number)] = int(count)
            elif key == "FNDA":
                count, name = value.split(",", 1)
                current["FNDA"][name] = int(count)
            elif key == "FN":
                number, name = value.split(",", 1)
                current["FN"][name] = int(number)
            elif current is not None and key in ("LF", "LH", "FNF", "FNH"):
                current[key] = int(value)
    return out


def source_lines(pasm, pattern):
    """Line numbers of the lines of [pasm] that match [pattern]."""
    with open(pasm, encoding="utf-8") as f:
        return [n for n, text in enumerate(f, 1) if re.search(pattern, text)]


def genhtml(tracefile, work, name):
    out = os.path.join(work, name)
    r = run(["genhtml", "--quiet", "-o", out, tracefile], work)
    check(r.returncode == 0 and os.path.exists(os.path.join(out, "index.html")),
          f"genhtml on {tracefile} failed: {r.stderr.decode(errors='replace')}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--progsvm", required=True)
    parser.add_argument("--progstool", required=True)
    parser.add_argument("cases")
    args = parser.parse_args()
    tool, vm = os.path.abspath(args.progstool), os.path.abspath(args.progsvm)
    with tempfile.TemporaryDirectory() as work:
        pasm = os.path.join(work, "heal.pasm")
        shutil.copy(os.path.join(args.cases, "heal.pasm"), pasm)
        assert run([tool, "asm", "heal.pasm", "-o", "heal.dat"], work).returncode == 0
        check(os.path.exists(os.path.join(work, "heal.lno")), "asm wrote no line table")
        plain = run([vm, "heal.dat"], work)

        # Two runs add up in one file; the program's output stays progsvm's.
        for _ in range(2):
            r = run([tool, "run", "--coverage=cov.info", "heal.dat"], work)
            check(r.stdout == plain.stdout and r.returncode == plain.returncode,
                  "run --coverage changed the program's output or status")
        summary = r.stderr.decode()
        check(re.search(r"^coverage: \d+ of \d+ statements run", summary, re.M), f"no summary: {summary}")
        check(re.search(r"^\s+11/11\s+heal$", summary, re.M), f"heal's statements not all run: {summary}")
        check(re.search(r"^\s+9/9\s+report$", summary, re.M), f"report's statements not all run: {summary}")
        got = records(os.path.join(work, "cov.info"))
        check(list(got) == [os.path.realpath(pasm)], f"source files: {list(got)}")
        rec = got.get(os.path.realpath(pasm), {"DA": {}, "FNDA": {}, "FN": {}})
        address = source_lines(pasm, r"ADDRESS  m, health, p")[-1]   # heal's: fails on the second call
        store = address + 1
        after = source_lines(pasm, r'STORE_S  "Ogre", PARM0')[-1]   # never reached
        check(rec["DA"].get(address) == 4, f"line {address} (ADDRESS in heal) ran {rec['DA'].get(address)} times, expected 4")
        check(rec["DA"].get(store) == 2, f"line {store} ran {rec['DA'].get(store)} times, expected 2")
        check(rec["DA"].get(after) == 0, f"line {after} ran {rec['DA'].get(after)} times, expected 0")
        check(rec["FNDA"].get("heal") == 4 and rec["FNDA"].get("main") == 2, f"function counts {rec['FNDA']}")
        check(rec["FN"].get("heal") == source_lines(pasm, r"STORE_ENT world, PARM0")[0], f"FN lines {rec['FN']}")
        check(rec.get("LF") == len(rec["DA"]) and rec.get("LH") == sum(1 for c in rec["DA"].values() if c),
              "LF/LH do not match the DA lines")

        # No line table: by statement, against a listing written beside the tracefile.
        os.remove(os.path.join(work, "heal.lno"))
        os.mkdir(os.path.join(work, "out"))
        r = run([tool, "run", "--coverage=out/stmt.info", "heal.dat"], work)
        listing = os.path.join(work, "out", "heal.dat.dis")
        check(os.path.exists(listing), "no statement listing beside the tracefile")
        got = records(os.path.join(work, "out", "stmt.info"))
        check(list(got) == [os.path.realpath(listing)], f"statement coverage source files: {list(got)}")
        if os.path.exists(listing):
            with open(listing, encoding="utf-8") as f:
                text = f.read().splitlines()
            numbers = got[os.path.realpath(listing)]["DA"]
            check(all(text[n - 1].startswith("@") for n in numbers), "a DA line of the listing is not a statement")
            fails = [n for n in numbers if "ADDRESS    m, health, p" in text[n - 1]][-1]
            check(numbers[fails] == 2, f"the failing statement ran {numbers[fails]} times, expected 2")

        # Files that are not ours are never replaced.
        theirs = os.path.join(work, "notes.txt")
        with open(theirs, "w") as f:
            f.write("my notes\n")
        r = run([tool, "run", "--coverage=notes.txt", "heal.dat"], work)
        with open(theirs) as f:
            check(f.read() == "my notes\n", "a file that is no tracefile was replaced")
        check(b"not an lcov tracefile" in r.stderr, f"no refusal message: {r.stderr}")
        os.mkdir(os.path.join(work, "busy"))
        with open(os.path.join(work, "busy", "heal.dat.dis"), "w") as f:
            f.write("someone's listing\n")
        r = run([tool, "run", "--coverage=busy/c.info", "heal.dat"], work)
        with open(os.path.join(work, "busy", "heal.dat.dis")) as f:
            check(f.read() == "someone's listing\n", "a listing progstool did not write was replaced")
        check(not os.path.exists(os.path.join(work, "busy", "c.info")), "coverage written without its listing")

        # The tracefile and the listing are written through a temporary file
        # of their own: a link in the place of a fixed temporary name is
        # never followed, and a FIFO in the way of the listing is not waited for.
        victim = os.path.join(work, "victim.txt")
        with open(victim, "w") as f:
            f.write("keep\n")
        os.mkdir(os.path.join(work, "links"))
        for name in ("l.info.tmp", "heal.dat.dis.tmp"):
            os.symlink(victim, os.path.join(work, "links", name))
        r = run([tool, "run", "--coverage=links/l.info", "heal.dat"], work)
        with open(victim) as f:
            check(f.read() == "keep\n", "a link beside the tracefile was followed")
        check(os.path.exists(os.path.join(work, "links", "l.info")), f"no tracefile beside the links: {r.stderr}")
        os.mkdir(os.path.join(work, "fifo"))
        os.mkfifo(os.path.join(work, "fifo", "heal.dat.dis"))
        r = subprocess.run(["timeout", "20", tool, "run", "--coverage=fifo/f.info", "heal.dat"], cwd=work,
                           stdin=subprocess.DEVNULL, capture_output=True)
        check(r.returncode != 124 and b"was not written by progstool" in r.stderr, f"a FIFO listing: {r.returncode} {r.stderr}")

        if failures:
            print("FAIL\n" + "\n".join(failures))
            return 1
        if not shutil.which("genhtml"):
            print("SKIP: genhtml (Debian package lcov) is not installed")
            return 77
        genhtml("cov.info", work, "html-lines")
        genhtml("out/stmt.info", work, "html-statements")
    if failures:
        print("FAIL\n" + "\n".join(failures))
        return 1
    return 0


sys.exit(main())
