#!/usr/bin/env python3
"""progstool profile on hot.pasm, every figure worked out by hand from its
source: the text report (flat profile, hottest lines, call graph), the folded
stacks, a run that fails, a program without a line table, and the refusals.
Then callgrind_annotate reads the callgrind file: self and inclusive
figures per function and, with --auto=yes, per source line (skipped,
status 77, when callgrind_annotate is not installed; every other check has
run by then).

usage: run_profile_test.py --progsvm P --progstool T CASES_DIR
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(command, cwd, **kwargs):
    return subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, timeout=60, **kwargs)


# hot.pasm by hand. leaf(x) runs 5 statements a round and 3 to leave:
# leaf(3) 18, leaf(5) 28; outer runs 5 of its own and both, twice. down(3)
# runs 6 at n = 3, 2, 1 and 3 at 0; ping(3) -> pong(2) -> ping(1) -> pong(0)
# likewise, 21 in all, 15 of them from pong(2) on. main runs 10 of its own;
# each builtin one, its CALL.
FUNCTIONS = {  # name: (self, inclusive, calls)
    "leaf": (92, 92, 4),
    "outer": (10, 102, 2),
    "down": (21, 21, 4),
    "ping": (12, 21, 2),
    "pong": (9, 15, 2),
    "main": (10, 156, 1),
    "print": (1, 1, 1),
    "ftos": (1, 1, 1),
}
TOTAL = 156
# Call edges: (caller, callee): (calls, inclusive). Counted once in
# recursion: a call into a function that is already running adds nothing.
EDGES = {
    ("main", "outer"): (2, 102),
    ("outer", "leaf"): (4, 92),
    ("main", "down"): (1, 21),
    ("down", "down"): (3, 0),
    ("main", "ping"): (1, 21),
    ("ping", "pong"): (2, 15),
    ("pong", "ping"): (1, 0),
    ("main", "ftos"): (1, 1),
    ("main", "print"): (1, 1),
}
# A function that calls itself is one frame for its whole recursive run:
# down's four levels are one stack; ping and pong, which call each other,
# keep theirs.
FOLDED = [
    "main 10", "main;down 21", "main;ftos 1", "main;outer 10", "main;outer;leaf 92", "main;ping 6",
    "main;ping;pong 6", "main;ping;pong;ping 6", "main;ping;pong;ping;pong 3", "main;print 1",
]
# deep(n) calls itself n deep; each level runs 6 statements and the last 3.
DEEP_PASM = """.function deep(float n)
    .local float c
    .local float m
    LE      n, 0, c
    IF      c, out
    SUB_F   n, 1, m
    STORE_F m, PARM0
    CALL1   deep
out:
    RETURN
.end
.function main
    STORE_F 2000, PARM0
    CALL1   deep
    DONE
.end
"""
# The flat profile and the hottest lines as printed: by self statements,
# ties in the order of the program; each percentage of the 156.
FLAT_AND_HOTTEST = """\
        self   self%    inclusive   incl%      calls  function
          92  58.97%           92  58.97%          4  leaf
          21  13.46%           21  13.46%          4  down
          12   7.69%           21  13.46%          2  ping
          10   6.41%          102  65.38%          2  outer
          10   6.41%          156 100.00%          1  main
           9   5.77%           15   9.62%          2  pong
           1   0.64%            1   0.64%          1  print (builtin)
           1   0.64%            1   0.64%          1  ftos (builtin)

