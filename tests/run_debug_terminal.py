#!/usr/bin/env python3
"""progstool debug at a terminal: in a tmux pane of its own, the prompt
"(progs) " shows, typed commands run, and with line editing the up arrow
brings back the last command. Skipped (status 77) when tmux is absent.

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
    tool = os.path.abspath(args.progstool)
    socket = f"progsvm-debug-test-{os.getpid()}"
    env = dict(os.environ, TERM="xterm")

    def tmux(*words, check=True):
        return subprocess.run(["tmux", "-L", socket, "-f", "/dev/null", *words], env=env,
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

    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(args.cases, "heal.pasm"), work)
        subprocess.run([tool, "asm", "heal.pasm", "-o", "heal.dat"], cwd=work, check=True)
        command = f"cd '{work}' && '{tool}' debug heal.dat; echo \"debugger status $?\"; sleep 60"
        tmux("new-session", "-d", "-s", "t", "-x", "100", "-y", "50", command)
        try:
            ok = wait_for("(progs)")  # the pane drops the blank behind it
            steps = [("break heal", "Breakpoint 1 at heal.pasm:41", 1),
                     ("run", "Breakpoint 1, heal (who = \"Grunt\", amount = 10)", 1),
                     ("print who", "who = \"Grunt\"", 1)]
            for typed, shown, count in steps:
                if not ok:
                    break
                tmux("send-keys", "-t", "t", "-l", typed)
                tmux("send-keys", "-t", "t", "Enter")
                ok = wait_for(shown, count)
            if ok and args.editing == "yes":
                tmux("send-keys", "-t", "t", "Up")
                tmux("send-keys", "-t", "t", "Enter")
                ok = wait_for("who = \"Grunt\"", 2)
            if ok:
                tmux("send-keys", "-t", "t", "-l", "quit")
                tmux("send-keys", "-t", "t", "Enter")
                ok = wait_for("debugger status 0")
        finally:
            tmux("kill-server", check=False)
    return 0 if ok else 1


sys.exit(main())
