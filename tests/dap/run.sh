#!/bin/sh
# tests/dap/run.sh PROGSTOOL: runs the adapter's tests (dap.test.js) with
# node's test runner against PROGSTOOL. Without node the test is skipped
# (status 77); without the client library (npm ci here, which
# .ci/install-deps test runs) it fails, naming the step.
cd "$(dirname "$0")" || exit 1
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: node is not installed (.ci/install-deps test installs nodejs and npm)"
  exit 77
fi
if [ ! -f node_modules/@vscode/debugadapter-testsupport/package.json ]; then
  echo "the test client is not installed: run 'npm ci' in tests/dap (.ci/install-deps test does)" >&2
  exit 1
fi
# The runner ends when the tests have, even where a failed test left a
# handle open (a node that knows --test-force-exit).
force=
if node --help 2>/dev/null | grep -q -- '--test-force-exit'; then force=--test-force-exit; fi
PROGSTOOL=$1 exec node --test $force dap.test.js