hottest lines (statements run there, a builtin's CALL included):
  statements       %  line                     function
          20  12.82%  hot.pasm:14              leaf
          20  12.82%  hot.pasm:15              leaf
          16  10.26%  hot.pasm:16              leaf
          16  10.26%  hot.pasm:17              leaf
          16  10.26%  hot.pasm:18              leaf
           4   2.56%  hot.pasm:20              leaf
           4   2.56%  hot.pasm:36              down
           4   2.56%  hot.pasm:37              down
           4   2.56%  hot.pasm:42              down
           3   1.92%  hot.pasm:38              down

"""
# The call graph as printed: functions by inclusive, ties in the order of
# the program; above each its callers and below its callees, each side by
# inclusive, ties in the order of the program.
CALL_GRAPH = """\
       calls    inclusive  function

                             < (the run)
           1          156  main (self 10)
           2          102    > outer
           1           21    > down
           1           21    > ping
           1            1    > print
           1            1    > ftos

           2          102    < main
           2          102  outer (self 10)
           4           92    > leaf

           4           92    < outer
           4           92  leaf (self 92)

           1           21    < main
           3            0    < down
           4           21  down (self 21)
           3            0    > down

           1           21    < main
           1            0    < pong
           2           21  ping (self 12)
           2           15    > pong

           2           15    < ping
           2           15  pong (self 9)
           1            0    > ping

           1            1    < main
           1            1  print (self 1)

           1            1    < main
           1            1  ftos (self 1)
"""
# a has no RETURN: it runs on into b's statements, which count as a's own
# (its frame is on top) at their own places.
FALL_PASM = """.global float g
.function a
    ADD_F   g, 1, g
.end
.function b
    ADD_F   g, 2, g
    RETURN
.end
.function main
    CALL0   a
    CALL0   b
    DONE
.end
"""
# One CALL statement that calls f, then g (through a function variable),
# and k's CALL of f reached from main and from j: each call counts for its
# own callee and its own stack.
INDIRECT_PASM = """.function f
    RETURN
.end
.function g
    RETURN
.end
.function k
    .local function h
    STORE_FNC f, h
    CALL0   h
    RETURN
.end
.function j
    CALL0   k
    RETURN
.end
.function main
    .local function h
    .local float i
    .local float c
    STORE_FNC f, h
loop:
    CALL0   h
    CALL0   k
    CALL0   j
    STORE_FNC g, h
    ADD_F   i, 1, i
    LT      i, 2, c
    IF      c, loop
    DONE
.end
"""
INDIRECT_FOLDED = ["main 16", "main;f 1", "main;g 1", "main;j 4", "main;j;k 6", "main;j;k;f 2", "main;k 6",
                   "main;k;f 2"]
INDIRECT_EDGES = {("main", "j"): (2, 12), ("main", "k"): (2, 8), ("main", "f"): (1, 1), ("main", "g"): (1, 1),
                  ("j", "k"): (2, 8), ("k", "f"): (4, 4)}
SPIN_PASM = ".function main\nloop:\n    GOTO    loop\n.end\n"
# Source lines by their text: the statements run there.
LINES = {
    "LT      i, x, c": 20,
    "IFNOT   c, done": 20,
    "ADD_F   total, 1, total": 16,
    "GOTO    loop": 16,
    "STORE_F 3, PARM0": 2 + 2,  # outer's, twice, and main's two (down, ping)
}


def flat_profile(text):
    """The text report's flat profile as {name: (self, inclusive, calls)}."""
    rows = {}
    for m in re.finditer(r"^\s*(\d+)\s+[\d.]+%\s+(\d+)\s+[\d.]+%\s+(\d+)  (\S+)( \(builtin\))?$", text, re.M):
        rows[m.group(4)] = (int(m.group(1)), int(m.group(2)), int(m.group(3)))
    return rows


def call_graph(text):
    """The text call graph as {(caller, callee): (calls, inclusive)}, read
    from both sides: the callers above each function, the callees below."""
    graph = text[text.index("call graph"):]
    callers, callees = {}, {}
    for block in graph.split("\n\n")[1:]:
        rows = re.findall(r"^\s*(\d+)\s+(\d+)\s+(<|>)?\s*(\S+)", block, re.M)
        centre = [r[3] for r in rows if not r[2]]
        if len(centre) != 1:
            continue
        for calls, inclusive, side, name in rows:
            if side == "<":
                callers[(name, centre[0])] = (int(calls), int(inclusive))
            elif side == ">":
                callees[(centre[0], name)] = (int(calls), int(inclusive))
    return callers, callees


def annotate(args, cwd):
    """callgrind_annotate's figures: {function: count} and the annotated source lines [(count, text)]."""
    r = run(["callgrind_annotate", "--threshold=100"] + args, cwd, text=True)
    check(r.returncode == 0, f"callgrind_annotate {args}: {r.stderr}")
    functions, lines = {}, []
    for line in r.stdout.splitlines():
        m = re.match(r"^\s*([\d,]+) \(\s*[\d.]+%\)  (\S+):(\S+)$", line)
        if m:
            functions[m.group(3)] = int(m.group(1).replace(",", ""))
            continue
        m = re.match(r"^\s*([\d,]+) \(\s*[\d.]+%\)  (.*)$", line)
        if m:
            lines.append((int(m.group(1).replace(",", "")), m.group(2).strip()))
    return functions, lines, r.stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--progsvm", required=True)
    parser.add_argument("--progstool", required=True)
    parser.add_argument("cases")
    args = parser.parse_args()
    tool, vm = os.path.abspath(args.progstool), os.path.abspath(args.progsvm)
    with tempfile.TemporaryDirectory() as work:
        src = os.path.join(work, "src")
        os.mkdir(src)
        shutil.copy(os.path.join(args.cases, "hot.pasm"), src)
        assert run([tool, "asm", "hot.pasm", "-o", "hot.dat"], src).returncode == 0
        plain = run([vm, "hot.dat"], src)
        elsewhere = os.path.join(work, "elsewhere")
        os.mkdir(elsewhere)
        program = os.path.join(src, "hot.dat")

        # The text report after the program's own output, its status kept.
        r = run([tool, "profile", program], elsewhere, text=True)
        check(r.returncode == 0 and r.stdout.startswith(plain.stdout.decode()), f"text run: {r.returncode} {r.stdout}")
        text = r.stdout[len(plain.stdout):]
        check(text.startswith(f"profile of {program}: {TOTAL} statements run; the run ended normally\n"), text[:200])
        check(flat_profile(text) == FUNCTIONS, f"flat profile {flat_profile(text)}")
        selfs = [row[0] for row in flat_profile(text).values()]
        check(sum(selfs) == TOTAL, f"self statements add up to {sum(selfs)}, not {TOTAL}")
        order = re.findall(r"^\s*\d+\s+[\d.]+%\s+\d+\s+[\d.]+%\s+\d+  (\S+)", text, re.M)
        check(order[:3] == ["leaf", "down", "ping"], f"functions not by self statements: {order}")
        check(re.search(r"^\s+statements\s+%  line\s+function$", text, re.M), "the hottest lines' header")
        hot = re.findall(r"^\s*(\d+)\s+[\d.]+%  hot\.pasm:(\d+)\s+(\S+)$", text, re.M)
        with open(os.path.join(src, "hot.pasm")) as f:
            source = f.read().splitlines()
        check(hot and hot[0][2] == "leaf" and int(hot[0][0]) == 20 and
              source[int(hot[0][1]) - 1].strip() in ("LT      i, x, c", "IFNOT   c, done"), f"hottest line {hot[:1]}")
        check(text.split("\n\n", 1)[1].split("call graph")[0] == FLAT_AND_HOTTEST,
              f"the flat profile and hottest lines as printed:\n{text}")
        graph = text[text.index("call graph"):]
        check(graph[graph.index("\n") + 1:] == CALL_GRAPH, f"the call graph as printed:\n{graph}")
        callers, callees = call_graph(text)
        check(callers == EDGES, f"call graph, callers' side: {callers}")
        check(callees == EDGES, f"call graph, callees' side: {callees}")
        for name, (_, inclusive, _) in FUNCTIONS.items():  # a called function's inclusive is its callers' edges
            if name != "main":
                check(sum(v[1] for k, v in EDGES.items() if k[1] == name) == inclusive, f"edges into {name}")

        # Folded stacks, one line per stack, into a file.
        r = run([tool, "profile", "--format=folded", "-o", "hot.folded", program], elsewhere, text=True)
        check(r.returncode == 0 and r.stdout == plain.stdout.decode(), f"folded run: {r.returncode} {r.stderr}")
        with open(os.path.join(elsewhere, "hot.folded")) as f:
            check(f.read().splitlines() == FOLDED, "folded stacks differ")
        with open(os.path.join(work, "indirect.pasm"), "w") as f:
            f.write(INDIRECT_PASM)
        assert run([tool, "asm", "indirect.pasm", "-o", "indirect.dat"], work).returncode == 0
        r = run([tool, "profile", "--format=folded", "indirect.dat"], work, text=True)
        check(r.returncode == 0 and r.stdout.splitlines() == INDIRECT_FOLDED, f"calls through a variable: {r.stdout}")
        r = run([tool, "profile", "indirect.dat"], work, text=True)
        check(call_graph(r.stdout) == (INDIRECT_EDGES, INDIRECT_EDGES), f"calls through a variable: {r.stdout}")
        # Recursion 2,000 deep is one stack, not one line per level.
        with open(os.path.join(work, "deep.pasm"), "w") as f:
            f.write(DEEP_PASM)
        assert run([tool, "asm", "deep.pasm", "-o", "deep.dat"], work).returncode == 0
        r = run([tool, "profile", "--format=folded", "--max-depth=3000", "--max-locals=65536", "deep.dat"], work, text=True)
        check(r.returncode == 0 and r.stdout.splitlines() == ["main 3", f"main;deep {2000 * 6 + 3}"],
              f"deep recursion's folded stacks: {r.returncode} {r.stdout[:300]!r}")

        # A run-time error: the program's report and status as progsvm's, the
        # profile up to the failing statement, and the ending said.
        failing = os.path.join(work, "fail.pasm")
        with open(failing, "w") as f:
            f.write(".global entity world\n.field float health\n"
                    ".function g\n    .local pointer p\n    ADDRESS world, health, p\n    STOREP_F 1, p\n    RETURN\n.end\n"
                    ".function f\n    CALL0 g\n    RETURN\n.end\n"
                    ".function main\n    CALL0 f\n    DONE\n.end\n")
        assert run([tool, "asm", "fail.pasm", "-o", "fail.dat"], work).returncode == 0
        vm_fail = run([vm, "fail.dat"], work)
        r = run([tool, "profile", "fail.dat"], work, text=True)
        check(r.returncode == 1 and r.stdout.startswith(vm_fail.stdout.decode()), f"failing run: {r.returncode}")
        report = r.stdout[len(vm_fail.stdout):]
        # main's CALL, f's CALL and g's ADDRESS, which fails.
        check("3 statements run; the run ended with a run-time error: assignment to world entity" in
              report.splitlines()[0], report[:300])
        check(flat_profile(report) == {"g": (1, 1, 1), "f": (1, 2, 1), "main": (1, 3, 1)}, f"failing {report}")
        check("ended with a run-time error" in r.stderr, f"no word on standard error: {r.stderr}")
        r = run([tool, "profile", "--format=callgrind", "-o", "fail.out", "fail.dat"], work, text=True)
        check(r.returncode == 1 and os.path.exists(os.path.join(work, "fail.out")), "no callgrind file of a failing run")
        with open(os.path.join(work, "fail.out")) as f:
            heads = [line for line in f.read().splitlines() if line.startswith("desc: ")]
        check(heads == ["desc: Statements: statements run, not time; a builtin counts one statement a call",
                        "desc: Ending: the run ended with a run-time error: assignment to world entity"],
              f"the callgrind file's desc: lines {heads}")
        # A builtin the engine refuses to enter: its CALL is the builtin's one statement all the same.
        with open(os.path.join(work, "nobuiltin.pasm"), "w") as f:
            f.write(".builtin nothing 999\n.function main\n    CALL0   nothing\n    DONE\n.end\n")
        assert run([tool, "asm", "nobuiltin.pasm", "-o", "nobuiltin.dat"], work).returncode == 0
        r = run([tool, "profile", "--format=folded", "nobuiltin.dat"], work, text=True)
        check(r.returncode == 1 and r.stdout.endswith("Error:Program error\nmain;nothing 1\n"),
              f"a builtin refused at its CALL: {r.returncode} {r.stdout}")
        r = run([tool, "profile", "nobuiltin.dat"], work, text=True)
        check(flat_profile(r.stdout) == {"nothing": (1, 1, 1), "main": (0, 1, 1)}, f"a builtin refused: {r.stdout}")
        with open(os.path.join(work, "state.pasm"), "w") as f:
            f.write(".function main\n    STATE 1, 2\n    DONE\n.end\n")
        assert run([tool, "asm", "state.pasm", "-o", "state.dat"], work).returncode == 0
        r = run([tool, "profile", "state.dat"], work, text=True)
        check(r.returncode == 1 and "1 statement run; the run ended with a fatal error" in r.stdout, r.stdout)
        # With --lines the fatal error's place comes behind its Error: line, the profile after both.
        r = run([tool, "profile", "--lines", "state.dat"], work, text=True)
        check(r.returncode == 1 and 0 < r.stdout.find("[state.pasm:2]") < r.stdout.find("profile of state.dat"),
              f"--lines and a fatal error: {r.stdout}")

        # Builtins are functions of the file "(builtin)" at position 0 0;
        # a call of one names that file (cfl=) and its entry as 0 0.
        r = run([tool, "profile", "--format=callgrind", program], elsewhere, text=True)
        calls = re.findall(r"^cfl=\(1\)\ncfn=\(\d+\)\ncalls=1 0 0\n0x[0-9a-f]+ \d+ 1$", r.stdout, re.M)
        check("\nfl=(1) (builtin)\nfn=(1) print\n0 0 1\n\nfl=(1)\nfn=(2) ftos\n0 0 1\n" in r.stdout and len(calls) == 2,
              f"builtins in the callgrind file: {calls}\n{r.stdout}")

        # Without a line table: per statement, the function figures the same.
        shutil.copy(program, os.path.join(work, "bare.dat"))
        r = run([tool, "profile", "bare.dat"], work, text=True)
        check(flat_profile(r.stdout) == FUNCTIONS, "figures without a line table")
        check(re.search(r"^hottest statements \(no line table\)", r.stdout, re.M) and
              re.search(r"^\s+statements\s+%  statement\s+function$", r.stdout, re.M) and
              re.search(r"^\s*20\s+[\d.]+%  @\d+ LT ", r.stdout, re.M), f"statements without a table: {r.stdout}")
        # The callgrind file then gives each position as the statement and line 0.
        r = run([tool, "profile", "--format=callgrind", "bare.dat"], work, text=True)
        positions = re.findall(r"^(0x[0-9a-f]+) (\d+) \d+$", r.stdout, re.M)
        check(positions and all(line == "0" for _, line in positions), f"callgrind lines without a table: {positions[:5]}")

        # A function that runs on into the next one's statements: the
        # callgrind file gives each function its own statements, also those
        # it ran of another function, at their places; cmd: names the
        # program and its arguments.
        with open(os.path.join(work, "fall.pasm"), "w") as f:
            f.write(FALL_PASM)
        assert run([tool, "asm", "fall.pasm", "-o", "fall.dat"], work).returncode == 0
        r = run([tool, "profile", "--format=callgrind", "-o", "fall.out", "fall.dat", "one", "two"], work, text=True)
        with open(os.path.join(work, "fall.out")) as f:
            costs = f.read()
        blocks = {m.group(1): m.group(2).splitlines() for m in
                  re.finditer(r"^fn=\(\d+\)(?: (\w+))?\n(.*?)(?=\n\n|\Z)", costs, re.M | re.S)}
        check(r.returncode == 0 and "\ncmd: fall.dat one two \n" in costs and
              blocks.get("a") == ["0x1 3 1", "0x2 6 1", "0x3 7 1"] and blocks.get("b") == ["0x2 6 1", "0x3 7 1"] and
              blocks.get("main") == ["0x4 10 1", "0x5 11 1", "0x6 12 1", "cfn=(1)", "calls=1 0x1 3", "0x4 10 3",
                                     "cfn=(2)", "calls=1 0x2 6", "0x5 11 2"],
              f"statements run in another function's frame: {r.returncode} {blocks}\n{costs}")

        # Refusals, before the program runs: nothing on standard output.
        for command, status, message in [
            (["--format=xml", program], 2, "unknown format 'xml'"),
            (["-o", "no-such-folder/p.txt", program], 1, "cannot write no-such-folder/p.txt"),
            (["-o", program, program], 1, "is also the input"),
            (["--bogus", program], 2, "unknown option '--bogus'"),
            (["--max-depth=0", program], 2, "--max-depth"),
            ([], 2, "missing PROGRAM"),
        ]:
            r = run([tool, "profile"] + command, elsewhere, text=True)
            check(r.returncode == status and message in r.stderr and r.stdout == "",
                  f"profile {command}: {r.returncode} {r.stderr!r} {r.stdout!r}")
        # A write-protected profile file is refused as a shell's redirection
        # refuses it, before the program runs, and left as it was.
        kept = os.path.join(elsewhere, "kept.txt")
        with open(kept, "w") as f:
            f.write("mine\n")
        os.chmod(kept, 0o444)
        r = run([tool, "profile", "-o", "kept.txt", program], elsewhere, text=True)
        with open(kept) as f:
            check(r.returncode == 1 and r.stdout == "" and "cannot write kept.txt" in r.stderr and f.read() == "mine\n",
                  f"profile -o on a write-protected file: {r.returncode} {r.stderr!r}")
        # SIGINT or SIGTERM while the program runs: the temporary file goes
        # with the process, and the file named is not made.
        with open(os.path.join(work, "spin.pasm"), "w") as f:
            f.write(SPIN_PASM)
        assert run([tool, "asm", "spin.pasm", "-o", "spin.dat"], work).returncode == 0
        for signal_number in (signal.SIGINT, signal.SIGTERM):
            folder = os.path.join(work, f"signal{int(signal_number)}")
            os.mkdir(folder)
            # The signals as a shell's foreground command finds them, also where this test's were ignored.
            p = subprocess.Popen([tool, "profile", "--max-statements=none", "-o", "p.txt", "../spin.dat"], cwd=folder,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 preexec_fn=lambda: [signal.signal(s, signal.SIG_DFL) for s in (signal.SIGINT, signal.SIGTERM)])
            for _ in range(500):
                if os.listdir(folder):
                    break
                time.sleep(0.01)
            made = os.listdir(folder)
            p.send_signal(signal_number)
            try:  # a process that outlives its signal fails here at once, not by the suite's time limit
                status = p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                status = p.wait()
            check(made and status == -signal_number and os.listdir(folder) == [],
                  f"profile -o ended by signal {int(signal_number)}: status {status}, made {made}, "
                  f"left {os.listdir(folder)}")
        r = run([tool, "profile", "--help"], elsewhere, text=True)
        check(r.returncode == 0 and r.stdout.startswith("usage: progstool profile"), "profile --help")
        # The run's limits: a run stopped by one is profiled up to it.
        r = run([tool, "profile", "--max-statements=100", program], elsewhere, text=True)
        check(r.returncode == 1 and "runaway loop error" in r.stdout and
              re.search(r"^profile of .*: 10[01] statements run; the run ended with a run-time error: runaway", r.stdout, re.M),
              f"--max-statements=100: {r.returncode} {r.stdout[-600:]}")
        # --lines puts the place into the error report, as run --lines does.
        r = run([tool, "profile", "--lines", "fail.dat"], work, text=True)
        check("[fail.pasm:5]" in r.stdout, f"--lines: {r.stdout}")

        if failures:
            print("FAIL\n" + "\n".join(failures))
            return 1
        if not shutil.which("callgrind_annotate"):
            print("SKIP: callgrind_annotate (Debian package valgrind) is not installed")
            return 77

        # callgrind_annotate reads the callgrind file, from another folder
        # than the source's: the file names the source by its whole path.
        r = run([tool, "profile", "--format=callgrind", "-o", "hot.callgrind", program], elsewhere)
        check(r.returncode == 0 and r.stdout == plain.stdout, f"callgrind run: {r.stderr}")
        functions, _, out = annotate(["hot.callgrind"], elsewhere)
        check(functions == {k: v[0] for k, v in FUNCTIONS.items()}, f"callgrind_annotate self figures {functions}")
        check(re.search(rf"^\s*{TOTAL} \(100.0%\)  PROGRAM TOTALS", out, re.M), "program totals")
        # In the source's folder too, where callgrind_annotate shortens the names of fl= lines.
        functions, _, _ = annotate(["--inclusive=yes", os.path.join(elsewhere, "hot.callgrind")], src)
        check(functions == {k: v[1] for k, v in FUNCTIONS.items()}, f"callgrind_annotate inclusive figures {functions}")
        _, lines, out = annotate(["--auto=yes", "hot.callgrind"], elsewhere)
        check("Auto-annotated source: " + os.path.join(src, "hot.pasm") in out, "the source was not annotated")
        for source_text, count in LINES.items():
            got = sum(c for c, t in lines if t == source_text)
            check(got == count, f"line '{source_text}': callgrind_annotate shows {got}, expected {count}")
        _, lines, _ = annotate(["--auto=yes", "--inclusive=yes", "hot.callgrind"], elsewhere)
        calls = [c for c, t in lines if t == "=> hot.pasm:leaf (2x)" or t.endswith("hot.pasm:leaf (2x)")]
        check(calls == [36, 56], f"outer's two calls of leaf, inclusive: {calls}")
        functions, lines, _ = annotate(["--auto=yes", "fall.out"], work)
        check(functions == {"a": 3, "b": 2, "main": 3} and (2, "ADD_F   g, 2, g") in lines and (1, "ADD_F   g, 1, g") in lines,
              f"callgrind_annotate on a function that runs on: {functions} {lines}")
        functions, _, _ = annotate(["--inclusive=yes", "fail.out"], work)
        check(functions == {"g": 1, "f": 2, "main": 3}, f"callgrind_annotate on the failing run {functions}")
    if failures:
        print("FAIL\n" + "\n".join(failures))
        return 1
    return 0


sys.exit(main())
