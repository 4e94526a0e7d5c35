#!/usr/bin/env bash
# Builds the fuzz flavour and fuzzes the engine entry for SECONDS (default 60),
# starting from the committed seed corpus with the dictionary of method names.
# New inputs go to build/fuzz/corpus, crashes to build/fuzz/artifacts; the
# committed corpus is only read.
#   tests/fuzz/run.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}

scripts/install-deps.sh
scripts/build.sh fuzz

work=build/fuzz/corpus
artifacts=build/fuzz/artifacts
mkdir -p "$work" "$artifacts"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec build/fuzz/tests/fuzz/tavoro_dispatch_fuzz \
  -max_total_time="$seconds" -dict=tests/fuzz/methods.dict -max_len=4096 -timeout=10 \
  -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" \
  "$work" tests/fuzz/corpus
