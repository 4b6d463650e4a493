#!/usr/bin/env python3
# bench/run.py: measures the interpreter against Lua 5.4 and against LuaJIT's
# interpreter (luajit -joff) on the six workloads of bench/ written by hand and
# the six of bench/compiled/ in the shape a compiler writes, in one run, and
# prints one table of both. Nothing is compared with stored numbers: every figure
# comes from this invocation.
#
#   python3 bench/run.py [--build DIR] [--runs N] [--no-callgrind] [--only NAME ...]
#   python3 bench/run.py --check     (checksums and statement counts only, no timing)
#
# For each workload: assemble bench/NAME.pasm (bench/compiled/NAME.pasm for
# compiled/NAME) with progstool asm, check that
# progsvm, lua5.4 and luajit -joff print the same checksum line, then time
# all three (median of N rounds; each round runs every command once, in an
# order that rotates from round to round, all on one CPU) and count their
# instructions with valgrind --tool=callgrind. Every figure has the process
# start-up subtracted: an empty program for progsvm, `lua5.4 -e ''` and
# `luajit -joff -e ''` for the other two. The Lua scripts use nothing that
# LuaJIT lacks (no integer operators), so both run the same scripts.
import argparse
import concurrent.futures
import math
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH_DIR)
HAND_WORKLOADS = ["floatloop", "vector", "recursion", "calls", "strings", "entities"]
COMPILED_WORKLOADS = ["compiled/" + name for name in HAND_WORKLOADS]
WORKLOADS = HAND_WORKLOADS + COMPILED_WORKLOADS
LUA = "lua5.4"
LUAJIT = ["luajit", "-joff"]  # LuaJIT's interpreter, the compiler off
RUNAWAY_LIMIT = 1000000

# The cost of one CALL2 and RETURN of a compiled function with two one-word
# parameters and a 3-word frame: the loop below with the call, minus the
# same loop without it, over the rounds.
CALL_ROUNDS = 100000
CALL_PROGRAM = """.function f(float a, float b)
    .local float t
    RETURN
.end

.function main
    .local float i
    .local float c
loop:
    STORE_F i, PARM0
    STORE_F c, PARM1
%s
    ADD_F   i, 1, i
    LT      i, %d, c
    IF      c, loop
    DONE
.end
"""

# The cost of one builtin call: a loop that calls a builtin once a round,
# minus the same loop that calls it twice, over the rounds (both loops
# call, so neither runs as machine code). fabs takes a float, strlen a
# text of the file; both have direct entries, print only its general one.
BUILTIN_ROUNDS = 100000
BUILTIN_PROGRAM = """.builtin fabs 18
.builtin strlen 35
.builtin print 8
.function main
    .local float i
    .local float c
    .local string s = ""
loop:
%s
    ADD_F   i, 1, i
    LT      i, %d, c
    IF      c, loop
    DONE
.end
"""
BUILTIN_CALLS = {"fabs": "    STORE_F i, PARM0\n    CALL1   fabs", "strlen": "    STORE_S s, PARM0\n    CALL1   strlen",
                 "print": "    STORE_S s, PARM0\n    CALL1   print"}


def fail(message):
    print("bench: " + message, file=sys.stderr)
    sys.exit(1)


def run_checked(cmd, cwd, what):
    """Runs [cmd]; returns its standard output, or stops the benchmark."""
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        fail("%s failed with status %d:\n%s%s" % (what, p.returncode, p.stdout[-2000:], p.stderr[-2000:]))
    return p.stdout


def wall_seconds(cmd, cwd):
    """One run of [cmd] with its output discarded; the elapsed wall time."""
    t0 = time.perf_counter_ns()
    p = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t1 = time.perf_counter_ns()
    if p.returncode != 0:
        fail("%s ended with status %d while being timed" % (" ".join(cmd), p.returncode))
    return (t1 - t0) / 1e9


