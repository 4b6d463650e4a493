#!/usr/bin/env python3
"""A raised limit costs nothing per statement: the statement loop runs the
same number of instructions, counted by callgrind, under progstool run with
the default limits and with every limit at its maximum, on workloads of
loops, calls, recursion and entities that stay below the default limits.
The outputs must match too. Skipped (status 77) without valgrind.

usage: check_limits_cost.py --progstool T BENCH_DIR
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

WORKLOADS = ["floatloop", "recursion", "calls", "entities"]
RAISED = ["--max-statements=2000000000", "--entities=65536", "--max-depth=65536", "--max-locals=1048576"]
# The loop's function, or PR_ExecuteProgram where the compiler put the loop
# inside it (the switch dispatch build).
LOOP = re.compile(r"^\s*([\d,]+)\s.*pr_exec\.cpp:.*(RunStatements<|PR_ExecuteProgram\()")


def loop_instructions(progstool, options, program, folder):
    """Runs the program under callgrind; returns the loop's instruction
    count (every instance of the loop) and the program's output."""
    out = os.path.join(folder, "callgrind.out")
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, progstool, "run"]
                         + options + [program], stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
    annotate = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", out], capture_output=True,
                              text=True, timeout=60)
    total = 0
    for line in annotate.stdout.splitlines():
        m = LOOP.match(line)
        if m:
            total += int(m.group(1).replace(",", ""))
    return total, run.stdout, run.returncode


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--progstool", required=True)
    parser.add_argument("bench_dir")
    args = parser.parse_args()
    if not shutil.which("valgrind") or not shutil.which("callgrind_annotate"):
        print("valgrind is not installed: skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name in WORKLOADS:
            program = os.path.join(folder, name + ".dat")
            subprocess.run([args.progstool, "asm", os.path.join(args.bench_dir, name + ".pasm"), "-o", program],
                           check=True, capture_output=True)
            default, default_out, default_status = loop_instructions(args.progstool, [], program, folder)
            raised, raised_out, raised_status = loop_instructions(args.progstool, RAISED, program, folder)
            print(f"{name}: the loop ran {default} instructions with the default limits, {raised} raised")
            if default == 0:
                failures.append(f"{name}: callgrind_annotate showed no statement loop")
            if default != raised:
                failures.append(f"{name}: {default} instructions in the loop by default, {raised} with raised limits")
            if default_status != 0 or raised_status != 0 or default_out != raised_out:
                failures.append(f"{name}: the runs differ (status {default_status} and {raised_status})")
    for f in failures:
        print("FAIL", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
