#!/bin/bash
# fuzz/update-corpus.sh FUZZ_BUILD: after a fuzz run, adds to the committed
# corpus fuzz/corpus/<target>/ the inputs of the work corpus
# fuzz/corpus-<target>/ that reach coverage the committed corpus does not
# (libFuzzer's -merge=1, counting edges only, not hit counts, so that few
# inputs are added); nothing already committed is removed. CTest replays the
# committed corpus on every build (fuzz/replay.cmake).
set -uo pipefail
cd "$(dirname "$0")/.."
fuzz_build=${1:?usage: fuzz/update-corpus.sh FUZZ_BUILD}
status=0
for target in progs enttext exec jit dis asm lines debug dap; do
  [ -d "fuzz/corpus-$target" ] || continue
  mkdir -p "fuzz/corpus/$target"
  before=$(find "fuzz/corpus/$target" -type f | wc -l)
  if ! "$fuzz_build/fuzz_$target" -merge=1 -use_counters=0 "fuzz/corpus/$target" "fuzz/corpus-$target" \
      -timeout=30 -rss_limit_mb=4096 >"$fuzz_build/merge-$target.log" 2>&1; then
    echo "fuzz: merging the $target corpus failed, log: $fuzz_build/merge-$target.log" >&2
    status=1
  fi
  after=$(find "fuzz/corpus/$target" -type f | wc -l)
  echo "fuzz: corpus/$target: $before -> $after inputs"
done
exit $status
