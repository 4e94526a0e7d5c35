#!/usr/bin/env bash
# Every test: installs what is missing, runs the source checks (include layering,
# TAVORO_TRY's shapes, formatting: quick, so a broken rule fails before any
# build), builds the engine for WebAssembly and runs its engine tests under
# Node's WASI, builds the web
# interface (which the desktop program embeds) and the native tree with sanitizers
# (the benchmarks too, not run: measuring is `scripts/build.sh bench`), then runs
# the WebAssembly smoke program, every native test (on a private session bus with
# a real Secret Service) and the interface's type check, lint and unit tests. Each
# stage's wall-clock and CPU time is printed as it ends, and all of them at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

# CPU time is what this shell's finished children used (user+sys, from
# /proc/<pid>/stat), so a stage counts every process it waited for.
ticks_per_second=$(getconf CLK_TCK)
stage_lines=()
children_cpu_ticks() {
  local stat fields
  stat=$(</proc/$$/stat)
  read -ra fields <<<"${stat##*) }"
  echo $((fields[13] + fields[14]))
}
minutes() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
stage() {
  local name=$1 start=$SECONDS cpu_start line
  shift
  cpu_start=$(children_cpu_ticks)
  "$@"
  local cpu=$((($(children_cpu_ticks) - cpu_start) / ticks_per_second))
  line=$(printf '%-13s %7s wall %7s CPU' "$name" "$(minutes $((SECONDS - start)))" \
         "$(minutes "$cpu")")
  stage_lines+=("$line")
  echo "[stage] $line"
}

# The builds, the interface's packages and the tests' books take about 3.6 GB of
# the tree's disk at their peak, and the compiler's and the packages' caches up
# to 1.5 GB more (docs/architecture.md, "Figures"); the build folders already here
# are reused, so what they hold counts as room. Without the room a test would
# fail late, on a book it could not save, which reads as a fault of the engine.
disk_needed_gb=6
disk_check() {
  local held_kb=0 free_kb tree
  for tree in build/ci build/wasm; do
    if [[ -d $tree ]]; then held_kb=$((held_kb + $(du -sk "$tree" | cut -f1))); fi
  done
  free_kb=$(df -Pk . | awk 'NR == 2 { print $4 }')
  if ((free_kb + held_kb < disk_needed_gb * 1024 * 1024)); then
    echo "scripts/test.sh needs about $disk_needed_gb GB of free disk for its builds and tests," \
      "and this disk has $((free_kb / 1024 / 1024)) GB free: free some space and run it again." >&2
    exit 1
  fi
}
disk_check

test_home=$(mktemp -d)
finish() {
  rm -rf "$test_home"
  if ((${#stage_lines[@]})); then
    echo "Stages:"
    printf '  %s\n' "${stage_lines[@]}"
    echo "  total         $(minutes "$SECONDS") wall"
  fi
}
trap finish EXIT

source_checks() {
  node --test tools/checks/
  node tools/checks/check-includes.mjs
  node tools/checks/check-try.mjs
  scripts/check-format.sh
  # The browser and desktop benchmarks are never run here; they must still parse.
  for script in bench/*.mjs bench/browser/*.mjs; do node --check "$script"; done
  for script in bench/*.sh; do bash -n "$script"; done
}
web_build() { (cd apps/web && npm run --silent build); }
wasm_smoke() { node --no-warnings scripts/wasm-host.mjs build/wasm/engine/core/tavoro_core_smoke.wasm; }
wasm_tests() { node --no-warnings scripts/wasm-tests.mjs build/wasm; }

# The tests run on a private D-Bus session with a real Secret Service: a fresh
# gnome-keyring unlocked with a throwaway password, its home and XDG folders in a
# temporary folder. Both end with the session. The keyring test must then run,
# not skip.
# Their temporary files go in the run's own folder too: tests that name a file
# there by what they test would otherwise meet the same names of another
# checkout's run on the machine, and one run's clean-up took the other's book.
native_tests() {
  mkdir -p "$test_home"/{data,config,cache,runtime,tmp}
  chmod 700 "$test_home/runtime"
  TAVORO_CTEST_JOBS="${JOBS:-$(nproc)}" HOME="$test_home" XDG_DATA_HOME="$test_home/data" \
  TMPDIR="$test_home/tmp" TEST_TMPDIR="$test_home/tmp/" \
  XDG_CONFIG_HOME="$test_home/config" XDG_CACHE_HOME="$test_home/cache" \
  XDG_RUNTIME_DIR="$test_home/runtime" \
    dbus-run-session -- bash -c '
      set -euo pipefail
      printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
      export TAVORO_REQUIRE_SECRET_SERVICE=1
      exec ctest --test-dir build/ci --output-on-failure -j "$TAVORO_CTEST_JOBS"
    '
}
# The lint runs in one thread. The lint of a fresh clone reads every file, most
# of it in the React hooks rules' compiler, and a thread per core sets the rules
# up again in each: on a busy machine two threads took 134 CPU-seconds for 59 s,
# one 97 for 56 s. With the lint's cache in place only changed files are read.
web_lint() { npm run --silent lint; }
web_tests() { (cd apps/web && npm run --silent typecheck && web_lint && npm test --silent); }
# The browser tests drive Chromium over the built interface, with its engine
# requests answered by the engine of this build; the fake of the online services
# checks its own protocol against the same engine. Their files share nothing
# (each service on a port of its own), so they run one per core: node's default
# leaves one core out, which on two cores ran them one at a time. The browser
# files run one more than the cores up to three at once, the most they have
# been run at and found steady: a file's page, harness and engines wait on one
# another (on two cores the processor stood idle for a seventh of the stage),
# and each drives its own Chromium and engines, which on a wider machine
# compete for more than the cores.
browser_tests() {
  local files=$((${JOBS:-$(nproc)} + 1))
  ((files <= 3)) || files=3
  (cd apps/web && TAVORO_CALL="$PWD/../../build/ci/tools/tavoro-call/tavoro-call" \
    TAVORO_BROWSER_FILES_AT_ONCE="$files" npm run --silent test:browser)
  TAVORO_CALL="$PWD/build/ci/tools/tavoro-call/tavoro-call" \
    node --test --test-concurrency="${JOBS:-$(nproc)}" tests/fakes/web-service/
  TAVORO_CALL="$PWD/build/ci/tools/tavoro-call/tavoro-call" node --test tests/ext-packages/
}

# Every allocation stores the stack it was made from, for the report of a fault
# or leak that names it: five frames of it, where AddressSanitizer keeps thirty,
# took a fifth off the sanitized tests' processor time (walking and storing the
# stacks of SQLite's parser and of the tests' own containers). Every fault and
# leak is still found and stops the test; for the allocation's whole stack run
# the test again with ASAN_OPTIONS=detect_leaks=1:malloc_context_size=30.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=5
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

stage deps scripts/install-deps.sh
stage checks source_checks
stage wasm scripts/build.sh wasm
stage wasm-tests wasm_tests
stage web web_build
stage native scripts/build.sh ci
stage wasm-smoke wasm_smoke
stage native-tests native_tests
stage web-tests web_tests
stage browser browser_tests
