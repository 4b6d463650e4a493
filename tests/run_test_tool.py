#!/usr/bin/env python3
"""progstool test on the programs of tests/testtool/: every kind of outcome
in the text report, read back by junitparser from the JUnit XML and by prove
from the TAP; isolation in both orders; -j 4 against -j 1; filters, -o,
coverage, the refusals and the usage. prove and junitparser are the judges
of their formats (the parts that need them are skipped, status 77 at the
end, when they are missing).

usage: run_test_tool.py --progstool T --man PAGE TESTTOOL_DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []
skipped = []


def check(condition, message):
    if not condition:
        failures.append(message)


LIMITS = ["--max-statements=1000", "--max-locals=64", "--entities=8"]


# Each test fails when it reads a word from standard input or finds an
# argument text.
SEES_PASM = """.builtin error 3
.builtin readword 30
.builtin strlen 35
.function test_input()
    .local float n
    CALL0   readword
    STORE_S RETURN, PARM0
    CALL1   strlen
    STORE_F RETURN, n
    IFNOT   n, done
    STORE_S "a word came from standard input", PARM0
    CALL1   error
done:
    RETURN
.end
.function test_arguments()
    .local float n
    STORE_S argument_text, PARM0
    CALL1   strlen
    STORE_F RETURN, n
    IFNOT   n, done
    STORE_S "the argument text is not empty", PARM0
    CALL1   error
done:
    RETURN
.end
.function main
    RETURN
