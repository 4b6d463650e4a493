#!/bin/bash
# fuzz/run.sh BUILD FUZZ_BUILD SECONDS: seeds the corpora and runs each fuzz
# target for SECONDS seconds, starting from the committed minimized corpus
# fuzz/corpus/<target>/ besides the seeds, so that a short run begins at the
# coverage past runs reached; new inputs go to the work corpora only. BUILD holds the regular progstool (for
# assembling the test cases); FUZZ_BUILD the fuzz targets. Ends with status 1
# when a target found an input that crashes, hangs or trips a sanitizer; the
# input is left in FUZZ_BUILD/findings/.
set -uo pipefail
cd "$(dirname "$0")/.."
build=$1 fuzz_build=$2 seconds=$3
findings=$fuzz_build/findings
mkdir -p fuzz/corpus-progs fuzz/corpus-enttext fuzz/corpus-exec fuzz/corpus-jit fuzz/corpus-dis fuzz/corpus-lines fuzz/corpus-debug fuzz/corpus-dap "$findings"

# Seeds: every test case assembled, the entity files beside the cases, the
# programs and texts that fuzz_seeds writes, and for fuzz_exec the statement
# tables of all those programs.
assembled=0
while IFS= read -r -d '' case; do
  name=$(echo "${case#tests/cases/}" | tr '/' '-')
  if "$build/progstool" asm "$case" -o "fuzz/corpus-progs/seed-${name%.pasm}.dat" >/dev/null 2>&1; then
    assembled=$((assembled + 1))
  fi
done < <(find tests/cases -name '*.pasm' -print0 2>/dev/null)
copied=0
if [ -d tests/cases/enttext ]; then
  while IFS= read -r -d '' file; do
    cp "$file" "fuzz/corpus-enttext/seed-$(basename "$file")" && copied=$((copied + 1))
  done < <(find tests/cases/enttext -type f ! -name '*.pasm' ! -name '*.expect' -print0)
fi
"$fuzz_build/fuzz_seeds" fuzz/corpus-progs fuzz/corpus-enttext fuzz/corpus-exec || exit 1
# fuzz_dis: the same program files, and the examples assembled.
cp fuzz/corpus-progs/seed-* fuzz/corpus-dis/ 2>/dev/null
for example in examples/*.pasm; do
  [ -e "$example" ] || continue
  "$build/progstool" asm "$example" -o "fuzz/corpus-dis/seed-example-$(basename "${example%.pasm}").dat" >/dev/null 2>&1
done
# fuzz_asm: the texts themselves, test cases and examples.
mkdir -p fuzz/corpus-asm
texts=0
while IFS= read -r -d '' text; do
  cp "$text" "fuzz/corpus-asm/seed-$(echo "$text" | tr '/' '-')" && texts=$((texts + 1))
done < <(find tests/cases examples -name '*.pasm' -print0 2>/dev/null)
echo "fuzz: seeds: $assembled assembled cases, $copied entity files, $texts texts, and the built-in seeds"

status=0
run() {
  local target=$1 corpus=$2 committed=$3
  shift 3
  local log=$fuzz_build/$target.log
  echo "fuzz: $target for $seconds s"
  "$fuzz_build/$target" "$corpus" "$committed" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" "$@" >"$log" 2>&1
  local rc=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | sed "s/^/  /"
  if [ $rc -ne 0 ]; then
    echo "fuzz: $target FAILED (status $rc), log: $log" >&2
    grep -E -A30 '^==[0-9]+==ERROR|runtime error|ALARM|deadly signal' "$log" | head -60 >&2
    status=1
  fi
}
run fuzz_progs fuzz/corpus-progs fuzz/corpus/progs -max_len=65536
run fuzz_enttext fuzz/corpus-enttext fuzz/corpus/enttext -max_len=8192 -dict=fuzz/enttext.dict
run fuzz_exec fuzz/corpus-exec fuzz/corpus/exec -max_len=4096
# Compiled loops against the interpreter: the statement tables of fuzz_exec's seeds.
cp fuzz/corpus-exec/seed-* fuzz/corpus-jit/ 2>/dev/null
run fuzz_jit fuzz/corpus-jit fuzz/corpus/jit -max_len=4096
run fuzz_dis fuzz/corpus-dis fuzz/corpus/dis -max_len=65536
run fuzz_asm fuzz/corpus-asm fuzz/corpus/asm -max_len=16384 -dict=fuzz/asm.dict
# Line tables: one seed per reading (see fuzz_lines.cpp), the first a table
# whose header counts agree with themselves.
printf '\000LNOF\001\000\000\000\001\000\000\000\002\000\000\000\001\000\000\000\002\000\000\000\007\000\000\000\010\000\000\000' \
  >fuzz/corpus-lines/seed-own-counts
printf '\002\001\000\000\000\002\000\000\000' >fuzz/corpus-lines/seed-line-words
run fuzz_lines fuzz/corpus-lines fuzz/corpus/lines -max_len=1024
# Debugger sessions: the committed corpus holds the seeds (a program byte,
# then the commands).
run fuzz_debug fuzz/corpus-debug fuzz/corpus/debug -max_len=4096 -dict=fuzz/debug.dict
# The debug adapter: byte streams of protocol messages, the committed
# sessions as seeds.
run fuzz_dap fuzz/corpus-dap fuzz/corpus/dap -max_len=16384 -dict=fuzz/dap.dict
exit $status
