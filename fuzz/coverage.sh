#!/bin/bash
# fuzz/coverage.sh [COVERAGE_BUILD]: runs every input of the fuzz corpora
# (the work corpora of past runs and the committed ones) once through
# targets built with source coverage and prints, per source file of the
# engine, the share of lines and branches they reach.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-fuzz-coverage}
cmake -S fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFUZZ_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -f "$build"/*.profraw
for target in fuzz_progs fuzz_enttext fuzz_exec; do
  corpora=()
  for corpus in "fuzz/corpus-${target#fuzz_}" "fuzz/corpus/${target#fuzz_}"; do
    [ -d "$corpus" ] && corpora+=("$corpus")
  done
  [ ${#corpora[@]} -gt 0 ] || continue
  LLVM_PROFILE_FILE="$build/$target.profraw" "$build/$target" -runs=0 "${corpora[@]}" >/dev/null 2>&1 || true
done
llvm-profdata merge -sparse "$build"/*.profraw -o "$build/all.profdata"
objects=()
for target in fuzz_progs fuzz_enttext fuzz_exec; do objects+=(-object "$build/$target"); done
llvm-cov report "${objects[@]:1}" -instr-profile="$build/all.profdata" \
  host progs exec entity builtins "$(pwd)/fuzz/fuzz_standins.cpp"