.end
"""


def line_of(source, text, after=None):
    """The line of [source] where [text] first stands, behind the line holding [after]."""
    lines = source.split("\n")
    start = 0
    if after:
        start = next(i for i, line in enumerate(lines) if after in line)
    return next(i + 1 for i in range(start, len(lines)) if text in lines[i])


def main():
    # Debian's python3-junitparser is installed for the system's python3.
    try:
        import junitparser  # noqa: F401
    except ImportError:
        if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3") \
                and subprocess.run(["/usr/bin/python3", "-c", "import junitparser"], capture_output=True).returncode == 0:
            os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    parser = argparse.ArgumentParser()
    parser.add_argument("--progstool", required=True)
    parser.add_argument("--man", required=True)
    parser.add_argument("dir")
    args = parser.parse_args()
    tool = os.path.abspath(args.progstool)
    work = tempfile.mkdtemp(prefix="progstool-test-")
    try:
        run_checks(tool, os.path.abspath(args.dir), os.path.abspath(args.man), work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL:", f)
    if failures:
        return 1
    if skipped:
        print("skipped:", ", ".join(skipped))
        return 77
    print("progstool test: all checks passed")
    return 0


def run(command, cwd, **kwargs):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=120, **kwargs)


def assemble(tool, source, out, cwd):
    r = run([tool, "asm", source, "-o", out], cwd)
    if r.returncode != 0:
        raise SystemExit(f"asm {source}: {r.stderr.decode(errors='replace')}")


def run_checks(tool, testdir, man, work):
    kinds_source = open(os.path.join(testdir, "kinds.pasm")).read()
    shutil.copy(os.path.join(testdir, "kinds.pasm"), work)
    assemble(tool, "kinds.pasm", "kinds.dat", work)

    def test(*words, cwd=work):
        return run([tool, "test", *words], cwd)

    # name: (kind, message, the place's statement and the line it follows, what it printed)
    at = lambda text, after: f"kinds.pasm:{line_of(kinds_source, text, after)}"
    expected = {
        "test_add": None,
        "test_prints": None,
        "test_runtime": ("run-time error", "assignment to world entity", at("ADDRESS", "test_runtime"), "before\n"),
        "test_error": ("error", "expected 3, found 4", at("CALL2   error", "test_error"), "before\n"),
        "test_objerror": ("objerror", "bad entity", at("CALL1   objerror", "test_objerror"), "\\x01\\xff\u00e9 \\xc0\\x80 \\xed\\xa0\\x80 \\xef\\xbf\\xbe \U0001f600 "
                          "\\xf4\\x90\\x80\\x80\n"),
        "test_killed": ("signal", "the test's process was killed by SIGTERM (Terminated)", "", "before\n"),
        "test_forever": ("run-time error", "runaway loop error", at("GOTO", "test_forever"), ""),
        "test_deep": ("run-time error", "stack overflow", at("CALL0   helper_deep", "helper_deep"), ""),
        "test_locals": ("run-time error", "PR_ExecuteProgram: locals stack overflow",
                        at("CALL0   helper_locals", "helper_locals"), ""),
        "test_entities": ("fatal error", "ED_Alloc: no free edicts", at("CALL0   spawn", "test_entities"), ""),
        "test_state": ("fatal error", "OP_STATE not supported by this interpretter", at("STATE", "test_state"), ""),
    }
    names = list(expected)
    passed = sum(1 for v in expected.values() if v is None)
    summary = f"{passed} passed, {len(names) - passed} failed"

    # The text report: one line per test in the program's order, each failure
    # with its message and place, the report of the run as run --lines
    # prints it, and what the test printed; the summary last.
    r = test("--lines", *LIMITS, "kinds.dat")
    text = r.stdout.decode(errors='replace')
    check(r.returncode == 1, f"text: status {r.returncode}")
    check(r.stderr.decode(errors='replace') == "progstool test: warning: test_with takes parameters; not a test\n",
          f"text: standard error {r.stderr!r}")
    heads = [line for line in text.split("\n") if line.startswith(("ok ", "FAIL "))]
    want = []
    for name, v in expected.items():
        want.append(f"ok   {name}" if v is None else
                    f"FAIL {name}: {v[1]}" + (f" ({v[2]})" if v[2] else ""))
    check(heads == want, f"text: the test lines\n{heads}\nwanted\n{want}")
    check(text.endswith(summary + "\n"), f"text: summary\n{text}")
    for name in ("test_runtime", "test_error", "test_killed"):
        block = text.split(f"FAIL {name}:")[1].split("\nFAIL ")[0] + "\n"
        check("  output:\n    before\n" in block, f"text: the output of {name}:\n{block}")
    block = text.split("FAIL test_runtime:")[1].split("\nFAIL ")[0]
    check(f"  report:\n    ADDRESS" in block and f"[{expected['test_runtime'][2]}]" in block and
          "kinds.pasm : test_runtime [" in block and "    assignment to world entity\n    Error:Program error\n" in block,
          f"text: the run-time error's report:\n{block}")
    block = text.split("FAIL test_error:")[1].split("\nFAIL ")[0]
    check("    ======SERVER ERROR in test_error:\n    expected 3, found 4\n" in block and
          f"    CALL2      44(error)error()     [{expected['test_error'][2]}]\n" in block,
          f"text: the error builtin's report with its place:\n{block}")
    check("hello" not in text, "text: a passing test's output is shown without --verbose")
    # --verbose shows it, indented under its test: never a line of the report.
    r = test("--verbose", *LIMITS, "kinds.dat")
    check("ok   test_prints\n  output:\n    hello\n    not ok 1 - posing: as a test\n    ...\nFAIL" in r.stdout.decode(errors='replace'),
          f"--verbose: {r.stdout.decode(errors='replace')}")
    # Without --lines no place, the statement and call chain all the same.
    r = test(*LIMITS, "kinds.dat")
    check("FAIL test_error: expected 3, found 4\n" in r.stdout.decode(errors='replace') and
          "    CALL2      44(error)error()     \n      kinds.pasm : test_error\n" in r.stdout.decode(errors='replace'),
          f"no --lines: {r.stdout.decode(errors='replace')}")

    # -j 4 writes the same report as -j 1, for each format (JUnit's times aside).
    for fmt in ("text", "tap", "junit"):
        one = test(f"--format={fmt}", "--lines", "--verbose", "-j", "1", *LIMITS, "kinds.dat")
        four = test(f"--format={fmt}", "--lines", "--verbose", "-j4", *LIMITS, "kinds.dat")
        strip = lambda b: re.sub(rb' (time|timestamp)="[^"]*"', b"", b.stdout)
        check(strip(one) == strip(four) and one.returncode == four.returncode == 1,
              f"-j 4 differs from -j 1 in {fmt}:\n{one.stdout.decode(errors='replace')}\n---\n{four.stdout.decode(errors='replace')}")
        check(fmt == "text" or (summary + "\n") in one.stderr.decode(errors='replace'), f"{fmt}: summary on standard error")

    # A failure's YAML block in TAP: message, kind, place, report, output.
    tap = test("--format=tap", "--lines", *LIMITS, "kinds.dat").stdout.decode(errors='replace')
    place = expected["test_error"][2]
    block = (f'not ok 4 - test_error\n  ---\n  message: "expected 3, found 4"\n  severity: fail\n  kind: "error"\n'
             f'  at: "{place}"\n  report:\n    - "======SERVER ERROR in test_error:"\n    - "expected 3, found 4"\n'
             f'    - ""\n    - "EDICT 0:"\n    - "Error:Program error"\n'
             f'    - "CALL2      44(error)error()     [{place}]"\n    - "  kinds.pasm :\\x20test_error [{place}]"\n'
             f'    - "<NO FUNCTION>"\n  output:\n    - "before"\n  ...\n')
    check(block in tap, f"tap: the block of a failure\n{tap}")

    junit_checks(tool, work, expected, summary)
    tap_checks(tool, work, expected)
    isolation_checks(tool, testdir, work)

    # Filters: a shell pattern, a word a name holds, several at once; the
    # tests left out are counted as skipped.
    for filters, chosen in ((["--filter=test_[ae]*"], ["test_add", "test_error", "test_entities"]),
                            (["--filter", "rr"], ["test_error", "test_objerror"]),
                            (["--filter=add", "--filter=*print*"], ["test_add", "test_prints"])):
        r = test(*filters, *LIMITS, "kinds.dat")
        ran = re.findall(r"^(?:ok  |FAIL) (\w+)", r.stdout.decode(errors='replace'), re.M)
        fails = sum(1 for n in chosen if expected[n])
        check(ran == chosen, f"{filters}: ran {ran}")
        check(r.stdout.decode(errors='replace').endswith(f"{len(chosen) - fails} passed, {fails} failed, {len(names) - len(chosen)} skipped\n"),
              f"{filters}: summary {r.stdout.decode(errors='replace')}")
        check(r.returncode == (1 if fails else 0), f"{filters}: status {r.returncode}")
    r = test("--filter=nothing", "kinds.dat")
    check(r.returncode == 0 and r.stdout.decode(errors='replace') == f"0 passed, 0 failed, {len(names)} skipped\n",
          f"a filter that chose none: {r.returncode} {r.stdout!r}")

    # -o: the report in the file, the summary on standard error.
    r = test("-o", "report.txt", "--filter=add", "kinds.dat")
    check(r.returncode == 0 and r.stdout == b"", f"-o: {r.returncode} {r.stdout!r}")
    check(r.stderr.decode(errors='replace').endswith("1 passed, 0 failed, 10 skipped\n"), f"-o: standard error {r.stderr!r}")
    check(open(os.path.join(work, "report.txt")).read() == "ok   test_add\n1 passed, 0 failed, 10 skipped\n",
          "-o: the file")
    r = test("--output=report2.txt", "--filter=add", "kinds.dat")
    check(r.returncode == 0 and r.stdout == b"" and open(os.path.join(work, "report2.txt")).read().startswith("ok   test_add\n"),
          f"--output=: {r.returncode} {r.stdout!r}")
    r = test("-o", "nodir/report.txt", "kinds.dat")
    check(r.returncode == 1 and r.stdout == b"" and "cannot write nodir/report.txt" in r.stderr.decode(errors='replace'),
          f"-o where no file can be made: {r.returncode} {r.stderr!r}")
    # A report that cannot be written is a failure, whatever the tests did.
    for words in (["-o", "/dev/full"], ["--format=tap", "-o", "/dev/full"]):
        r = test(*words, "--filter=add", "kinds.dat")
        check(r.returncode == 1 and "cannot write /dev/full: No space left on device" in r.stderr.decode(errors='replace'),
              f"{words}: {r.returncode} {r.stderr!r}")
    # Tests that cannot be started (no descriptor left for their pipes)
    # fail the run, and the report is not written where -o says.
    for out in ("nofd.txt", "-"):
        r = run(["sh", "-c", 'ulimit -n 5; exec "$@"', "sh", tool, "test", "-o", out, "kinds.dat"], work)
        check(r.returncode == 1 and r.stdout == b"" and not os.path.exists(os.path.join(work, "nofd.txt")) and
              "progstool test: cannot make a pipe: Too many open files\n" in r.stderr.decode(errors='replace'),
              f"-o {out} with no descriptors left: {r.returncode} {r.stdout!r} {r.stderr!r}")
    # Each test's pipes are closed when it ends: forty tests run within
    # sixteen descriptors, -j 4 too.
    with open(os.path.join(work, "many.pasm"), "w") as f:
        f.write(".function main\n    RETURN\n.end\n" +
                "".join(f".function test_{i}()\n    RETURN\n.end\n" for i in range(40)))
    assemble(tool, "many.pasm", "many.dat", work)
    for jobs in ("1", "4"):
        r = run(["sh", "-c", 'ulimit -n 16; exec "$@"', "sh", tool, "test", "-j", jobs, "many.dat"], work)
        check(r.returncode == 0 and r.stdout.endswith(b"40 passed, 0 failed\n"),
              f"forty tests in sixteen descriptors, -j {jobs}: {r.returncode} {r.stderr!r}")
    r = test("-o", "kinds.dat", "kinds.dat")
    check(r.returncode == 1 and os.path.getsize(os.path.join(work, "kinds.dat")) > 0, "-o over the program")

    # What a test prints is kept up to 64 KiB; the report counts the rest.
    line = "x" * 99
    with open(os.path.join(work, "flood.pasm"), "w") as f:
        f.write(f".builtin print 8\n.function test_floods()\n    .local float i\n    .local float more\nloop:\n"
                f"    STORE_S \"{line}\\n\", PARM0\n    CALL1 print\n    ADD_F i, 1, i\n    LT i, 1000, more\n"
                f"    IF more, loop\n    RETURN\n.end\n.function main\n    RETURN\n.end\n")
    assemble(tool, "flood.pasm", "flood.dat", work)
    r = test("--verbose", "flood.dat")
    out = r.stdout.decode(errors='replace')
    check(r.returncode == 0 and out.count(f"    {line}\n") == 655 and f"    {'x' * 36}\n" in out and
          f"    [{100000 - 65536} more bytes printed, not kept]\n" in out, f"a flood of output:\n{out[-300:]}")
    r = test("--verbose", "--format=junit", "flood.dat")
    check(f"[{100000 - 65536} more bytes printed, not kept]" in r.stdout.decode(errors='replace'), "junit: the flood's note")
    r = test("--verbose", "--format=tap", "-j", "1024", "flood.dat")
    check(r.returncode == 0 and f"\n  output_not_kept: {100000 - 65536}\n  ...\n" in r.stdout.decode(errors='replace'),
          f"tap: the flood's count {r.stdout.decode(errors='replace')[-200:]}")

    # A test reads no input (standard input is empty, whatever progstool
    # test was given) and sees an empty argument text.
    with open(os.path.join(work, "sees.pasm"), "w") as f:
        f.write(SEES_PASM)
    assemble(tool, "sees.pasm", "sees.dat", work)
    r = subprocess.run([tool, "test", "sees.dat"], cwd=work, input=b"hello world\n", capture_output=True, timeout=60)
    check(r.returncode == 0 and r.stdout == b"ok   test_input\nok   test_arguments\n2 passed, 0 failed\n",
          f"what a test sees: {r.returncode} {r.stdout!r}")

    # -j 2 runs two tests at once: each waits (at most 5 s) for the other
    # to begin, and ends its own process when the other never does.
    wait = ('touch par-{0}; i=0; while [ ! -e par-{1} ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done; '
            '[ -e par-{1} ] || kill -TERM $PPID')
    with open(os.path.join(work, "parallel.pasm"), "w") as f:
        f.write(".builtin system 32\n" + "".join(
            f'.function test_{me}()\n    STORE_S "{wait.format(me, other)}", PARM0\n    CALL1   system\n    RETURN\n.end\n'
            for me, other in (("a", "b"), ("b", "a"))) + ".function main\n    RETURN\n.end\n")
    assemble(tool, "parallel.pasm", "parallel.dat", work)
    r = test("-j", "2", "parallel.dat")
    check(r.returncode == 0 and r.stdout == b"ok   test_a\nok   test_b\n2 passed, 0 failed\n",
          f"-j 2 runs two tests at once: {r.returncode} {r.stdout!r}")

    # A command a test leaves running keeps the test's output open; the test
    # ends with its own process all the same, not with that command.
    with open(os.path.join(work, "background.pasm"), "w") as f:
        f.write('.builtin system 32\n.function test_leaves()\n    STORE_S "sleep 30 &", PARM0\n    CALL1 system\n'
                '    RETURN\n.end\n.function main\n    RETURN\n.end\n')
    assemble(tool, "background.pasm", "background.dat", work)
    try:
        r = subprocess.run([tool, "test", "background.dat"], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=20)
        check(r.returncode == 0 and r.stdout == b"ok   test_leaves\n1 passed, 0 failed\n", f"a command left running: {r.stdout!r}")
    except subprocess.TimeoutExpired:
        check(False, "progstool test waited for a command a test left running")

    # A program without tests is a failure with a message.
    # Functions named test_ that are no tests are warned of, each by its
    # reason; here the one with parameters begins at statement 0 (the
    # assembler's null statement taken out of dis's text).
    with open(os.path.join(work, "none.pasm"), "w") as f:
        f.write(".builtin test_builtin 9\n.function test_args(float x)\n    RETURN\n.end\n"
                ".function main\n    RETURN\n.end\n")
    assemble(tool, "none.pasm", "none0.dat", work)
    text = run([tool, "dis", "none0.dat"], work).stdout.decode()
    with open(os.path.join(work, "none.pasm"), "w") as f:
        f.write(re.sub(r"^\s+DONE\s+; 0\n", "", text, count=1, flags=re.M))
    assemble(tool, "none.pasm", "none.dat", work)
    check(re.search(r'^\.funcdef name="test_args"', run([tool, "dis", "none.dat"], work).stdout.decode(), re.M),
          "test_args does not begin at statement 0")
    r = test("none.dat")
    check(r.returncode == 1 and r.stdout == b"" and r.stderr.decode(errors='replace') ==
          "progstool test: warning: test_builtin is a builtin; not a test\n"
          "progstool test: warning: test_args takes parameters; not a test\n"
          "progstool test: none.dat has no tests: no function whose name begins with test_ and that takes no "
          "parameters\n", f"no tests: {r.returncode} {r.stderr!r}")

    # Usage errors name the word; --help and the manual page carry every option.
    for words, word in ((["--format=xml", "kinds.dat"], "xml"), (["-j", "0", "kinds.dat"], "'0'"),
                        (["--jobs=two", "kinds.dat"], "'two'"), (["-j", "1025", "kinds.dat"], "'1025'"),
                        (["-j", "+2", "kinds.dat"], "'+2'"), (["-j", "2x", "kinds.dat"], "'2x'"),
                        (["-j", "99999999999999999999", "kinds.dat"], "'99999999999999999999'"),
                        ([], "missing PROGRAM"),
                        (["kinds.dat", "more"], "'more'"), (["--bogus", "kinds.dat"], "--bogus"),
                        (["--filter"], "--filter"), (["--max-statements=0", "kinds.dat"], "--max-statements")):
        r = test(*words)
        check(r.returncode == 2 and word in r.stderr.decode(errors='replace') and "progstool test --help" in r.stderr.decode(errors='replace'),
              f"usage error {words}: {r.returncode} {r.stderr!r}")
    # After "--" the next word is the program, also one that begins with "-".
    shutil.copy(os.path.join(work, "kinds.dat"), os.path.join(work, "-kinds.dat"))
    r = test(*LIMITS, "--", "-kinds.dat")
    check(r.returncode == 1 and r.stdout.decode(errors='replace').endswith(summary + "\n"),
          f"-- then the program: {r.returncode} {r.stdout!r} {r.stderr!r}")
    r = test("--help")
    check(r.returncode == 0 and r.stderr == b"", f"--help: {r.returncode} {r.stderr!r}")
    usage = r.stdout.decode(errors='replace')
    page = open(man).read().replace("\\-", "-")
    for option in ("--filter=PATTERN", "--format=text", "--format=tap", "--format=junit", "-o FILE", "-j N",
                   "--coverage=FILE", "--source-dir DIR", "--lines", "--verbose", "--max-statements"):
        check(option in usage, f"--help lacks {option}")
        name = option.split("=")[0].split(" ")[0]
        check(re.search(rf"^\.B[IR]? {re.escape(name)}\b", page, re.M) is not None or name in page,
              f"progstool(1) lacks {option}")
    check(".B test" in page or ".BR test" in page or ".BI test" in page, "progstool(1) has no entry for test")

    coverage_checks(tool, work)


def junit_checks(tool, work, expected, summary):
    """junitparser reads the XML: every case, its time, its failure's message, type and place."""
    try:
        from junitparser import JUnitXml, Failure, Skipped
    except ImportError:
        skipped.append("junitparser (python3-junitparser) is not installed")
        return
    r = run([tool, "test", "--format=junit", "--lines", "-o", "kinds.xml", *LIMITS, "kinds.dat"], work)
    check(r.returncode == 1 and r.stdout == b"", f"junit: {r.returncode} {r.stdout!r}")
    xml = JUnitXml.fromfile(os.path.join(work, "kinds.xml"))
    suites = list(xml)
    check(len(suites) == 1, f"junit: {len(suites)} suites")
    suite = suites[0]
    check(suite.tests == len(expected) and suite.failures == sum(1 for v in expected.values() if v),
          f"junit: suite counts {suite.tests} {suite.failures}")
    cases = list(suite)
    check(abs(suite.time - sum(c.time for c in cases)) < 0.001 * (len(cases) + 1),
          f"junit: the suite's time {suite.time} is not its cases' {[c.time for c in cases]}")
    check([c.name for c in cases] == list(expected), f"junit: cases {[c.name for c in cases]}")
    for case in cases:
        want = expected.get(case.name)
        check(case.classname == "kinds" and case.time >= 0, f"junit: {case.name} classname {case.classname} time {case.time}")
        results = list(case.result) if isinstance(case.result, list) else ([case.result] if case.result else [])
        if want is None:
            check(results == [], f"junit: {case.name} passed but has {results}")
            continue
        fails = [x for x in results if isinstance(x, Failure)]
        check(len(fails) == 1, f"junit: {case.name} results {results}")
        if not fails:
            continue
        kind, message, place, printed = want
        check(fails[0].message == message and fails[0].type == kind,
              f"junit: {case.name} failure {fails[0].message!r} {fails[0].type!r}")
        body = fails[0].text or ""
        check(not place or body.startswith(f"at {place}\n"), f"junit: {case.name} place\n{body}")
        check(case.name != "test_error" or "\n======SERVER ERROR in test_error:\nexpected 3, found 4\n" in body,
              f"junit: the report of the run in the failure of {case.name}\n{body}")
        check((case.system_out or "") == printed, f"junit: {case.name} output {case.system_out!r}")
    # The characters XML and YAML give a meaning, in a message and in the
    # output, come back as they were; the class is the file's name less its
    # folder and its last extension.
    with open(os.path.join(work, "marks.pasm"), "w") as f:
        f.write('.builtin print 8\n.builtin error 3\n.function test_marks()\n'
                '    STORE_S "a<b&c>d\\"e\'f\\tg: h\\\\i\\n", PARM0\n    CALL1   print\n'
                '    STORE_S "a<b&c>d\\"e\'f\\tg: h\\\\i", PARM0\n    CALL1   error\n    RETURN\n.end\n'
                '.function main\n    RETURN\n.end\n')
    assemble(tool, "marks.pasm", "marks.dat", work)
    marks = "a<b&c>d\"e'f\tg: h\\i"
    r = run([tool, "test", "--format=junit", "-o", "marks.xml", "marks.dat"], work)
    case = list(list(JUnitXml.fromfile(os.path.join(work, "marks.xml")))[0])[0]
    fails = [x for x in (case.result if isinstance(case.result, list) else [case.result]) if isinstance(x, Failure)]
    check(fails and fails[0].message == marks and case.system_out == marks + "\n" and
          fails[0].text.startswith(f"======SERVER ERROR in test_marks:\n{marks}\n"),
          f"junit: marked characters {fails and fails[0].message!r} {case.system_out!r}")
    tap = run([tool, "test", "--format=tap", "marks.dat"], work).stdout.decode(errors='replace')
    check('\n  message: "a<b&c>d\\"e\'f\\tg:\\x20h\\\\i"\n' in tap and
          '\n  output:\n    - "a<b&c>d\\"e\'f\\tg:\\x20h\\\\i"\n' in tap, f"tap: marked characters\n{tap}")
    # Byte sequences at the edges of UTF-8, each printed on a line of its
    # own: well-formed ones stay as they are, every byte of the others
    # (overlong, past U+10FFFF, U+FFFF, cut short) is written \xhh.
    sequences = [("c2 80", True), ("c1 bf", False), ("df bf", True), ("e0 a0 80", True), ("e0 9f bf", False),
                 ("ed 9f bf", True), ("ee 80 80", True), ("ef bf bd", True), ("ef bf bf", False),
                 ("f0 90 80 80", True), ("f0 8f bf bf", False), ("f4 8f bf bf", True), ("f5 80 80 80", False),
                 ("c3 a9", True), ("c3", False), ("c3 41", False), ("7f", False), ("1f", False), ("e2 82", False),
                 ("f0 9f 98", False)]
    printed = "".join("".join("\\x" + b for b in hexes.split()) + "\\n" for hexes, _ in sequences)
    with open(os.path.join(work, "utf8.pasm"), "w") as f:
        f.write(f'.builtin print 8\n.function test_utf8()\n    STORE_S "{printed}", PARM0\n    CALL1   print\n'
                '    RETURN\n.end\n.function main\n    RETURN\n.end\n')
    assemble(tool, "utf8.pasm", "utf8.dat", work)
    shown = [bytes.fromhex(h).decode() if kept else "".join(("\\x" + b) if int(b, 16) >= 0x80 or int(b, 16) < 0x20
                                                               or b == "7f" else chr(int(b, 16)) for b in h.split())
             for h, kept in sequences]
    tap = run([tool, "test", "--format=tap", "--verbose", "utf8.dat"], work).stdout.decode()
    got = re.findall(r'^    - "(.*)"$', tap, re.M)
    check(got == [line.replace("\\", "\\\\") for line in shown], f"tap: the edges of UTF-8 {got}")
    r = run([tool, "test", "--format=junit", "--verbose", "-o", "utf8.xml", "utf8.dat"], work)
    case = list(list(JUnitXml.fromfile(os.path.join(work, "utf8.xml")))[0])[0]
    check(case.system_out == "\n".join(shown) + "\n", f"junit: the edges of UTF-8 {case.system_out!r}")
    # A line end and a tab in the file's name stay in the suite's name attribute.
    shutil.copy(os.path.join(work, "marks.dat"), os.path.join(work, "two\nlines\t.dat"))
    r = run([tool, "test", "--format=junit", "-o", "lines.xml", "two\nlines\t.dat"], work)
    suite_name = list(JUnitXml.fromfile(os.path.join(work, "lines.xml")))[0].name
    check(suite_name == "two\nlines\t.dat", f"junit: a line end in the suite's name {suite_name!r}")
    for name, classname in (("marks", "marks"), (".marks", ".marks"), ("a.b.dat", "a.b")):
        shutil.copy(os.path.join(work, "marks.dat"), os.path.join(work, name))
        xml = run([tool, "test", "--format=junit", name], work).stdout.decode(errors='replace')
        check(f'<testsuite name="{name}" ' in xml and f'classname="{classname}"' in xml, f"junit: the class of {name}\n{xml}")
    # A test's time is its own process's; the suite's is the sum of its tests'.
    with open(os.path.join(work, "slow.pasm"), "w") as f:
        f.write('.builtin system 32\n.function test_slow()\n    STORE_S "sleep 0.3", PARM0\n    CALL1   system\n'
                '    RETURN\n.end\n.function test_quick()\n    RETURN\n.end\n.function main\n    RETURN\n.end\n')
    assemble(tool, "slow.pasm", "slow.dat", work)
    run([tool, "test", "--format=junit", "-o", "slow.xml", "slow.dat"], work)
    slow = list(JUnitXml.fromfile(os.path.join(work, "slow.xml")))[0]
    times = {c.name: c.time for c in slow}
    check(times["test_slow"] >= 0.3 and times["test_quick"] < 0.3 and
          abs(slow.time - sum(times.values())) < 0.003, f"junit: the times {times}, the suite's {slow.time}")
    check(re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", suite.timestamp or ""),
          f"junit: the suite's timestamp {suite.timestamp!r}")
    # Skipped tests are cases with their skipped element and, --verbose
    # or not, no output.
    r = run([tool, "test", "--format=junit", "--verbose", "--filter=add", "kinds.dat"], work)
    xml = JUnitXml.fromstring(r.stdout.decode(errors='replace'))
    suite = list(xml)[0]
    check(all(c.system_out is None for c in suite), f"junit: output of skipped tests {[c.system_out for c in suite]}")
    kinds = {c.name: [type(x).__name__ for x in (c.result if isinstance(c.result, list) else [c.result] if c.result else [])]
             for c in suite}
    check(kinds["test_add"] == [] and all(kinds[n] == ["Skipped"] for n in expected if n != "test_add"),
          f"junit: skipped {kinds}")
    check(suite.skipped == len(expected) - 1, f"junit: skipped count {suite.skipped}")
    check(suite.time < 1 and all(c.time == 0 for c in suite if c.name != "test_add"),
          f"junit: the time of skipped tests {suite.time}")


