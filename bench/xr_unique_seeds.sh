#!/usr/bin/env bash
# Runs the two-device sequences of extension records given the same unique
# value while apart over 300 seeds (or SEEDS), shared out in equal ranges over
# JOBS processes (2 by default), with the extension test binary of a ci build;
# CI runs the first seeds. A failing seed is printed with the variable that
# runs it alone (TAVORO_XR_UNIQUE_SEEDS), and the script ends with status 1
# when one failed.
#   bench/xr_unique_seeds.sh [TEST_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/ci/engine/db/ext/tavoro_db_ext_tests}
seeds=${SEEDS:-300}
jobs=${JOBS:-2}
# shellcheck source=bench/seed_ranges.sh
source bench/seed_ranges.sh
failed=0
run_seeds TAVORO_XR_UNIQUE_SEEDS "$binary" --gtest_filter='Seeds/SyncedUniqueValues.*' || failed=1
grep -h "TAVORO_XR_UNIQUE_SEEDS=" "$seed_logs"/*.txt | sort -u || true
echo "$seeds seeds in $seed_seconds s over $jobs processes"
exit "$failed"
