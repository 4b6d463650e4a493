#!/usr/bin/env python3
"""Checks that the reference pages say what the sources do.

- docs/reference.md's instruction table against progs/pr_opcodes.def: the
  same numbers and names, operand shapes that agree with the roles of each
  operand (unused, one word, a vector, a branch), the written operand marked
  where the flags column says, and the Flow column saying its other flags.
- docs/reference.md's builtin table against builtins/pf_table.cpp: every
  builtin from 1 on, with the same number and name.
- docs/asm.md's list of opcode names, in number order, and its complete
  example against examples/countdown.pasm, which make test runs.

Usage: check_docs.py [REPO]   (default: the folder above this script)
"""
import os
import re
import sys

# What the reference's Flow column writes for each flag of the table; the
# written operands (OPF_WRITES_B, OPF_WRITES_C) are marked with → instead.
FLOW_WORDS = {
    "OPF_ENDS": "ends",
    "OPF_RETURNS": "returns",
    "OPF_OPTIONAL_A": "a optional",
    "OPF_CALL": "call",
}
WRITTEN_FLAGS = {"OPF_WRITES_B": "b", "OPF_WRITES_C": "c"}

# What the reference writes in an operand column, by the shape it stands for.
SHAPES = {
    "N": {"—"},
    "W": {"word", "float", "string", "entity", "field", "function", "pointer"},
    "V": {"vector", "3 words"},
    "J": {"branch"},
}


def read_opcodes(path):
    """The OPCODE(number, name, printed name, role a, role b, role c, flags)
    lines, with any comment behind them, as {number: (name, (a, b, c), {flag})}."""
    pattern = re.compile(r'^\s*OPCODE\(\s*(\d+)\s*,\s*(\w+)\s*,\s*"[^"]*"\s*,\s*([NWVJ])\s*,\s*([NWVJ])\s*,'
                         r'\s*([NWVJ])\s*,\s*(\w+(?:\s*\|\s*\w+)*)\s*\)')
    opcodes = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            code = line.split("//", 1)[0]
            if "OPCODE(" not in code:
                continue
            m = pattern.match(code)
            if not m:
                sys.exit(f"{path}:{number}: cannot read this OPCODE line: {line.rstrip()}")
            flags = {f.strip() for f in m.group(6).split("|")} - {"OPF_NONE"}
            unknown = flags - set(FLOW_WORDS) - set(WRITTEN_FLAGS)
            if unknown:
                sys.exit(f"{path}:{number}: unknown flag {', '.join(sorted(unknown))}")
            opcodes[int(m.group(1))] = (m.group(2), (m.group(3), m.group(4), m.group(5)), flags)
    return opcodes


def section(text, heading):
    """The lines of the section that starts with [heading], up to the next
    heading of the same or a higher level."""
    lines = text.splitlines()
    level = len(heading) - len(heading.lstrip("#"))
    try:
        start = lines.index(heading)
    except ValueError:
        return None
    out = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            hashes = len(line) - len(line.lstrip("#"))
            if hashes <= level:
                break
        out.append(line)
    return out


def table_rows(lines):
    """The data rows of the markdown tables in [lines], split into cells;
    an escaped bar (\\|) stays inside its cell."""
    rows = []
    for line in lines:
        if not line.startswith("|") or re.match(r"^\|[-| ]+\|$", line):
            continue
        cells = [c.strip().replace("\\|", "|") for c in re.split(r"(?<!\\)\|", line.strip())[1:-1]]
        rows.append(cells)
    return rows


def shape_of(cell):
    word = cell.removeprefix("→").strip()
    for shape, words in SHAPES.items():
        if word in words:
            return shape
    return None


def check_instructions(reference_text, opcodes, errors):
    lines = section(reference_text, "## Instructions")
    if lines is None:
        errors.append("docs/reference.md: no '## Instructions' section")
        return
    seen = {}
    for cells in table_rows(lines):
        if not cells or not cells[0].isdigit():
            continue
        if len(cells) != 7:
            errors.append(f"docs/reference.md: instruction row {cells[0]}: expected 7 cells, found {len(cells)}")
            continue
        number = int(cells[0])
        name = cells[1].strip("`")
        if number in seen:
            errors.append(f"docs/reference.md: instruction {number} is listed twice")
        seen[number] = name
        if number not in opcodes:
            errors.append(f"docs/reference.md: instruction {number} ({name}) is not in progs/pr_opcodes.def")
            continue
        real_name, roles, flags = opcodes[number]
        if name != real_name:
            errors.append(f"docs/reference.md: instruction {number} is {real_name}, the page says {name}")
        for operand, cell, role in zip("abc", cells[2:5], roles):
            shape = shape_of(cell)
            if shape is None:
                errors.append(f"docs/reference.md: {name} operand {operand}: '{cell}' is not an operand kind")
            elif shape != role:
                errors.append(f"docs/reference.md: {name} operand {operand} is '{cell}' ({shape}), "
                              f"progs/pr_opcodes.def gives role {role}")
        written = {operand for flag, operand in WRITTEN_FLAGS.items() if flag in flags}
        marked = {operand for operand, cell in zip("abc", cells[2:5]) if cell.startswith("→")}
        if marked != written:
            errors.append(f"docs/reference.md: {name} marks {', '.join(sorted(marked)) or 'no operand'} as written, "
                          f"progs/pr_opcodes.def says {', '.join(sorted(written)) or 'none'}")
        flow = {w.strip() for w in cells[5].split(",") if w.strip()}
        expected = {word for flag, word in FLOW_WORDS.items() if flag in flags}
        if flow != expected:
            errors.append(f"docs/reference.md: {name}'s Flow is '{cells[5]}', "
                          f"progs/pr_opcodes.def says '{', '.join(w for w in FLOW_WORDS.values() if w in expected)}'")
        if not cells[6]:
            errors.append(f"docs/reference.md: {name} has no effect written")
    for number, (name, _, _) in sorted(opcodes.items()):
        if number not in seen:
            errors.append(f"docs/reference.md: instruction {number} ({name}) is missing")