def tap_checks(tool, work, expected):
    """prove runs progstool test through --exec and counts as the report does."""
    if not shutil.which("prove"):
        skipped.append("prove is not installed")
        return
    failed = [i + 1 for i, v in enumerate(expected.values()) if v]
    command = " ".join([tool, "test", "--format=tap", "--lines", "--verbose", *LIMITS])
    r = run(["prove", "--exec", command, "kinds.dat"], work)
    out = r.stdout.decode(errors='replace')
    check(r.returncode != 0 and f"Tests: {len(expected)} Failed: {len(failed)}" in out, f"prove: {out}")
    ranges = ", ".join(str(n) for n in failed)
    check(re.search(r"Failed tests?:\s+3-11", out) is not None, f"prove: failed tests, wanted {ranges}\n{out}")
    check("Parse errors" not in out, f"prove: parse errors\n{out}")
    # Skipped by a filter: prove passes the file and counts the skips.
    r = run(["prove", "-v", "--exec", " ".join([tool, "test", "--format=tap", "--verbose", "--filter=test_p*"]), "kinds.dat"], work)
    out = r.stdout.decode(errors='replace')
    check(r.returncode == 0 and "Result: PASS" in out and f"skipped: {', '.join(str(i) for i in range(3, 12))}" not in out,
          f"prove with a filter: {out}")
    check(f"ok 2 - test_prints" in out and "skipped" in out, f"prove with a filter: {out}")