def callgrind_instructions(cmd, cwd):
    """Instructions that callgrind counts for one run of [cmd]."""
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + os.path.join(tmp, "out")] + cmd,
                           cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    m = re.search(r"Collected\s*:\s*(\d+)", p.stderr)
    if p.returncode != 0 or not m:
        fail("callgrind of %s failed:\n%s" % (" ".join(cmd), p.stderr[-2000:]))
    return int(m.group(1))


def profile_statements(progstool, program, cwd):
    """Statements charged by the profile: every statement up to the last CALL."""
    out = run_checked([progstool, "run", "--profile", program], cwd, "progstool run --profile " + program)
    total = 0
    for line in out.splitlines():
        m = re.match(r"^\s*(\d+) \S+$", line)
        if m:
            total += int(m.group(1))
    return total


def machine_text():
    model, cores = platform.processor() or platform.machine(), os.cpu_count()
    try:
        out = subprocess.run(["lscpu"], stdout=subprocess.PIPE, text=True).stdout
        m = re.search(r"^Model name:\s*(.+)$", out, re.M)
        if m:
            model = m.group(1).strip()
    except OSError:
        pass
    return "%s, %d cores, Linux %s" % (model, cores, platform.release())


def tool_version(cmd):
    try:
        p = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return p.stdout.splitlines()[0].strip() if p.stdout else "?"
    except OSError:
        return "?"


def pin_to_one_cpu():
    """Runs this process and its children on one CPU, the last one allowed."""
    try:
        cpus = sorted(os.sched_getaffinity(0))
        os.sched_setaffinity(0, {cpus[-1]})
        return cpus
    except (AttributeError, OSError):
        return None


def fmt_ms(seconds):
    return "%.3f" % (seconds * 1e3)


def fmt_m(count):
    return "%.2f" % (count / 1e6)


