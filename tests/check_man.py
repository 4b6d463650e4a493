#!/usr/bin/env python3
"""Checks the manual pages: each renders with groff without a single warning,
has the sections a reader looks for, and progstool's page has an entry for
every command that `progstool --help` lists.

Usage: check_man.py PROGSTOOL PAGE...
"""
import re
import subprocess
import sys

SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "ENVIRONMENT", "EXAMPLES", "SEE ALSO"]


def main():
    progstool, pages = sys.argv[1], sys.argv[2:]
    errors = []
    for page in pages:
        render = subprocess.run(["groff", "-man", "-ww", "-z", page], capture_output=True, text=True)
        if render.returncode != 0 or render.stderr:
            errors.append(f"{page}: groff -man -ww: status {render.returncode}\n{render.stderr}")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        headings = [h.strip('"') for h in re.findall(r"^\.SH (.+)$", text, re.M)]
        for name in SECTIONS:
            if name not in headings:
                errors.append(f"{page}: no {name} section")
        if "progstool" in page:
            listing = subprocess.run([progstool, "--help"], capture_output=True, text=True).stdout
            commands = re.findall(r"^  (\w+)\s", listing, re.M)
            if not commands:
                errors.append(f"{progstool} --help lists no commands")
            for command in commands:
                if not re.search(rf"^\.TP\n\.B[IR]? \"?{command}\b", text, re.M):
                    errors.append(f"{page}: no entry for the command '{command}'")
    for e in errors:
        print(e)
    if not errors:
        print(f"{len(pages)} manual pages render without warnings")
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
