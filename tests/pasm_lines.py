#!/usr/bin/env python3
"""Writes the line table of an assembled program: PASM PROGRAM [OUT].

Each statement line of the text program (an opcode, after an optional
label) gives the next statement its line; statement 0, which the assembler
adds before the first, has line 0. The counts come from PROGRAM's header.
OUT defaults to PROGRAM with the extension .lno.
"""
import os
import struct
import sys


def strip_comment(text):
    """Cuts a ';' comment that lies outside quotes."""
    quote = None
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            if c == "\\":
                i += 1
            elif c == quote:
                quote = None
        elif c in "\"'":
            quote = c
        elif c == ";":
            return text[:i]
        i += 1
    return text


def statement_lines(path):
    lines = [0]
    in_strings = False
    with open(path, encoding="utf-8", errors="replace") as f:
        for number, raw in enumerate(f, 1):
            text = strip_comment(raw).strip()
            if in_strings:
                if text == ".end":
                    in_strings = False
                continue
            if text == ".strings":
                in_strings = True
                continue
            while True:
                head, sep, rest = text.partition(":")
                if sep and head and " " not in head and "\"" not in head and "'" not in head \
                        and not head.startswith("op") and (head[0].isalpha() or head[0] == "_"):
                    text = rest.strip()
                else:
                    break
            if text and not text.startswith("."):
                lines.append(number)
    return lines


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: pasm_lines.py PASM PROGRAM [OUT]")
    pasm, program = sys.argv[1], sys.argv[2]
    out = sys.argv[3] if len(sys.argv) == 4 else os.path.splitext(program)[0] + ".lno"
    with open(program, "rb") as f:
        header = struct.unpack("<15i", f.read(60))
    statements, globaldefs, fielddefs, globals_words = header[3], header[5], header[7], header[13]
    lines = statement_lines(pasm)
    if len(lines) != statements:
        sys.exit(f"{pasm}: {len(lines)} statement lines, the program has {statements} statements")
    with open(out, "wb") as f:
        f.write(b"LNOF" + struct.pack("<5i", 1, globaldefs, globals_words, fielddefs, statements))
        f.write(struct.pack(f"<{len(lines)}i", *lines))


main()
