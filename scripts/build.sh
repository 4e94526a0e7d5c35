#!/usr/bin/env bash
# Configures and builds one flavour of the tree: every target of it, or the named ones
# (scripts/build.sh FLAVOUR [TARGET...]).
#   scripts/build.sh ci     -Og with AddressSanitizer and UBSan (less its null and
#                           alignment checks, which AddressSanitizer and the processor
#                           cover), tests on, benchmarks
#                           compiled for their errors only (-fsyntax-only, neither run
#                           nor linked) so they never rot: what CI runs; the tests
#                           themselves at -O0 without debug information, which more
#                           than halves their compile time; the tree's libraries
#                           linked as shared objects, so the test binaries do not
#                           each hold the engine; the embedded interface compressed
#                           at Brotli's quality 5, not the shipped 11 (the tests read
#                           it back whatever the quality; 11 took 18 s of a core)
#   scripts/build.sh dev    -O2 with debug info, tests on, each source compiled on its own
#                           (no unity batches) so an edit recompiles one file
#   scripts/build.sh run    -O2, only what running needs: the desktop program (with the
#                           web build it embeds, which must be built first: the program
#                           is refused without it) and tavoro-call; what scripts/run.sh uses
#   scripts/build.sh bench  -O2, benchmarks on, tests off
#   scripts/build.sh wasm   the engine for wasm32-wasi (in larger unity batches: at clang's
#                           -O3 a batch pays more for what its files share, and compiles
#                           its own bytes faster) and the interface's compiled modules
#                           (build/wasm/tavoro_wasm_bg.wasm, build/wasm/tavoro_db_helpers_bg.wasm,
#                           build/wasm/tavoro_importers_bg.wasm,
#                           build/wasm/tavoro_sealing_bg.wasm, and the browser engine module
#                           build/wasm/tavoro_db_wasm_bg.wasm with its .wasm.gz), with the
#                           engine tests that scripts/wasm-tests.mjs runs under Node's WASI
#   scripts/build.sh fuzz   the engine and its libFuzzer targets, clang 19 with ASan and UBSan
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-dev}
shift || true
jobs=${JOBS:-$(nproc)}
targets=()

case "$flavour" in
  ci) args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DCMAKE_C_FLAGS_DEBUG=-g1 -DTAVORO_SANITIZE=ON
            -DTAVORO_SHARED_LIBS=ON -DTAVORO_SANITIZE_POINTERS=OFF -DTAVORO_BROTLI_QUALITY=5
            "-DTAVORO_CHECKS_FLAGS=-O0;-g0" -DTAVORO_BUILD_BENCH=ON
            -DTAVORO_BENCH_SYNTAX_ONLY=ON) ;;
  dev) args=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVORO_UNITY=OFF) ;;
  run) args=(-DCMAKE_BUILD_TYPE=Release -DTAVORO_BUILD_TESTS=OFF -DTAVORO_BUILD_BENCH=OFF)
       targets=(tavoro tavoro-call) ;;
  bench) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
               -DTAVORO_BUILD_TESTS=OFF -DTAVORO_BUILD_BENCH=ON -DTAVORO_BENCH_SYNTAX_ONLY=OFF) ;;
  wasm) args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
              -DTAVORO_CHECKS_FLAGS=-O1 -DTAVORO_WASM_TESTS=ON
              -DTAVORO_UNITY_BATCH_BYTES=240000 -DTAVORO_UNITY_TEST_BATCH_BYTES=240000) ;;
  fuzz) args=(-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g"
              -DCMAKE_C_COMPILER=clang-19 -DCMAKE_CXX_COMPILER=clang++-19 -DTAVORO_FUZZ=ON) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac

if (($#)); then targets=("$@"); fi

# The program for running embeds the web build. Without one CMake embeds the
# placeholder page (enough for the tests, which check the embedding itself),
# which opens no books: a program built so would only pretend to be ready.
if [[ $flavour == run && ! -f apps/web/dist-desktop/index.html ]]; then
  for target in "${targets[@]}"; do
    if [[ $target == tavoro ]]; then
      echo "scripts/build.sh run: the desktop program embeds the web interface, and" \
        "apps/web/dist-desktop holds no build of it. Build the interface first:" \
        "scripts/run.sh builds it, then the program, and starts it; by hand, build the" \
        "engine's WebAssembly modules as scripts/run.sh does, then run npm run build in" \
        "apps/web." >&2
      exit 1
    fi
  done
fi

cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$flavour" -j "$jobs" ${targets[@]+--target "${targets[@]}"}
