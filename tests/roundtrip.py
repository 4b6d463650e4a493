#!/usr/bin/env python3
"""Round trip of the text form: every text program under the given folders
(*.pasm) is assembled, disassembled and assembled again, and every program
file there (*.dat) is disassembled and assembled; the bytes must come back
unchanged."""
import argparse
import os
import subprocess
import sys
import tempfile


def run(command):
    r = subprocess.run(command, capture_output=True, timeout=60)
    if r.returncode != 0:
        raise RuntimeError(" ".join(command) + " failed:\n" + r.stdout.decode(errors="replace") +
                           r.stderr.decode(errors="replace"))
    return r.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--progstool", required=True)
    parser.add_argument("folders", nargs="+")
    opts = parser.parse_args()

    files = []
    for folder in opts.folders:
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in sorted(names) if n.endswith((".pasm", ".dat"))]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="progsvm-roundtrip-") as work:
        first, text, second = (os.path.join(work, n) for n in ("first.dat", "text.pasm", "second.dat"))
        for path in sorted(files):
            try:
                if path.endswith(".pasm"):
                    run([opts.progstool, "asm", path, "-o", first])
                    original = first
                else:
                    original = path
                with open(text, "wb") as f:
                    f.write(run([opts.progstool, "dis", original]))
                run([opts.progstool, "asm", text, "-o", second])
                with open(original, "rb") as a, open(second, "rb") as b:
                    if a.read() != b.read():
                        raise RuntimeError("the bytes differ after dis and asm")
            except (RuntimeError, subprocess.TimeoutExpired) as e:
                failures += 1
                print(f"FAIL {path}: {e}")
    print(f"{len(files) - failures} of {len(files)} program files round-trip")
    return 1 if failures or not files else 0


if __name__ == "__main__":
    sys.exit(main())
