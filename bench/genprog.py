#!/usr/bin/env python3
# bench/genprog.py: writes a large valid program file for the load-and-check
# measurement, and the empty program whose run is the start-up baseline.
#
#   genprog.py big OUT [--statements N] [--globals N]
#   genprog.py empty OUT
#
# The big file's statements are a fixed pseudo-random mix of every operand
# shape the loader checks (three globals, two, one, branches), its function
# table has one compiled function per 64 statements with parameters, and
# every global word has a named definition. Its start function returns at
# once, so a run of it costs start-up plus load and check, nothing more.
import argparse
import random
import struct

VERSION = 6
VARS_CHECK = 41330
SYSTEM_WORDS = 42  # a global store holds at least these words
MAIN_FUNCTION_WORD = 41

# Opcode numbers by operand shape (the loader's roles).
ARITH3 = list(range(1, 31)) + [62, 63, 64, 65]  # a, b and c are globals
STORES = list(range(31, 43))                    # a and b are globals
NOTS = list(range(44, 49))                      # a and c are globals
CALLS = list(range(51, 60))                     # a is a global
VECTOR_OPS = {2, 3, 4, 7, 9, 11, 16, 25, 32, 38, 45}  # some operand spans three words
OP_DONE, OP_RETURN, OP_IF, OP_IFNOT, OP_GOTO = 0, 43, 49, 50, 61
TYPE_FLOAT, TYPE_FUNCTION = 2, 6


class Strings:
    """The string block: texts stored once, referenced by offset."""

    def __init__(self):
        self.block = bytearray(b"\0")  # reference 0 is the empty text
        self.refs = {"": 0}

    def ref(self, text):
        if text not in self.refs:
            self.refs[text] = len(self.block)
            self.block += text.encode() + b"\0"
        return self.refs[text]


def statement_mix(count, globals_count, rng):
    """[count] statements: 0 is the start function's RETURN, the rest a mix."""
    top = globals_count - 3  # vector operands keep all three words inside the store
    words = lambda: rng.randrange(SYSTEM_WORDS, top)
    out = [(OP_RETURN, 0, 0, 0)]
    for s in range(1, count):
        if s == count - 1:
            out.append((OP_DONE, 0, 0, 0))
            continue
        pick = rng.random()
        if pick < 0.55:
            out.append((rng.choice(ARITH3), words(), words(), words()))
        elif pick < 0.75:
            out.append((rng.choice(STORES), words(), words(), 0))
        elif pick < 0.80:
            out.append((rng.choice(NOTS), words(), 0, words()))
        elif pick < 0.88:
            out.append((rng.choice(CALLS), words(), 0, 0))
        elif pick < 0.96:
            target = rng.randrange(max(0, s - 30000), min(count, s + 30000))
            out.append((rng.choice((OP_IF, OP_IFNOT)), words(), (target - s) & 0xFFFF, 0))
        elif pick < 0.98:
            target = rng.randrange(max(0, s - 30000), min(count, s + 30000))
            out.append((OP_GOTO, (target - s) & 0xFFFF, 0, 0))
        else:
            out.append((OP_RETURN, words(), 0, 0))
    return out


def build(statement_count, globals_count, field_words=16, seed=7):
    rng = random.Random(seed)
    strings = Strings()
    source = strings.ref("bench.pr")

    statements = statement_mix(statement_count, globals_count, rng)

    # Function 0 is the null function, 1 the start function at statement 0,
    # then one compiled function every 64 statements and a few builtins.
    functions = [(0, 0, 0, 0, 0, 0, 0, b"\0" * 8)]
    functions.append((0, SYSTEM_WORDS, 0, 0, strings.ref("main"), source, 0, b"\0" * 8))
    for n, entry in enumerate(range(64, statement_count, 64)):
        start = rng.randrange(SYSTEM_WORDS, globals_count - 16)
        functions.append((entry, start, 12, 0, strings.ref("fn%d" % n), source, 3, bytes([1, 3, 1, 0, 0, 0, 0, 0])))
    for b in range(1, 44):
        functions.append((-b, 0, 0, 0, strings.ref("builtin%d" % b), source, -1, b"\0" * 8))

    globaldefs = [(TYPE_FLOAT, w, strings.ref("g%d" % w)) for w in range(SYSTEM_WORDS, globals_count)]
    fielddefs = [(TYPE_FLOAT, f, strings.ref("field%d" % f)) for f in range(field_words)]

    globals_words = [0] * globals_count
    for w in range(SYSTEM_WORDS, globals_count):
        globals_words[w] = struct.unpack("<I", struct.pack("<f", rng.uniform(-1000, 1000)))[0]
    globals_words[MAIN_FUNCTION_WORD] = 1

    # Sections in the order compilers lay them out, the global store last.
    body = bytearray()
    offsets = {}

    def place(name, data):
        offsets[name] = 60 + len(body)
        body.extend(data)

    place("strings", strings.block)
    place("statements", b"".join(struct.pack("<4H", *s) for s in statements))
    place("functions", b"".join(struct.pack("<7i8s", *f) for f in functions))
    place("globaldefs", b"".join(struct.pack("<2Hi", *d) for d in globaldefs))
    place("fielddefs", b"".join(struct.pack("<2Hi", *d) for d in fielddefs))
    place("globals", struct.pack("<%dI" % globals_count, *globals_words))

    header = struct.pack(
        "<15i", VERSION, VARS_CHECK,
        offsets["statements"], len(statements),
        offsets["globaldefs"], len(globaldefs),
        offsets["fielddefs"], len(fielddefs),
        offsets["functions"], len(functions),
        offsets["strings"], len(strings.block),
        offsets["globals"], globals_count,
        field_words)
    return header + bytes(body)


def main():
    parser = argparse.ArgumentParser(description="Writes a program file for the benchmarks.")
    parser.add_argument("kind", choices=("big", "empty"))
    parser.add_argument("out")
    parser.add_argument("--statements", type=int, default=60000)
    parser.add_argument("--globals", type=int, default=30000)
    args = parser.parse_args()
    if args.kind == "empty":
        data = build(1, SYSTEM_WORDS + 4, field_words=1)
    else:
        data = build(args.statements, args.globals)
    with open(args.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
