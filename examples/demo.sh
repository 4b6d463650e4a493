#!/bin/sh
# make demo: assembles the bundled examples and runs them with the interpreter.
set -e
BUILD=${1:-build}
echo "progstool info on a generated program file:"
"$BUILD/progstool" --version