def isolation_checks(tool, testdir, work):
    """A test that changes the state, one that reads it, in both orders; setup before each."""
    source = open(os.path.join(testdir, "isolation.pasm")).read()
    blocks = re.split(r"(?=^\.function )", source, flags=re.M)
    sets = next(b for b in blocks if b.startswith(".function test_sets"))
    reads = next(b for b in blocks if b.startswith(".function test_reads"))
    swapped = source.replace(sets, "\0").replace(reads, sets).replace("\0", reads)
    for name, text, order in (("iso1", source, ["test_sets", "test_reads"]), ("iso2", swapped, ["test_reads", "test_sets"])):
        with open(os.path.join(work, name + ".pasm"), "w") as f:
            f.write(text)
        assemble(tool, name + ".pasm", name + ".dat", work)
        for jobs in ("1", "2"):
            r = run([tool, "test", "-j", jobs, name + ".dat"], work)
            want = "".join(f"ok   {n}\n" for n in order) + "2 passed, 0 failed\n"
            check(r.returncode == 0 and r.stdout.decode(errors='replace') == want, f"isolation {order} -j {jobs}:\n{r.stdout.decode(errors='replace')}")
    # A failing setup fails each test, saying so.
    with open(os.path.join(work, "badsetup.pasm"), "w") as f:
        f.write(".builtin error 3\n.function setup()\n    STORE_S \"no fixture\", PARM0\n    CALL1 error\n    RETURN\n.end\n"
                ".function test_one()\n    RETURN\n.end\n.function main\n    RETURN\n.end\n")
    assemble(tool, "badsetup.pasm", "badsetup.dat", work)
    with open(os.path.join(work, "argsetup.pasm"), "w") as f:
        f.write(".function setup(float x)\n    RETURN\n.end\n.function test_one()\n    RETURN\n.end\n"
                ".function main\n    RETURN\n.end\n")
    assemble(tool, "argsetup.pasm", "argsetup.dat", work)
    r = run([tool, "test", "argsetup.dat"], work)
    check(r.returncode == 1 and r.stdout == b"" and r.stderr.decode(errors='replace') ==
          "progstool test: setup takes parameters; a setup function is compiled code that takes no parameters\n",
          f"a setup with parameters: {r.returncode} {r.stdout!r} {r.stderr!r}")
    with open(os.path.join(work, "builtinsetup.pasm"), "w") as f:
        f.write(".builtin setup 9\n.function test_one()\n    RETURN\n.end\n.function main\n    RETURN\n.end\n")
    assemble(tool, "builtinsetup.pasm", "builtinsetup.dat", work)
    r = run([tool, "test", "builtinsetup.dat"], work)
    check(r.returncode == 1 and r.stdout == b"" and r.stderr.decode(errors='replace') ==
          "progstool test: setup is a builtin; a setup function is compiled code that takes no parameters\n",
          f"a builtin setup: {r.returncode} {r.stdout!r} {r.stderr!r}")
    # A test that fails after its setup ran fails in the test, not in the setup.
    with open(os.path.join(work, "goodsetup.pasm"), "w") as f:
        f.write(".builtin error 3\n.function setup()\n    RETURN\n.end\n"
                ".function test_one()\n    STORE_S \"broken\", PARM0\n    CALL1 error\n    RETURN\n.end\n"
                ".function main\n    RETURN\n.end\n")
    assemble(tool, "goodsetup.pasm", "goodsetup.dat", work)
    for name, want in (("badsetup", "FAIL test_one: in setup: no fixture (badsetup.pasm:4)\n"),
                       ("goodsetup", "FAIL test_one: broken (goodsetup.pasm:7)\n")):
        r = run([tool, "test", "--lines", name + ".dat"], work)
        check(r.returncode == 1 and r.stdout.decode(errors='replace').startswith(want),
              f"{name}: {r.stdout.decode(errors='replace')}")
        # TAP and JUnit say "setup" for the setup's failure only.
        in_setup = name == "badsetup"
        tap = run([tool, "test", "--format=tap", name + ".dat"], work).stdout.decode(errors='replace')
        check(("\n  phase: setup\n" in tap) == in_setup, f"{name}: TAP\n{tap}")
        junit = run([tool, "test", "--format=junit", name + ".dat"], work).stdout.decode(errors='replace')
        body = re.search(r"<failure [^>]*>(.*?)</failure>", junit, re.S)
        check(body and body.group(1).startswith("in setup\n") == in_setup,
              f"{name}: JUnit\n{junit}")


