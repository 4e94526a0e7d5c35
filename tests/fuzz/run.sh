#!/usr/bin/env bash
# Builds the fuzz flavour and fuzzes for SECONDS (default 60) each: the engine
# entry (from the committed seed corpus with the dictionary of method names),
# the extension expression language and the extension package validation. New
# inputs go to build/fuzz/corpus/<target>, crashes to build/fuzz/artifacts; the
# committed corpus is only read. Stops at the first target that finds a crash.
#   tests/fuzz/run.sh [SECONDS] [TARGET...]   (TARGET: dispatch, ext_expr, ext_validate)
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(dispatch ext_expr ext_validate)

scripts/install-deps.sh
scripts/build.sh fuzz

artifacts=build/fuzz/artifacts
mkdir -p "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
           -artifact_prefix="$artifacts/")
  corpora=("$work")
  if [[ $target == dispatch ]]; then
    options+=(-dict=tests/fuzz/methods.dict -max_len=4096)
    corpora+=(tests/fuzz/corpus)
  fi
  echo "== tavoro_${target}_fuzz for ${seconds}s"
  "build/fuzz/tests/fuzz/tavoro_${target}_fuzz" "${options[@]}" "${corpora[@]}"
done
