#!/bin/sh
# examples/demo.sh BUILD_DIR: assembles each example text program with
# progstool asm and runs it with progsvm, showing the commands and output.
set -e
BUILD=${1:-build}
EXAMPLES=$(cd "$(dirname "$0")" && pwd)
if [ -d "$BUILD" ]; then BUILD=$(cd "$BUILD" && pwd); fi
ASM="$BUILD/progstool"
VM="$BUILD/progsvm"
for tool in "$ASM" "$VM"; do
    if [ ! -x "$tool" ]; then
        echo "demo: $tool is missing; build first (make build)" >&2
        exit 1
    fi
done
WORK=$(mktemp -d "${TMPDIR:-/tmp}/progsvm-demo.XXXXXX")
trap 'rm -rf "$WORK"' EXIT INT TERM

# run NAME ARGS...: assemble examples/NAME.pasm, then run it with ARGS
run() {
    name=$1
    shift
    printf '$ progstool asm examples/%s.pasm -o %s.dat && progsvm %s.dat%s\n' "$name" "$name" "$name" "${*:+ $*}"
    "$ASM" asm "$EXAMPLES/$name.pasm" -o "$WORK/$name.dat"
    (cd "$WORK" && "$VM" "$name.dat" "$@")
    echo
}

run hello
run greet Ada Lovelace
run fib
run entities
run countdown lift off

printf '$ progstool dis hello.dat    (the start of it; docs/asm.md explains the form)\n'
(cd "$WORK" && "$ASM" dis hello.dat) | sed -n '1,24p'