def geomean(values):
    values = [v for v in values if v > 0]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def main():
    parser = argparse.ArgumentParser(description="progsvm against Lua 5.4 on the bench/ workloads.")
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="build folder with progsvm and progstool")
    parser.add_argument("--runs", type=int, default=41, help="timed rounds (default 41)")
    parser.add_argument("--no-callgrind", action="store_true", help="skip the instruction counts")
    parser.add_argument("--no-pin", action="store_true", help="do not pin the timed runs to one CPU")
    parser.add_argument("--only", nargs="+", choices=WORKLOADS, help="measure only these workloads")
    parser.add_argument("--check", action="store_true", help="only check checksums and statement counts")
    args = parser.parse_args()

    progsvm = os.path.join(os.path.abspath(args.build), "progsvm")
    progstool = os.path.join(os.path.abspath(args.build), "progstool")
    for path in (progsvm, progstool):
        if not os.access(path, os.X_OK):
            fail("%s is missing: build first (make bench does)" % path)
    if not shutil.which(LUA):
        fail("lua5.4 is missing: apt-get install lua5.4 (bench/install-deps does)")
    if not shutil.which(LUAJIT[0]):
        fail("luajit is missing: apt-get install luajit (bench/install-deps does)")
    use_callgrind = not args.no_callgrind and not args.check
    if use_callgrind and not shutil.which("valgrind"):
        fail("valgrind is missing: apt-get install valgrind (bench/install-deps does), or pass --no-callgrind")
    workloads = args.only or WORKLOADS

    work = os.path.join(os.path.abspath(args.build), "bench-work")
    os.makedirs(work, exist_ok=True)

    # Programs: the workloads, the empty program, the large generated file.
    for name in workloads:
        os.makedirs(os.path.dirname(os.path.join(work, name + ".dat")), exist_ok=True)
        run_checked([progstool, "asm", os.path.join(BENCH_DIR, name + ".pasm"), "-o", os.path.join(work, name + ".dat")],
                    work, "progstool asm %s.pasm" % name)
    gen = os.path.join(BENCH_DIR, "genprog.py")
    empty, big = os.path.join(work, "empty.dat"), os.path.join(work, "big.dat")
    run_checked([sys.executable, gen, "empty", empty], work, "genprog.py empty")
    run_checked([sys.executable, gen, "big", big], work, "genprog.py big")
    run_checked([progsvm, empty], work, "progsvm on the empty program")
    for key, call in (("call", "    CALL2   f"), ("nocall", "")):
        with open(os.path.join(work, key + ".pasm"), "w") as f:
            f.write(CALL_PROGRAM % (call, CALL_ROUNDS))
        run_checked([progstool, "asm", key + ".pasm", "-o", key + ".dat"], work, "progstool asm " + key + ".pasm")
    for name, call in BUILTIN_CALLS.items():
        for key, text in (("once", call), ("twice", call + "\n" + call)):
            with open(os.path.join(work, "%s-%s.pasm" % (name, key)), "w") as f:
                f.write(BUILTIN_PROGRAM % (text, BUILTIN_ROUNDS))
            run_checked([progstool, "asm", "%s-%s.pasm" % (name, key), "-o", "%s-%s.dat" % (name, key)], work,
                        "progstool asm %s-%s.pasm" % (name, key))
    run_checked([progsvm, big], work, "progsvm on the large program")

    # Same checksum from both, and the statement count under the limit.
    statements = {}
    for name in workloads:
        ours = run_checked([progsvm, name + ".dat"], work, "progsvm %s.dat" % name)
        theirs = run_checked([LUA, os.path.join(BENCH_DIR, name + ".lua")], work, "lua5.4 %s.lua" % name)
        if not ours.strip() or ours != theirs:
            fail("%s: the checksums differ\n  progsvm: %r\n  lua5.4:  %r" % (name, ours, theirs))
        jit = run_checked(LUAJIT + [os.path.join(BENCH_DIR, name + ".lua")], work, "luajit -joff %s.lua" % name)
        if jit != ours:
            fail("%s: the checksums differ\n  progsvm: %r\n  luajit -joff: %r" % (name, ours, jit))
        statements[name] = profile_statements(progstool, name + ".dat", work)
        if statements[name] >= RUNAWAY_LIMIT:
            fail("%s: %d statements, not under the limit of one invocation" % (name, statements[name]))
        if args.check:
            print("%-19s %7d statements, checksum %s" % (name, statements[name], ours.strip()))
    if args.check:
        return

    commands = {"progsvm empty": [progsvm, empty], "lua empty": [LUA, "-e", ""], "luajit empty": LUAJIT + ["-e", ""],
                "true": ["/bin/true"], "progsvm big": [progsvm, big]}
    for name in workloads:
        commands["progsvm " + name] = [progsvm, name + ".dat"]
        commands["lua " + name] = [LUA, os.path.join(BENCH_DIR, name + ".lua")]
        commands["luajit " + name] = LUAJIT + [os.path.join(BENCH_DIR, name + ".lua")]

    # Wall time: every round runs each command once, the order rotating.
    cpus = None if args.no_pin else pin_to_one_cpu()
    keys = list(commands)
    for key in keys:  # warm the caches once
        wall_seconds(commands[key], work)
    samples = {key: [] for key in keys}
    for r in range(args.runs):
        shift = (r * 5) % len(keys)
        for key in keys[shift:] + keys[:shift]:
            samples[key].append(wall_seconds(commands[key], work))
    if cpus:
        os.sched_setaffinity(0, set(cpus))
    wall = {key: statistics.median(v) for key, v in samples.items()}

    # Instructions: deterministic, so one run each, several at once.
    instr = {}
    if use_callgrind:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(8, os.cpu_count() or 1))) as pool:
            futures = {key: pool.submit(callgrind_instructions, commands[key], work) for key in keys if key != "true"}
            for key in ["call", "nocall"] + ["%s-%s" % (n, k) for n in BUILTIN_CALLS for k in ("once", "twice")]:
                futures["progsvm " + key] = pool.submit(callgrind_instructions, [progsvm, key + ".dat"], work)
            instr = {key: f.result() for key, f in futures.items()}

    # The table.
    print()
    print("progsvm against Lua 5.4 and LuaJIT's interpreter (luajit -joff), measured side by side in this run")
    print("machine: %s" % machine_text())
    print("progsvm: %s, CMake Release; %s; %s"
          % (tool_version(["c++", "--version"]), " ".join(tool_version([LUA, "-v"]).split()[:2]),
             " ".join(tool_version([LUAJIT[0], "-v"]).split()[:2])))
    print("wall time: median of %d alternating rounds%s; instructions: valgrind --tool=callgrind"
          % (args.runs, ", one CPU" if cpus else ""))
    print("start-up subtracted: an empty program for progsvm, -e '' for the others; "
          "x lua = Lua 5.4 / progsvm, x jit = luajit -joff / progsvm")
    print()

    def net(who, name, table):
        return table[who + " " + name] - table[who + " empty"]

    def ratio(theirs, ours):
        return theirs / ours if ours > 0 else float("nan")

    head = "%-19s %10s | %10s %8s %8s %6s %6s" % ("workload", "statements", "progsvm ms", "lua ms", "jit ms",
                                                  "x lua", "x jit")
    if use_callgrind:
        head += " | %7s %7s %7s %6s %6s" % ("progsvm", "lua", "jit", "x lua", "x jit")
    print(head)
    if use_callgrind:
        print("%-19s %10s | %10s %8s %8s %6s %6s | %s" % ("", "", "", "", "", "", "", "Minstr"))
    geo = {}
    for shape, names in (("hand-written", [n for n in workloads if n in HAND_WORKLOADS]),
                         ("compiler-shaped", [n for n in workloads if n in COMPILED_WORKLOADS])):
        if not names:
            continue
        print("-" * len(head))
        ratios = {"t lua": [], "t jit": [], "i lua": [], "i jit": []}
        for name in names:
            ours, lua, jit = net("progsvm", name, wall), net("lua", name, wall), net("luajit", name, wall)
            ratios["t lua"].append(ratio(lua, ours))
            ratios["t jit"].append(ratio(jit, ours))
            line = "%-19s %10d | %10s %8s %8s %5.2fx %5.2fx" % (name, statements[name], fmt_ms(ours), fmt_ms(lua),
                                                                fmt_ms(jit), ratio(lua, ours), ratio(jit, ours))
            if use_callgrind:
                io, il, ij = net("progsvm", name, instr), net("lua", name, instr), net("luajit", name, instr)
                ratios["i lua"].append(ratio(il, io))
                ratios["i jit"].append(ratio(ij, io))
                line += " | %7s %7s %7s %5.2fx %5.2fx" % (fmt_m(io), fmt_m(il), fmt_m(ij), ratio(il, io),
                                                           ratio(ij, io))
            print(line)
        line = "%-19s %10s | %10s %8s %8s %5.2fx %5.2fx" % ("geomean, " + shape.split("-")[0], "", "", "", "",
                                                            geomean(ratios["t lua"]), geomean(ratios["t jit"]))
        if use_callgrind:
            line += " | %7s %7s %7s %5.2fx %5.2fx" % ("", "", "", geomean(ratios["i lua"]), geomean(ratios["i jit"]))
        print(line)
        geo[shape] = {key: geomean(v) for key, v in ratios.items()}
    print("-" * len(head))
    if use_callgrind:
        print()
        print("progsvm instructions per statement: " + ", ".join(
            "%s %.1f" % (n, net("progsvm", n, instr) / statements[n]) for n in workloads))

    print()
    print("start-up (whole process, nothing subtracted)")
    rows = [("progsvm, empty program", "progsvm empty"), ("lua5.4 -e ''", "lua empty"),
            ("luajit -joff -e ''", "luajit empty"), ("/bin/true", "true")]
    for label, key in rows:
        line = "  %-24s %8s ms" % (label, fmt_ms(wall[key]))
        if use_callgrind and key in instr:
            line += "  %10s Minstr" % fmt_m(instr[key])
        print(line)
    line = "  %-24s %8.2fx   " % ("progsvm / lua5.4", wall["progsvm empty"] / wall["lua empty"])
    if use_callgrind:
        line += "  %10.2fx       " % (instr["progsvm empty"] / instr["lua empty"])
    print(line + "  (target: at most 1.5x)")
    startup_ratio = wall["progsvm empty"] / wall["lua empty"]

    size = os.path.getsize(big)
    load = wall["progsvm big"] - wall["progsvm empty"]
    print()
    print("load and check: generated file of %d bytes (60000 statements, 30000 globals), start-up subtracted" % size)
    line = "  %s ms, %.0f MB/s" % (fmt_ms(load), size / load / 1e6 if load > 0 else float("inf"))
    if use_callgrind:
        delta = instr["progsvm big"] - instr["progsvm empty"]
        line += "; %s Minstr, %.2f instructions per byte" % (fmt_m(delta), delta / size)
    print(line)

    call_cost = None
    if use_callgrind:
        call_cost = (instr["progsvm call"] - instr["progsvm nocall"]) / CALL_ROUNDS
        print()
        print("CALL2 + RETURN of a function with two one-word parameters and a 3-word frame: %.1f instructions"
              % call_cost)
        print("a builtin call with its argument stored: " + ", ".join(
            "%s %.1f" % (n, (instr["progsvm %s-twice" % n] - instr["progsvm %s-once" % n]) / BUILTIN_ROUNDS)
            for n in BUILTIN_CALLS) + " instructions")

    print()
    print("targets:")
    hand = [n for n in workloads if n in HAND_WORKLOADS]
    compiled = [n for n in workloads if n in COMPILED_WORKLOADS]
    if "hand-written" in geo:
        t_geo = geo["hand-written"]["t lua"]
        print("  hand-written: speed-up geomean over Lua 5.4 (wall time) %.2fx, at least 2.6x: %s"
              % (t_geo, "met" if t_geo >= 2.6 else "not met"))
        if use_callgrind:
            i_geo = geo["hand-written"]["i lua"]
            print("  hand-written: speed-up geomean over Lua 5.4 (instructions) %.2fx, at least 3.2x: %s"
                  % (i_geo, "met" if i_geo >= 3.2 else "not met"))
    if "compiler-shaped" in geo and use_callgrind:
        i_geo = geo["compiler-shaped"]["i lua"]
        print("  compiler-shaped: speed-up geomean over Lua 5.4 (instructions) %.2fx, at least 3.6x: %s"
              % (i_geo, "met" if i_geo >= 3.6 else "not met"))
    if "compiler-shaped" in geo:
        slower = [n for n in compiled if net("progsvm", n, wall) > net("lua", n, wall)]
        print("  compiler-shaped: no workload slower than Lua 5.4 in wall time: %s"
              % ("met" if not slower else "not met (" + ", ".join(slower) + ")"))
    if use_callgrind:
        for label, names in (("hand-written", hand), ("compiler-shaped", compiled)):
            if not names:
                continue
            above = [n for n in names if net("progsvm", n, instr) > net("luajit", n, instr)]
            print("  %s: every workload at or below luajit -joff in instructions: %s"
                  % (label, "met" if not above else "not met (" + ", ".join(above) + ")"))
        print("  CALL2 + RETURN %.1f instructions, at most 75: %s" % (call_cost, "met" if call_cost <= 75 else "not met"))
    print("  start-up %.2fx of lua5.4 -e '', at most 1.5x: %s"
          % (startup_ratio, "met" if startup_ratio <= 1.5 else "not met"))
    true_ratio = wall["progsvm empty"] / wall["true"]
    print("  start-up %.2fx of /bin/true, at most 1.3x: %s" % (true_ratio, "met" if true_ratio <= 1.3 else "not met"))

if __name__ == "__main__":
    main()
