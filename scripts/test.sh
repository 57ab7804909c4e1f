#!/usr/bin/env bash
# Runs every test suite against a built test profile; all suites run, any failure fails the whole.
set -uo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/test}")"
export VELMORA_BUILD_DIR="$build"
export VELMORA_TEST_OUTPUT="$build/test-output"
mkdir -p "$VELMORA_TEST_OUTPUT"

failed=()
suite() {
  local name="$1"; shift
  echo "== $name"
  "$@" || failed+=("$name")
}

suite "C++ units" ctest --test-dir "$build/cmake" --output-on-failure --no-tests=error -j2
suite "typecheck" npx tsc --noEmit -p tsconfig.json
suite "interface units" npx vitest run --config vitest.config.ts
suite "browser end-to-end" npx playwright test --config e2e/browser/playwright.config.ts
# The host needs a display and a session bus of its own, which end with the suite.
suite "host end-to-end" xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- npx vitest run --config e2e/host/vitest.config.ts

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED suites: ${failed[*]}"
  exit 1
fi
echo "all suites passed"
