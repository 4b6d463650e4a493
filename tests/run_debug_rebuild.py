#!/usr/bin/env python3
"""progstool debug across a rebuild, as a user fixing a bug works: the
debugger runs a program with a wrong answer, the source is fixed and
assembled again while the debugger waits at its prompt, and `run` reads
the rebuilt file again (saying so), the breakpoints by function and by
FILE:LINE stopping in the new code, one whose line went away kept
pending, one by statement disabled (the statement count changed), a
watch or display of a global or a field that went away deleted, the
other display kept. An untouched or rewritten-but-equal file is not read
again; one whose line table alone was written anew is. Then `run > FILE` and
`run >> FILE` fill and extend a file.
The debugger reads its commands at a pseudo-terminal of its own.

usage: run_debug_rebuild.py --progstool T
"""
import argparse
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import time

# Version 1 doubles wrongly (twice adds one through bump); version 2 is
# fixed: bump is gone, two statements less, the lines of main moved up,
# the global spare and the field gone gone.
CALC_V1 = """\
; calc.pasm: prints twice its number
.builtin print 8
.builtin ftos 9
.global float result

.function bump(float n)
    ADD_F    n, 1, result
    RETURN   result
.end

.function twice(float n)
    ADD_F    n, n, PARM0
    CALL1    bump
    RETURN   RETURN
.end

.function main
    STORE_F  3, PARM0
    CALL1    twice
    STORE_F  RETURN, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\\n", PARM1
    CALL2    print
    DONE
.end
.global float spare
.field float gone
"""

CALC_V2 = """\
; calc.pasm: prints twice its number
; (fixed: twice no longer adds one)
.builtin print 8
.builtin ftos 9
.global float result

.function twice(float n)
    ADD_F    n, n, result
    RETURN   result
.end

.function main
    STORE_F  3, PARM0
    CALL1    twice
    STORE_F  RETURN, PARM0
    CALL1    ftos
    STORE_S  RETURN, PARM0
    STORE_S  "\\n", PARM1
    CALL2    print
    DONE
.end
"""


