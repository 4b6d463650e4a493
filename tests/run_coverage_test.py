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


# A loop whose body runs 11 times, and a branch that never runs.
COUNT_PASM = """.global float n
.function unused(float x)
    IF      x, away
away:
    RETURN
.end
.function main
    .local float c
loop:
    LT      n, 11, c
    IFNOT   c, done
    ADD_F   n, 1, n
    GOTO    loop
done:
    DONE
.end
"""


def more_checks(tool, vm, work, cases):
    """Status 1 for every tracefile not written, runs at once, strict
    tracefiles, names with control bytes, --source-dir, branches."""
    with open(os.path.join(work, "count.pasm"), "w") as f:
        f.write(COUNT_PASM)
    assert run([tool, "asm", "count.pasm", "-o", "count.dat"], work).returncode == 0
    body = source_lines(os.path.join(work, "count.pasm"), r"ADD_F   n, 1, n")[0]
    branch = source_lines(os.path.join(work, "count.pasm"), r"IFNOT   c, done")[0]
    never = source_lines(os.path.join(work, "count.pasm"), r"IF      x, away")[0]

    # Twenty runs at once add to one tracefile: none is lost.
    runs = [subprocess.Popen([tool, "run", "--coverage=count.info", "count.dat"], cwd=work, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) for _ in range(20)]
    statuses = [p.wait(timeout=60) for p in runs]
    check(statuses == [0] * 20, f"concurrent runs: {statuses}")
    rec = records(os.path.join(work, "count.info")).get(os.path.realpath(os.path.join(work, "count.pasm")), {})
    check(rec.get("DA", {}).get(body) == 220, f"twenty runs of 11: line {body} counts {rec.get('DA', {}).get(body)}")
    check(rec.get("FNDA", {}).get("main") == 20 and rec.get("FNDA", {}).get("unused") == 0,
          f"functions entered: {rec.get('FNDA')}")
    with open(os.path.join(work, "count.info")) as f:
        brda = sorted(line for line in f.read().splitlines() if line.startswith("BR"))
    check(brda == [f"BRDA:{branch},0,0,20", f"BRDA:{branch},0,1,220", f"BRDA:{never},0,0,-",
                   f"BRDA:{never},0,1,-", "BRF:4", "BRH:2"], f"branch records {brda}")
    # A tracefile the runs made has the permissions of a new file, as a
    # shell's redirection gives them.
    mask = os.umask(0)
    os.umask(mask)
    mode = os.stat(os.path.join(work, "count.info")).st_mode & 0o7777
    check(mode == 0o666 & ~mask, f"a new tracefile's mode {mode:o}, umask {mask:o}")
    with open(os.path.join(work, "count.info")) as f:
        names = [line for line in f.read().splitlines() if line.startswith("TN:")]
    check(names == ["TN:count_dat"], f"the test name is the program's file name: {names}")
    check((rec.get("FNF"), rec.get("FNH")) == (2, 1), f"FNF and FNH: {rec.get('FNF')} {rec.get('FNH')}")
    # One run's summary: main's five statements of the seven, unused's none.
    r = run([tool, "run", "--coverage=one.info", "count.dat"], work)
    check(r.stderr.decode() ==
          "coverage: 5 of 7 statements run (71%), added to one.info\n"
          "coverage: that figure counts statements; genhtml counts source lines, a line as run when any statement "
          "of it ran: 5 of 7 in this run (71%)\n"
          "       0/2      unused\n"
          "       5/5      main\n", f"the summary of one run: {r.stderr}")

    # Each tracefile that is not written ends the run with status 1; one
    # that cannot be made is refused before the program runs.
    # A tracefile that cannot be read (here, larger than a text may be) and
    # a write-protected one, as a shell's redirection refuses it, stay as
    # they are.
    with open(os.path.join(work, "almost.info"), "w") as f:
        f.write("SF:/somewhere/x.c\nthese are my notes\nend_of_record\n")
    with open(os.path.join(work, "huge.info"), "wb") as f:
        f.truncate((256 << 20) + 1)
    with open(os.path.join(work, "protected.info"), "w") as f:
        f.write("SF:/a.c\nDA:3,2\nend_of_record\n")
    os.chmod(os.path.join(work, "protected.info"), 0o444)
    kept = {name: os.stat(os.path.join(work, name)) for name in ("almost.info", "huge.info", "protected.info")}
    for path, ran, message in [
        ("no-such-folder/c.info", False, b"cannot write no-such-folder/c.info"),
        ("almost.info", False, b"is there and is not an lcov tracefile"),
        ("huge.info", False, b"huge.info is larger than"),
        ("protected.info", False, b"cannot write protected.info"),
        ("/dev/full", True, b"No space left on device"),
    ]:
        r = run([tool, "run", "--coverage=" + path, "count.dat"], work)
        check(r.returncode == 1 and message in r.stderr, f"--coverage={path}: {r.returncode} {r.stderr}")
        check((r.stdout == run([vm, "count.dat"], work).stdout) if ran else r.stdout == b"",
              f"--coverage={path}: the run {'did not run' if ran else 'ran'}")
    for name, before in kept.items():
        after = os.stat(os.path.join(work, name))
        check((after.st_ino, after.st_size, after.st_mtime_ns) == (before.st_ino, before.st_size, before.st_mtime_ns),
              f"{name} was replaced or changed")
    with open(os.path.join(work, "almost.info")) as f:
        check(f.read().startswith("SF:/somewhere/x.c\nthese are"), "a text with an SF line was replaced")
    # A folder of the tracefile that the program removes: the reason is
    # given, at once.
    with open(os.path.join(work, "removes.pasm"), "w") as f:
        f.write('.builtin system 32\n.function main\n    STORE_S "rm -r gone", PARM0\n    CALL1   system\n'
                '    DONE\n.end\n')
    assert run([tool, "asm", "removes.pasm", "-o", "removes.dat"], work).returncode == 0
    os.mkdir(os.path.join(work, "gone"))
    r = run([tool, "run", "--coverage=gone/c.info", "removes.dat"], work)
    check(r.returncode == 1 and r.stderr == b"progstool run: cannot write gone/c.info: No such file or directory\n",
          f"the tracefile's folder removed by the run: {r.returncode} {r.stderr}")
    # A statement listing that becomes write-protected while the program
    # runs (the program does it) is not written at the end: status 1, and
    # the tracefile stays as the run before left it.
    with open(os.path.join(work, "locks.pasm"), "w") as f:
        f.write('.builtin system 32\n.function main\n    STORE_S "chmod 444 locks/locks.dat.dis 2>/dev/null", PARM0\n'
                '    CALL1   system\n    DONE\n.end\n')
    assert run([tool, "asm", "locks.pasm", "-o", "locks.dat"], work).returncode == 0
    os.remove(os.path.join(work, "locks.lno"))
    os.mkdir(os.path.join(work, "locks"))
    first = run([tool, "run", "--coverage=locks/l.info", "locks.dat"], work)
    with open(os.path.join(work, "locks", "l.info")) as f:
        before = f.read()
    os.chmod(os.path.join(work, "locks", "locks.dat.dis"), 0o644)
    r = run([tool, "run", "--coverage=locks/l.info", "locks.dat"], work)
    with open(os.path.join(work, "locks", "l.info")) as f:
        check(first.returncode == 0 and r.returncode == 1 and b"cannot write locks/locks.dat.dis" in r.stderr and
              b"coverage:" not in r.stderr and f.read() == before,
              f"a listing that could not be written: {first.returncode} {r.returncode} {r.stderr}")

    # What counts as a tracefile: every non-empty line an lcov record inside
    # an SF block (TN between blocks). Anything else is left alone.
    for text, ours in [
        ("", True),
        ("\n\n", True),
        ("TN:t\nSF:/a.c\nFN:3,f\nFNDA:2,f\nFNF:1\nFNH:1\nBRDA:4,0,0,-\nBRDA:4,0,1,3\nBRF:2\nBRH:1\n"
         "DA:3,2\nDA:4,2,abcd\nLF:2\nLH:2\nend_of_record\n", True),
        ("SF:/a.c\r\nDA:3,2\r\nend_of_record\r\n", True),
        ("SF:/a.c\nDA:3,2\n", False),                       # the block is not ended
        ("DA:3,2\n", False),                                 # a record outside a block
        ("SF:/a.c\nDA:3,x\nend_of_record\n", False),        # not a count
        ("SF:/a.c\nDA:3\nend_of_record\n", False),
        ("SF:/a.c\nDA:+3,2\nend_of_record\n", False),     # a number is digits, a minus sign at most
        ("SF:/a.c\nDA: 3,2\nend_of_record\n", False),
        ("SF:/a.c\nDA:3,-2\nend_of_record\n", False),     # a count has no sign
        ("SF:/a.c\nDA:3,99999999999999999999\nend_of_record\n", False),
        ("SF:/a.c\nFN:3,\nend_of_record\n", False),        # a function without a name
        ("SF:/a.c\nFNDA:2,\nend_of_record\n", False),
        ("SF:/a.c\nBRDA:4,0,0,1,9\nend_of_record\n", False),  # a fifth field
        ("SF:/a.c\nBRDA:4,-1,0,1\nend_of_record\n", False),
        ("SF:/a.c\nTN:t\nend_of_record\n", False),         # a test name inside a block
        ("SF:/a.c\nFNDA:-1,f\nend_of_record\n", False),
        ("SF:/a.c\nBRDA:1,0,0\nend_of_record\n", False),
        ("SF:/a.c\nLF:many\nend_of_record\n", False),
        ("SF:/a.c\nmy notes\nend_of_record\n", False),
        ("SF:/a.c\nSF:/b.c\nend_of_record\n", False),       # a block inside a block
        ("SF:\nend_of_record\n", False),
        ("end_of_record\n", False),
    ]:
        path = os.path.join(work, "table.info")
        with open(path, "w", newline="") as f:
            f.write(text)
        r = run([tool, "run", "--coverage=table.info", "count.dat"], work)
        with open(path, newline="") as f:
            after = f.read()
        if ours:
            check(r.returncode == 0 and "SF:" + os.path.realpath(os.path.join(work, "count.pasm")) in after and
                  ("SF:/a.c" in after) == ("SF:/a.c" in text), f"tracefile {text!r} was not added to: {r.stderr}")
        else:
            check(r.returncode == 1 and after == text, f"{text!r} counted as a tracefile: {r.returncode}")
    with open(path, "w") as f:
        f.write("SF:/a.c\nFN:3,f,g\nFNDA:2,f,g\nBRDA:4,0,0,-\nDA:3,2\nend_of_record\n")
    for _ in range(2):
        run([tool, "run", "--coverage=table.info", "count.dat"], work)
    kept = records(path).get("/a.c", {})
    check(kept.get("FN") == {"f,g": 3} and kept.get("FNDA") == {"f,g": 2} and kept.get("DA") == {3: 2},
          f"another file's record changed by merging: {kept}")

    # Records of one source file, also in two blocks, add up: lines and
    # functions by their counts, a branch never reached ("-") with one that
    # was counts as the count.
    with open(path, "w") as f:
        f.write("SF:/a.c\nDA:3,2\nFNDA:1,f\nBRDA:4,0,0,-\nBRDA:4,0,1,-\nend_of_record\n"
                "SF:/a.c\nDA:3,5\nFN:3,f\nFNDA:1,f\nBRDA:4,0,0,3\nend_of_record\n")
    r = run([tool, "run", "--coverage=table.info", "count.dat"], work)
    with open(path) as f:
        text = f.read()
    block = text[text.index("SF:/a.c\n"):]
    check(r.returncode == 0 and text.count("SF:/a.c\n") == 1 and block.startswith(
          "SF:/a.c\nFN:3,f\nFNDA:2,f\nFNF:1\nFNH:1\nBRDA:4,0,0,3\nBRDA:4,0,1,-\nBRF:2\nBRH:1\nDA:3,7\nLF:1\nLH:1\n"
          "end_of_record\n"), f"records of one file merged: {r.returncode}\n{text}")
    # Counts add up to the largest a tracefile holds and stay there, and
    # a file with such counts is read again: a branch stays counted.
    big = 2 ** 63 - 1
    with open(path, "w") as f:
        f.write(f"SF:/a.c\nFN:3,f\nFNDA:{big},f\nFNDA:{big},f\nFNDA:{big},f\nBRDA:4,0,0,{big}\nBRDA:4,0,0,{big}\n"
                f"DA:3,{big}\nDA:3,{big}\nDA:3,{big}\nend_of_record\n")
    statuses = [run([tool, "run", "--coverage=table.info", "count.dat"], work).returncode for _ in range(2)]
    with open(path) as f:
        text = f.read()
    top = 2 ** 64 - 1
    check(statuses == [0, 0] and text[text.index("SF:/a.c\n"):].startswith(
          f"SF:/a.c\nFN:3,f\nFNDA:{top},f\nFNF:1\nFNH:1\nBRDA:4,0,0,{2 * big}\nBRF:1\nBRH:1\nDA:3,{top}\n"),
          f"counts at the top: {statuses}\n{text}")
    # --coverage=- writes the tracefile on standard output behind the program's.
    r = run([tool, "run", "--coverage=-", "count.dat"], work)
    check(r.returncode == 0 and r.stdout.startswith(run([vm, "count.dat"], work).stdout + b"TN:count_dat\nSF:") and
          r.stdout.endswith(b"LF:7\nLH:5\nend_of_record\n"), f"--coverage=-: {r.returncode} {r.stdout[-200:]}")

    # A function name with line ends writes no record of its own, in the
    # tracefile or the listing, and its run reads the tracefile back.
    name = "f" + "q" * 30
    with open(os.path.join(work, "evil.pasm"), "w") as f:
        f.write(f".function {name}\n    RETURN\n.end\n.function main\n    CALL0 {name}\n    DONE\n.end\n")
    assert run([tool, "asm", "evil.pasm", "-o", "evil.dat"], work).returncode == 0
    evil = b"f\nSF:/etc/passwd\nDA:1,1\nx"
    for image in ("evil.dat",):
        with open(os.path.join(work, image), "rb") as f:
            data = f.read()
        with open(os.path.join(work, image), "wb") as f:
            f.write(data.replace(name.encode(), evil.ljust(len(name), b"q")))
    os.mkdir(os.path.join(work, "evil"))
    for _ in range(2):
        r = run([tool, "run", "--coverage=evil/lines.info", "evil.dat"], work)
        check(r.returncode == 0, f"evil with lines: {r.returncode} {r.stderr}")
    os.remove(os.path.join(work, "evil.lno"))
    r = run([tool, "run", "--coverage=evil/stmt.info", "evil.dat"], work)
    check(r.returncode == 0, f"evil without lines: {r.returncode} {r.stderr}")
    for produced in ("lines.info", "stmt.info", "evil.dat.dis"):
        with open(os.path.join(work, "evil", produced), encoding="utf-8", errors="replace") as f:
            text = f.read().splitlines()
        check(not any(line.startswith(("SF:/etc", "DA:1,1")) for line in text), f"{produced} holds a forged record")
    got = records(os.path.join(work, "evil", "stmt.info"))
    with open(os.path.join(work, "evil", "evil.dat.dis"), encoding="utf-8", errors="replace") as f:
        listing = f.read().splitlines()
    numbers = next(iter(got.values()))["DA"] if got else {}
    check(numbers and all(listing[n - 1].startswith("@") for n in numbers), "a forged name shifted the listing")
    # A control byte of a name shows as \x01 in the listing's function head.
    with open(os.path.join(work, "control.pasm"), "w") as f:
        f.write(".function ctlQname\n    RETURN\n.end\n.function main\n    CALL0 ctlQname\n    DONE\n.end\n")
    assert run([tool, "asm", "control.pasm", "-o", "control.dat"], work).returncode == 0
    os.remove(os.path.join(work, "control.lno"))
    with open(os.path.join(work, "control.dat"), "rb") as f:
        data = f.read()
    with open(os.path.join(work, "control.dat"), "wb") as f:
        f.write(data.replace(b"ctlQname", b"ctl\x01name"))
    r = run([tool, "run", "--coverage=control.info", "control.dat"], work)
    with open(os.path.join(work, "control.dat.dis"), "rb") as f:
        heads = [line for line in f.read().splitlines() if line.startswith(b"; function ")]
    check(r.returncode == 0 and heads == [b"; function ctl\\x01name (control.pasm)", b"; function main (control.pasm)"],
          f"a control byte in the listing: {r.returncode} {heads}")

    # A function that begins at statement 0 (the assembler's null statement
    # taken out of dis's text) has its FN record like any other, and its
    # first statement is counted.
    with open(os.path.join(work, "first0.pasm"), "w") as f:
        f.write(".global float n\n.function main\n    ADD_F   n, 1, n\n    DONE\n.end\n"
                ".function unused\n    RETURN\n.end\n")
    assert run([tool, "asm", "first0.pasm", "-o", "first.dat"], work).returncode == 0
    text = run([tool, "dis", "first.dat"], work).stdout.decode()
    with open(os.path.join(work, "first.pasm"), "w") as f:
        f.write(re.sub(r"^\s+DONE\s+; 0\n", "", text, count=1, flags=re.M))
    assert run([tool, "asm", "first.pasm", "-o", "first.dat"], work).returncode == 0
    os.remove(os.path.join(work, "first.lno"))
    r = run([tool, "run", "--coverage=first.info", "first.dat"], work)
    got = next(iter(records(os.path.join(work, "first.info")).values()), {})
    with open(os.path.join(work, "first.dat.dis")) as f:
        listing = f.read().splitlines()
    main = got.get("FN", {}).get("main", 0)
    check(r.returncode == 0 and 0 < main <= len(listing) and listing[main - 1].startswith("@0\tADD_F") and
          got.get("FNDA") == {"main": 1, "unused": 0} and got.get("DA", {}).get(main) == 1,
          f"a function at statement 0: {r.stderr} {got}")

    # --coverage and --lines watch one run together: the output is that of
    # run --lines (the run-time error's place included), the counts those
    # of --coverage alone.
    shutil.copy(os.path.join(cases, "heal.pasm"), work)
    assert run([tool, "asm", "heal.pasm", "-o", "both.dat"], work).returncode == 0
    lines_only = run([tool, "run", "--lines", "both.dat"], work)
    run([tool, "run", "--coverage=alone.info", "both.dat"], work)
    r = run([tool, "run", "--lines", "--coverage=both.info", "both.dat"], work)
    check(r.returncode == lines_only.returncode == 1 and r.stdout == lines_only.stdout and b"[heal.pasm:" in r.stdout,
          f"--coverage with --lines: {r.returncode} {r.stdout[-300:]}")
    check(records(os.path.join(work, "both.info")) == records(os.path.join(work, "alone.info")) != {},
          "--coverage with --lines counts otherwise than alone")

    # --source-dir: the program in one folder, the source in another, the
    # run in a third; SF names the source's whole path.
    for folder in ("bin", "sources", "run"):
        os.mkdir(os.path.join(work, folder))
    shutil.copy(os.path.join(cases, "heal.pasm"), os.path.join(work, "sources"))
    assert run([tool, "asm", "heal.pasm", "-o", "../bin/heal.dat"], os.path.join(work, "sources")).returncode == 0
    os.rename(os.path.join(work, "sources", "heal.pasm"), os.path.join(work, "sources", "kept.pasm"))
    r = run([tool, "run", "--coverage=../lost.info", "../bin/heal.dat"], os.path.join(work, "run"))
    check(b"warning: source file heal.pasm not found" in r.stderr and list(records(os.path.join(work, "lost.info")))
          == ["heal.pasm"], f"a source found nowhere: {r.stderr}")
    os.rename(os.path.join(work, "sources", "kept.pasm"), os.path.join(work, "sources", "heal.pasm"))
    r = run([tool, "run", "--coverage=../moved.info", "--source-dir", "../sources", "../bin/heal.dat"],
            os.path.join(work, "run"))
    got = list(records(os.path.join(work, "moved.info")))
    check(got == [os.path.realpath(os.path.join(work, "sources", "heal.pasm"))] and b"warning" not in r.stderr,
          f"--source-dir: {got} {r.stderr}")
    with open(os.path.join(work, "moved.info")) as f:
        check(f.read().startswith("TN:heal_dat\n"), "the test name of a program in another folder")
    # A source recorded with a folder is found under the program's folder
    # by that path before its last part.
    os.makedirs(os.path.join(work, "bin", "sub"))
    shutil.copy(os.path.join(cases, "heal.pasm"), os.path.join(work, "bin", "sub"))
    shutil.copy(os.path.join(cases, "heal.pasm"), os.path.join(work, "bin"))
    with open(os.path.join(work, "bin", "sub.pasm"), "w") as f:
        f.write('.function main source_file="sub/heal.pasm"\n    DONE\n.end\n')
    assert run([tool, "asm", "sub.pasm", "-o", "sub.dat"], os.path.join(work, "bin")).returncode == 0
    r = run([tool, "run", "--coverage=../sub.info", "../bin/sub.dat"], os.path.join(work, "run"))
    got = list(records(os.path.join(work, "sub.info")))
    check(got == [os.path.realpath(os.path.join(work, "bin", "sub", "heal.pasm"))], f"a source in a folder: {got} {r.stderr}")
    # A folder in the place of a source is passed over for the file behind it.
    os.makedirs(os.path.join(work, "decoy", "heal.pasm"))
    r = run([tool, "run", "--coverage=../decoy.info", "--source-dir", "../decoy", "../bin/sub.dat"],
            os.path.join(work, "run"))
    got = list(records(os.path.join(work, "decoy.info")))
    check(got == [os.path.realpath(os.path.join(work, "bin", "sub", "heal.pasm"))], f"a folder as a source: {got} {r.stderr}")
    # A source recorded by its absolute path is found there, from any folder.
    with open(os.path.join(work, "bin", "abs.pasm"), "w") as f:
        f.write(f'.function main source_file="{os.path.join(work, "sources", "heal.pasm")}"\n    DONE\n.end\n')
    assert run([tool, "asm", "abs.pasm", "-o", "abs.dat"], os.path.join(work, "bin")).returncode == 0
    r = run([tool, "run", "--coverage=../abs.info", "../bin/abs.dat"], os.path.join(work, "run"))
    got = list(records(os.path.join(work, "abs.info")))
    check(got == [os.path.realpath(os.path.join(work, "sources", "heal.pasm"))] and b"warning" not in r.stderr,
          f"a source recorded by its absolute path: {got} {r.stderr}")
    # Without its line table, the listing beside the tracefile is named
    # after the program file alone.
    os.remove(os.path.join(work, "bin", "heal.lno"))
    r = run([tool, "run", "--coverage=../moved-stmt.info", "../bin/heal.dat"], os.path.join(work, "run"))
    with open(os.path.join(work, "heal.dat.dis")) as f:
        check(r.returncode == 1 and f.readline().endswith("written by progstool run --coverage: heal.dat\n"),
              f"a listing of a program in another folder: {r.returncode} {r.stderr}")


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
        # The second run merged into the first one's records: the names stay exact.
        check(sorted(rec["FN"]) == ["heal", "main", "new_monster", "report"], f"FN names after a merge: {rec['FN']}")
        check(sorted(rec["FNDA"]) == sorted(rec["FN"]), f"FNDA names after a merge: {rec['FNDA']}")
        check(re.search(r"^coverage: that figure counts statements; genhtml counts source lines, a line as run when "
                        r"any statement of it ran: \d+ of \d+ in this run", summary, re.M), f"no explanation: {summary}")

        # No line table: by statement, against a listing written beside the tracefile.
        os.remove(os.path.join(work, "heal.lno"))
        os.mkdir(os.path.join(work, "out"))
        for _ in range(2):
            r = run([tool, "run", "--coverage=out/stmt.info", "heal.dat"], work)
        listing = os.path.join(work, "out", "heal.dat.dis")
        check(os.path.exists(listing), "no statement listing beside the tracefile")
        check(f"coverage: no line table; statements listed in {os.path.realpath(listing)}\n".encode() in r.stderr,
              f"the listing not named in the summary: {r.stderr}")
        got = records(os.path.join(work, "out", "stmt.info"))
        check(list(got) == [os.path.realpath(listing)], f"statement coverage source files: {list(got)}")
        if os.path.exists(listing):
            with open(listing, encoding="utf-8") as f:
                text = f.read().splitlines()
            numbers = got[os.path.realpath(listing)]["DA"]
            check(all(text[n - 1].startswith("@") for n in numbers), "a DA line of the listing is not a statement")
            fails = [n for n in numbers if "ADDRESS    m, health, p" in text[n - 1]][-1]
            check(numbers[fails] == 4, f"the failing statement ran {numbers[fails]} times over two runs, expected 4")
            heads = [line for line in text if line.startswith("; function ")]
            check(heads == ["; function new_monster (heal.pasm)", "; function heal (heal.pasm)",
                            "; function report (heal.pasm)", "; function main (heal.pasm)"],
                  f"the listing's function heads: {heads}")

        # Files that are not ours are never replaced.
        theirs = os.path.join(work, "notes.txt")
        with open(theirs, "w") as f:
            f.write("my notes\n")
        r = run([tool, "run", "--coverage=notes.txt", "heal.dat"], work)
        with open(theirs) as f:
            check(f.read() == "my notes\n", "a file that is no tracefile was replaced")
        check(b"not an lcov tracefile" in r.stderr and r.returncode == 1 and r.stdout == b"",
              f"no refusal before the run: {r.returncode} {r.stderr}")
        os.mkdir(os.path.join(work, "busy"))
        with open(os.path.join(work, "busy", "heal.dat.dis"), "w") as f:
            f.write("someone's listing\n")
        r = run([tool, "run", "--coverage=busy/c.info", "heal.dat"], work)
        with open(os.path.join(work, "busy", "heal.dat.dis")) as f:
            check(f.read() == "someone's listing\n", "a listing progstool did not write was replaced")
        check(not os.path.exists(os.path.join(work, "busy", "c.info")), "coverage written without its listing")
        check(r.returncode == 1 and r.stdout == b"", f"a listing in the way: status {r.returncode}, the run ran")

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

        more_checks(tool, vm, work, args.cases)

        if failures:
            print("FAIL\n" + "\n".join(failures))
            return 1
        if not shutil.which("genhtml"):
            print("SKIP: genhtml (Debian package lcov) is not installed")
            return 77
        genhtml("cov.info", work, "html-lines")
        genhtml("out/stmt.info", work, "html-statements")
        # From a folder of its own: SF names where --source-dir found the source.
        genhtml(os.path.join(work, "moved.info"), os.path.join(work, "run"), "html-moved")
        r = run(["genhtml", "--branch-coverage", "-o", "html-branches", "count.info"], work)
        check(r.returncode == 0 and re.search(rb"branches\.*: 50\.0% \(2 of 4 branches\)", r.stdout),
              f"genhtml --branch-coverage: {r.stdout} {r.stderr}")
    if failures:
        print("FAIL\n" + "\n".join(failures))
        return 1
    return 0


sys.exit(main())