def coverage_checks(tool, work):
    """--coverage: every test's counts land in one tracefile, -j 4 too; a failing test's up to its failure."""
    with open(os.path.join(work, "cov.pasm"), "w") as f:
        f.write(".global float x\n"
                ".function pick(float a)\n    IF a, yes\n    STORE_F 1, x\n    RETURN\nyes:\n    STORE_F 2, x\n    RETURN\n.end\n"
                ".function test_no()\n    STORE_F 0, PARM0\n    CALL1 pick\n    RETURN\n.end\n"
                ".function test_yes()\n    STORE_F 1, PARM0\n    CALL1 pick\n    RETURN\n.end\n"
                ".function test_yes_again()\n    STORE_F 1, PARM0\n    CALL1 pick\n    RETURN\n.end\n"
                ".builtin error 3\n"
                ".function test_fails()\n    STORE_F 0, PARM0\n    CALL1 pick\n    STORE_S \"no\", PARM0\n    CALL1 error\n"
                "    RETURN\n.end\n"
                ".function main\n    RETURN\n.end\n")
    assemble(tool, "cov.pasm", "cov.dat", work)
    for jobs in ("1", "4"):
        info = os.path.join(work, f"cov{jobs}.info")
        r = run([tool, "test", "-j", jobs, f"--coverage={info}", "cov.dat"], work)
        check(r.returncode == 1 and r.stdout.decode(errors='replace').endswith("3 passed, 1 failed\n"), f"coverage -j {jobs}: {r.stdout!r}")
        check("coverage:" not in r.stderr.decode(errors='replace'), f"coverage -j {jobs}: a run's summary on standard error {r.stderr!r}")
        trace = open(info).read() if os.path.exists(info) else ""
        da = dict(re.findall(r"^DA:(\d+),(\d+)$", trace, re.M))
        brda = re.findall(r"^BRDA:3,0,(\d),(\d+)$", trace, re.M)
        check(da.get("3") == "4" and da.get("4") == "2" and da.get("7") == "2", f"coverage -j {jobs}: lines {da}")
        check(sorted(brda) == [("0", "2"), ("1", "2")], f"coverage -j {jobs}: branches {brda}")
        check(re.search(r"^FNDA:4,pick$", trace, re.M) is not None, f"coverage -j {jobs}: functions\n{trace}")
    # A tracefile that a test makes write-protected is not written after it:
    # the tests pass, the run fails, and the reason is given once.
    with open(os.path.join(work, "locks.pasm"), "w") as f:
        f.write('.builtin system 32\n.function test_locks()\n    STORE_S "chmod 444 locks.info", PARM0\n'
                '    CALL1   system\n    RETURN\n.end\n.function test_after()\n    RETURN\n.end\n'
                '.function main\n    RETURN\n.end\n')
    assemble(tool, "locks.pasm", "locks.dat", work)
    open(os.path.join(work, "locks.info"), "w").close()
    r = run([tool, "test", "--coverage=locks.info", "locks.dat"], work)
    check(r.returncode == 1 and r.stdout == b"ok   test_locks\nok   test_after\n2 passed, 0 failed\n" and
          r.stderr.decode(errors='replace') == "progstool test: cannot write locks.info: it is write-protected (no write "
          "permission); remove it or make it writable\n" and os.path.getsize(os.path.join(work, "locks.info")) == 0,
          f"coverage not written: {r.returncode} {r.stdout!r} {r.stderr!r}")
    # A source the tracefile cannot find is warned of once, not once a test.
    os.rename(os.path.join(work, "cov.pasm"), os.path.join(work, "cov-moved.pasm"))
    r = run([tool, "test", "-j", "2", "--coverage=moved.info", "cov.dat"], work)
    check(r.stderr.decode(errors='replace') == "progstool test: warning: source file cov.pasm not found beside cov.dat; "
          "the tracefile names it as recorded\n", f"coverage: the warning of a missing source {r.stderr!r}")


if __name__ == "__main__":
    sys.exit(main())