def read_builtins(path):
    """The entries of builtin_table, as {number: name}."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    body = re.search(r"builtin_table\[[^\]]*\]\s*=\s*\{(.*?)\};", text, re.S)
    if not body:
        sys.exit(f"{path}: no builtin_table")
    names = re.findall(r"\b(PF_\w+)\s*,", body.group(1))
    return dict(enumerate(names))


def check_builtins(reference_text, builtins, errors):
    lines = section(reference_text, "## Builtins")
    if lines is None:
        errors.append("docs/reference.md: no '## Builtins' section")
        return
    seen = {}
    for cells in table_rows(lines):
        if len(cells) != 6 or not cells[0].isdigit():
            continue
        number, name = int(cells[0]), cells[1].strip("`")
        seen[number] = name
        if builtins.get(number) != name:
            errors.append(f"docs/reference.md: builtin {number} is {builtins.get(number)}, the page says {name}")
        if not all(cells[2:]):
            errors.append(f"docs/reference.md: builtin {number} ({name}) has an empty cell")
    for number, name in sorted(builtins.items()):
        if number >= 1 and number not in seen:
            errors.append(f"docs/reference.md: builtin {number} ({name}) is missing")


def check_asm_names(asm_text, opcodes, errors):
    """docs/asm.md lists the opcode names in number order, CALL0 to CALL8
    written as a range."""
    m = re.search(r"OPNAME is an opcode name, in any letter case: (.*?) \(numbers 0 to (\d+) in\s+this order\)",
                  asm_text, re.S)
    if not m:
        errors.append("docs/asm.md: the list of opcode names is missing")
        return
    listed = re.findall(r"`(\w+)`", m.group(1))
    expected = []
    for number in sorted(opcodes):
        name = opcodes[number][0]
        if name.startswith("CALL") and name != "CALL0" and name != "CALL8":
            continue
        expected.append(name)
    if listed != expected:
        errors.append(f"docs/asm.md: the opcode names differ from progs/pr_opcodes.def:\n  page:    {listed}\n"
                      f"  sources: {expected}")
    if int(m.group(2)) != max(opcodes):
        errors.append(f"docs/asm.md: says the numbers run to {m.group(2)}, the last is {max(opcodes)}")


def check_asm_example(asm_text, example_path, errors):
    """The first code block of docs/asm.md is examples/countdown.pasm without
    the example's usage and test lines."""
    m = re.search(r"^```\n(.*?)^```", asm_text, re.S | re.M)
    with open(example_path, encoding="utf-8") as f:
        example = [l for l in f.read().splitlines() if not l.startswith(";   ") and not l.startswith("; args:")]
    if not m or m.group(1).splitlines() != example:
        errors.append(f"docs/asm.md: the complete example is not {os.path.relpath(example_path)} "
                      "(without its usage and args lines)")


def main():
    repo = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    opcodes = read_opcodes(os.path.join(repo, "progs", "pr_opcodes.def"))
    builtins = read_builtins(os.path.join(repo, "builtins", "pf_table.cpp"))
    with open(os.path.join(repo, "docs", "reference.md"), encoding="utf-8") as f:
        reference_text = f.read()
    with open(os.path.join(repo, "docs", "asm.md"), encoding="utf-8") as f:
        asm_text = f.read()
    errors = []
    if not opcodes:
        errors.append("progs/pr_opcodes.def: no OPCODE line read")
    check_instructions(reference_text, opcodes, errors)
    check_builtins(reference_text, builtins, errors)
    check_asm_names(asm_text, opcodes, errors)
    check_asm_example(asm_text, os.path.join(repo, "examples", "countdown.pasm"), errors)
    for e in errors:
        print(e)
    if errors:
        return 1
    print(f"docs agree with the sources: {len(opcodes)} instructions, {len(builtins) - 1} builtins")
    return 0


if __name__ == "__main__":
    sys.exit(main())
