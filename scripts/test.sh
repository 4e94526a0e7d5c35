#!/usr/bin/env bash
# Every test: installs what is missing, runs the source checks (include layering,
# TAVORO_TRY's shapes, formatting: quick, so a broken rule fails before any
# build), builds the engine for WebAssembly, the web interface (which the desktop
# program embeds) and the native tree with sanitizers (the benchmarks too, not
# run: measuring is `scripts/build.sh bench`), then runs the WebAssembly smoke
# program, every native test (on a private session bus with a real Secret
# Service) and the interface's type check and unit tests.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
node --test tools/checks/
node tools/checks/check-includes.mjs
node tools/checks/check-try.mjs
scripts/check-format.sh
scripts/build.sh wasm
(cd apps/web && npm run --silent build)
scripts/build.sh ci

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
node --no-warnings scripts/wasm-host.mjs build/wasm/engine/core/tavoro_core_smoke.wasm

# The tests run on a private D-Bus session with a real Secret Service: a fresh
# gnome-keyring unlocked with a throwaway password, its home and XDG folders in a
# temporary folder. Both end with the session. The keyring test must then run,
# not skip.
test_home=$(mktemp -d)
trap 'rm -rf "$test_home"' EXIT
mkdir -p "$test_home"/{data,config,cache,runtime}
chmod 700 "$test_home/runtime"
export TAVORO_CTEST_JOBS="${JOBS:-$(nproc)}"
HOME="$test_home" XDG_DATA_HOME="$test_home/data" XDG_CONFIG_HOME="$test_home/config" \
XDG_CACHE_HOME="$test_home/cache" XDG_RUNTIME_DIR="$test_home/runtime" \
  dbus-run-session -- bash -c '
    set -euo pipefail
    printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    export TAVORO_REQUIRE_SECRET_SERVICE=1
    exec ctest --test-dir build/ci --output-on-failure -j "$TAVORO_CTEST_JOBS"
  '

(cd apps/web && npm run --silent typecheck && npm test --silent)
# The browser tests drive Chromium over the built interface, with its engine
# requests answered by the engine of this build.
(cd apps/web && TAVORO_CALL="$PWD/../../build/ci/tools/tavoro-call/tavoro-call" npm run --silent test:browser)
