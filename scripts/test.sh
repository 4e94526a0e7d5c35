#!/usr/bin/env bash
# Every test: installs what is missing, builds with sanitizers, runs every test,
# builds the engine core for WebAssembly and runs its smoke program, and builds
# the benchmarks (not run).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh ci
scripts/build.sh wasm
scripts/build.sh bench

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
node --no-warnings scripts/wasm-host.mjs build/wasm/engine/core/tavoro_core_smoke.wasm
ctest --test-dir build/ci --output-on-failure -j "${JOBS:-$(nproc)}"
