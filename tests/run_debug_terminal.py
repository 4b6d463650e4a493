#!/usr/bin/env python3
"""progstool debug at a terminal: in a tmux pane of its own, the prompt
"(progs) " shows, typed commands run, with line editing the up arrow
brings back the last command (its output, a new $N, is distinct from the
first), an empty line runs next again but not print, and Ctrl-C stops
a program that waits in a read of its input at once, the read going on
when the program does; Ctrl-C at the prompt cancels the line typed and
prompts again. Skipped (status 77) when
tmux is absent or no pseudo-terminal can be had.

usage: run_debug_terminal.py --progstool T --editing yes|no CASES_DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time



def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--progstool", required=True)
    parser.add_argument("--editing", choices=["yes", "no"], required=True)
    parser.add_argument("cases")
    args = parser.parse_args()
    if not shutil.which("tmux"):
        print("SKIP: tmux is not installed")
        return 77
    try:
        leader, follower = os.openpty()
        os.close(leader)
        os.close(follower)
    except OSError as e:
        print(f"SKIP: no pseudo-terminal can be had ({e})")
        return 77
    tool = os.path.abspath(args.progstool)
    sockets = [f"progsvm-debug-test-{os.getpid()}-{n}" for n in range(2)]
    socket = [sockets[0]]  # the server of the session in progress
    env = dict(os.environ, TERM="xterm")

    def tmux(*words, check=True):
        return subprocess.run(["tmux", "-L", socket[0], "-f", "/dev/null", *words], env=env,
                              capture_output=True, text=True, timeout=30, check=check)

    def screen():
        return tmux("capture-pane", "-p", "-t", "t", check=False).stdout

    def wait_for(text, count=1):
        deadline = time.time() + 20
        while time.time() < deadline:
            if screen().count(text) >= count:
                return True
            time.sleep(0.1)
        print(f"FAIL: '{text}' did not show (wanted {count}); the screen:\n{screen()}")
        return False

    def session(work, program, steps):
        """Runs the debugger on [program] in a new pane and plays [steps]:
        (keys, text to wait for, how often it must show); keys "C-c" and
        "C-d", "Up" and "Enter" are sent as keys, "pause" waits half a second,
        anything else typed with Enter behind it."""
        command = f"cd '{work}' && '{tool}' debug {program}; echo \"debugger status $?\"; sleep 60"
        socket[0] = sockets[program != "heal.dat"]
        tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "50", command)
        try:
            ok = wait_for("(progs)")  # the pane drops the blank behind it
            for keys, shown, count in steps:
                if not ok:
                    break
                if keys in ("C-c", "C-d", "Up", "Enter"):
                    tmux("send-keys", "-t", "t", keys)
                    if keys == "Up":
                        tmux("send-keys", "-t", "t", "Enter")
                elif keys == "pause":
                    time.sleep(0.5)  # the debugger takes up the run again
                elif keys is not None and keys.startswith("partial:"):
                    tmux("send-keys", "-t", "t", "-l", keys[len("partial:"):])  # no Enter
                elif keys is not None:
                    tmux("send-keys", "-t", "t", "-l", keys)
                    tmux("send-keys", "-t", "t", "Enter")
                ok = wait_for(shown, count)
            return ok
        finally:
            tmux("kill-server", check=False)

    with tempfile.TemporaryDirectory() as work:
        for name in ("heal", "state"):
            shutil.copy(os.path.join(args.cases, name + ".pasm"), work)
            subprocess.run([tool, "asm", name + ".pasm", "-o", name + ".dat"], cwd=work, check=True)
        steps = [("break heal", "Breakpoint 1 at heal.pasm:41", 1),
                 ("run", "Breakpoint 1, heal (who = \"Grunt\", amount = 10)", 1),
                 ("print who", "$1 = \"Grunt\"", 1)]
        if args.editing == "yes":
            steps.append(("Up", "$2 = \"Grunt\"", 1))
        # An empty line runs next again, but not print.
        shown = 3 if args.editing == "yes" else 2
        steps += [("next", "STORE_FLD name, PARM1", 1), ("Enter", "STORE_S  who, PARM2", 1),
                  ("print 5", f"${shown} = 5", 1), ("Enter", "(progs)", 5 + shown),
                  ("print 6", f"${shown + 1} = 6", 1)]
        steps.append(("C-d", "debugger status 0", 1))  # the end of the terminal's input at a stop, as quit
        ok = session(work, "heal.dat", steps)
        # The program waits in a read of the terminal: Ctrl-C stops it there
        # at once; the read then takes the word typed after continue.
        # Ctrl-C at the prompt cancels the line typed so far and prompts
        # again, before a run and at a stop after an interruption alike;
        # a second Ctrl-C in the same read interrupts the program again.
        ok = ok and session(work, "state.dat", [
            ("partial:print 999", "print 999", 1),
            ("C-c", "(progs)", 2),
            ("print 1", "$1 = 1", 1),
            ("run", "run", 1),
            (None, "run", 1),
            ("C-c", "Program interrupted.", 1),
            ("bt", "#0  main () at state.pasm:11, statement 1", 1),
            ("partial:print 998", "print 998", 1),
            ("C-c", "(progs)", 6),
            ("print 2", "$2 = 2", 1),
            ("continue", "continue", 1),
            ("pause", "continue", 1),
            ("C-c", "Program interrupted.", 2),  # caught again once the program goes on
            ("continue", "continue", 2),
            ("hello", "hello", 2),
            (None, "Program stopped by the fatal error above", 1),
            ("quit", "debugger status 1", 1)])
    return 0 if ok else 1


sys.exit(main())
