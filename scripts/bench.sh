#!/usr/bin/env bash
# Runs the benchmark programs against a built test profile; they print their figures.
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/test}")"
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  node bench/startup/run.mjs "$build/cmake/host/velmora-desktop" "${BENCH_RUNS:-5}"
VELMORA_BUILD_DIR="$build" node bench/map-pan/run.mjs
VELMORA_BUILD_DIR="$build" node bench/large-track/run.mjs
node bench/race/run.mjs
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- \
  env VELMORA_BUILD_DIR="$build" npx vite-node bench/tile-fetch/run.ts
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/snapshot/run.ts
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/area-download/run.ts
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/tile-cache/run.ts
VELMORA_BUILD_DIR="$build" node bench/gpx-import/run.mjs
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/large-data/run.ts
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/offline-ui/run.ts
VELMORA_BUILD_DIR="$build" npx vite-node bench/sync/run.ts
"$build/cmake/bench/offline-map/velmora-offline-bench" "${BENCH_OFFLINE_MAP_SIZE:-1G}"
VELMORA_BUILD_DIR="$build" node bench/live/server.mjs
xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- env VELMORA_BUILD_DIR="$build" npx vite-node bench/live/panel.ts
node bench/fuzz-readers/run.mjs 30
