#!/usr/bin/env python3
# bench/long.py: the long runs, hundreds of millions of statements each, in the
# shape a compiler writes programs: progstool run --max-statements=none with
# its compiled loops and with --no-jit, beside lua5.4, luajit -joff, luajit
# with its compiler and C -O2 doing the same work. Every command runs once
# per round, in an order that rotates from round to round, all pinned to one
# CPU; the table gives the median wall time of the rounds and each one's
# ratio to the compiled loops. Nothing is compared with stored numbers.
#
#   python3 bench/long.py [--build DIR] [--runs N] [--only NAME ...]
#
# The workloads are those of bench/compiled/ with larger counts (set here:
# the counting loop, vector arithmetic, recursion and text work through the
# string builtins) and bench/long/chain, an entity walk: the program files are assembled
# from the changed sources, the Lua scripts run with the same counts, the C
# programs are built with gcc -O2 and the counts as macros. The checksum
# line of every command must agree.
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(BENCH_DIR)

# name: (pasm, lua, c, {count: (its Lua name, its C macro, value)}, progstool
# options). A count is `.local float name = value` in the program, `local
# NAME = value` in the Lua script, and given to the C program as -DMACRO=value.
WORKLOADS = {
    "count": ("compiled/floatloop.pasm", "compiled/floatloop.lua", "long/count.c",
              {"rounds": ("N", "ROUNDS", 14000000)}, []),
    "vector": ("compiled/vector.pasm", "compiled/vector.lua", "long/vector.c",
               {"rounds": ("N", "ROUNDS", 8400000)}, []),
    "recursion": ("compiled/recursion.pasm", "compiled/recursion.lua", "long/recursion.c",
                  {"rounds": ("R", "ROUNDS", 1), "depth": ("DEPTH", "DEPTH", 34)}, ["--max-depth=64"]),
    "strings": ("compiled/strings.pasm", "compiled/strings.lua", "long/strings.c",
                {"rounds": ("N", "ROUNDS", 8000000)}, []),
    "chain": ("long/chain.pasm", "long/chain.lua", "long/chain.c",
              {"records": ("RECORDS", "RECORDS", 1000), "passes": ("PASSES", "PASSES", 48000)}, ["--entities=2000"]),
}


def fail(message):
    print("long.py: " + message, file=sys.stderr)
    sys.exit(1)


def with_counts(text, counts, lua):
    """[text] with every count of [counts] set: `.local float name = v` in a
    program, `local NAME[, ...] = v[, ...]` in a Lua script."""
    for name, (lua_name, _, value) in counts.items():
        if lua:
            for line in re.finditer(r"^local ([A-Z_, ]+) = ([0-9, ]+)$", text, re.M):
                keys = [k.strip() for k in line.group(1).split(",")]
                if lua_name in keys:
                    values = [v.strip() for v in line.group(2).split(",")]
                    values[keys.index(lua_name)] = str(value)
                    text = text.replace(line.group(0), "local %s = %s" % (line.group(1), ", ".join(values)), 1)
                    break
            else:
                fail("no constant %s to set" % lua_name)
        else:
            text, n = re.subn(r"(\.local float %s = )([0-9]+)" % name, lambda m: m.group(1) + str(value), text, count=1)
            if n != 1:
                fail("no constant %s to set" % name)
    return text


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"))
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--only", nargs="+", choices=list(WORKLOADS))
    parser.add_argument("--cpu", type=int, default=None, help="the CPU to pin to (default: the last one allowed)")
    args = parser.parse_args()
    progstool = os.path.join(args.build, "progstool")
    if not os.access(progstool, os.X_OK):
        fail("no progstool in %s (make bench builds it)" % args.build)
    for tool in ("lua5.4", "luajit", "gcc", "taskset"):
        if not shutil.which(tool):
            fail("%s is missing (bench/install-deps)" % tool)
    cpu = args.cpu if args.cpu is not None else sorted(os.sched_getaffinity(0))[-1]
    pin = ["taskset", "-c", str(cpu)]
    work = tempfile.mkdtemp(prefix="progsvm-long-")
    names = args.only or list(WORKLOADS)
    print("| workload | compiled loops | --no-jit | lua5.4 | luajit -joff | luajit | C -O2 |")
    print("|---|---|---|---|---|---|---|")
    for name in names:
        pasm, lua, c, counts, options = WORKLOADS[name]
        source = with_counts(open(os.path.join(BENCH_DIR, pasm)).read(), counts, lua=False)
        with open(os.path.join(work, name + ".pasm"), "w") as f:
            f.write(source)
        program = os.path.join(work, name + ".dat")
        subprocess.run([progstool, "asm", os.path.join(work, name + ".pasm"), "-o", program], check=True)
        script = os.path.join(work, name + ".lua")
        with open(script, "w") as f:
            f.write(with_counts(open(os.path.join(BENCH_DIR, lua)).read(), counts, lua=True))
        binary = os.path.join(work, name + "-c")
        defines = ["-D%s=%s" % (macro, value) for _, macro, value in counts.values()]
        subprocess.run(["gcc", "-O2", *defines, os.path.join(BENCH_DIR, c), "-o", binary], check=True)
        run = [progstool, "run", "--max-statements=none", *options]
        commands = [
            run + [program],
            run[:2] + ["--no-jit"] + run[2:] + [program],
            ["lua5.4", script],
            ["luajit", "-joff", script],
            ["luajit", script],
            [binary],
        ]
        outputs = [subprocess.run(cmd, capture_output=True, text=True).stdout for cmd in commands]
        if len(set(outputs)) != 1:
            fail("%s: the checksums differ: %r" % (name, outputs))
        times = [[] for _ in commands]
        for r in range(args.runs):
            for k in range(len(commands)):
                i = (k + r) % len(commands)
                start = time.perf_counter()
                subprocess.run(pin + commands[i], stdout=subprocess.DEVNULL, check=True)
                times[i].append(time.perf_counter() - start)
        medians = [statistics.median(t) for t in times]
        cells = ["%.2f s" % medians[0]] + ["%.2f s (%.2fx)" % (m, m / medians[0]) for m in medians[1:]]
        print("| %s | %s |" % (name, " | ".join(cells)))
        sys.stdout.flush()
    shutil.rmtree(work)


if __name__ == "__main__":
    main()