class Session:
    """progstool debug on a pseudo-terminal: commands typed, output read up
    to the next prompt."""

    def __init__(self, tool, work, program):
        env = dict(os.environ, TERM="dumb")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            os.execve(tool, [tool, "debug", program], env)
        self.log = ""

    def read_to_prompt(self):
        text = ""
        deadline = time.time() + 20
        while not text.endswith("(progs) "):
            if time.time() > deadline:
                raise RuntimeError("no prompt; the output so far:\n" + self.log + text)
            ready, _, _ = select.select([self.fd], [], [], 0.5)
            if not ready:
                continue
            try:
                chunk = os.read(self.fd, 4096)
            except OSError:
                break
            if not chunk:
                break
            text += chunk.decode("utf-8", "replace").replace("\r", "")
        self.log += text
        return text

    def command(self, line):
        os.write(self.fd, (line + "\n").encode())
        return self.read_to_prompt()

    def close(self):
        os.write(self.fd, b"quit\n")
        os.waitpid(self.pid, 0)
        os.close(self.fd)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--progstool", required=True)
    args = parser.parse_args()
    tool = os.path.abspath(args.progstool)
    failures = []

    def expect(output, wanted, absent=()):
        for w in wanted:
            if w not in output:
                failures.append(f"missing {w!r} in:\n{output}")
        for w in absent:
            if w in output:
                failures.append(f"unexpected {w!r} in:\n{output}")

    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "calc.pasm")

        def build(text):
            with open(source, "w") as f:
                f.write(text)
            subprocess.run([tool, "asm", "calc.pasm", "-o", "calc.dat"], cwd=work, check=True)

        build(CALC_V1)
        s = Session(tool, work, "calc.dat")
        try:
            s.read_to_prompt()
            s.command("break twice")
            s.command("break bump")
            s.command("break calc.pasm:22")  # past the last line of version 2
            s.command("break @2")            # bump's RETURN
            s.command("display result")
            s.command("watch spare")         # a global version 2 has not
            s.command("display spare")
            s.command("watch 0.gone")        # a field version 2 has not
            out = s.command("run")
            expect(out, ["Breakpoint 1, twice (n = 3) at calc.pasm:12"], ["has changed"])
            out = s.command("continue")
            expect(out, ["Breakpoint 2, bump (n = 6) at calc.pasm:7"])
            out = s.command("continue")
            expect(out, ["Breakpoint 4, bump (n = 6) at calc.pasm:8", "1: result = 7"])
            out = s.command("continue")
            expect(out, ["Breakpoint 3, main () at calc.pasm:22"])
            out = s.command("continue")
            expect(out, ["7\n", "Program exited normally."])

            # The same bytes written again: no change, the copy in memory runs.
            build(CALC_V1)
            out = s.command("run")
            expect(out, ["Breakpoint 1, twice (n = 3) at calc.pasm:12"], ["has changed"])
            s.command("kill")

            # A comment line more on top, assembled elsewhere: the same
            # program, and its line table alone copied over the old one (the
            # program file untouched), which is read again (each line one down).
            again = os.path.join(work, "again")
            os.mkdir(again)
            with open(os.path.join(again, "calc.pasm"), "w") as f:
                f.write("; assembled again\n" + CALC_V1)
            subprocess.run([tool, "asm", "calc.pasm", "-o", "calc.dat"], cwd=again, check=True)
            shutil.copyfile(os.path.join(again, "calc.lno"), os.path.join(work, "calc.lno"))
            out = s.command("run")
            expect(out, ["`calc.dat' has changed; re-reading.\n", "Breakpoint 1, twice (n = 3) at calc.pasm:13"],
                   ["not read again"])
            s.command("kill")

            # Fixed and rebuilt while the debugger waits.
            build(CALC_V2)
            out = s.command("run")
            expect(out, ["`calc.dat' has changed; re-reading.\n"
                         "Breakpoint 2 (bump) pending: no function called 'bump'.\n"
                         "Breakpoint 3 (calc.pasm:22) pending: no code at or after line 22 in calc.pasm.\n"
                         "Breakpoint 4 (@2) disabled: the program has 11 statements now, not 14.\n"
                         "Watchpoint 5 deleted: no global or local called 'spare'.\n"
                         "Watchpoint 6 deleted: no field called 'gone'.\n"
                         "Display 2 (spare) deleted: no global or local called 'spare'.\n",
                         "Breakpoint 1, twice (n = 3) at calc.pasm:8\n8\t    ADD_F    n, n, result\n1: result = 0"])
            out = s.command("info breakpoints")
            expect(out, ["bump <PENDING>: no function called 'bump'", "calc.pasm:22 <PENDING>",
                         "4    breakpoint  keep  n", "twice (statement 1)"])
            out = s.command("continue")
            expect(out, ["6\n", "Program exited normally."], ["7\n"])
            out = s.command("list twice")
            expect(out, ["ADD_F    n, n, result"])
            # run > FILE, then >> FILE: the program's output in the file only.
            s.command("disable")
            s.command("undisplay")
            out = s.command("run > out.txt")
            expect(out, ["Program exited normally."], ["6\n"])
            s.command("run >> out.txt")
            with open(os.path.join(work, "out.txt")) as f:
                written = f.read()
            if written != "6\n6\n":
                failures.append(f"out.txt holds {written!r}, not '6\\n6\\n'")
            s.command("run > out.txt")
            with open(os.path.join(work, "out.txt")) as f:
                written = f.read()
            if written != "6\n":
                failures.append(f"out.txt after run > holds {written!r}, not '6\\n'")
            # The line of a pending breakpoint comes back with a rebuild.
            s.command("enable")
            build(CALC_V1)
            out = s.command("run")
            expect(out, ["`calc.dat' has changed; re-reading.", "Breakpoint 1, twice (n = 3) at calc.pasm:12"],
                    ["pending"])
            out = s.command("continue")
            expect(out, ["Breakpoint 2, bump (n = 6) at calc.pasm:7"])
            # A rebuilt file the loader refuses: said once, the program as loaded runs.
            s.command("kill")
            with open(os.path.join(work, "calc.dat"), "wb") as f:
                f.write(bytes([7, 0, 0, 0]) * 32)
            out = s.command("run")
            expect(out, ["`calc.dat' has changed, but is not read again: Error:", "The program as loaded before runs.",
                         "Breakpoint 1, twice (n = 3) at calc.pasm:12"])
            out = s.command("run")
            expect(out, ["Breakpoint 1, twice (n = 3) at calc.pasm:12"], ["has changed"])
        finally:
            s.close()
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
