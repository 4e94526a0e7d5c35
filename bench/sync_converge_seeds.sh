#!/usr/bin/env bash
# Runs the sync convergence benchmark over 10,000 seeds (or SEEDS), shared out
# in equal ranges over JOBS processes (2 by default), and prints each range's
# time and the seeds per second of the whole; a failing seed is printed with
# the variable that runs it alone in the tests (TAVORO_SYNC_SEED), and the
# script ends with status 1 when one failed.
#   bench/sync_converge_seeds.sh [BENCH_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/bench/bench/db_sync_converge_bench}
seeds=${SEEDS:-10000}
jobs=${JOBS:-2}
# shellcheck source=bench/seed_ranges.sh
source bench/seed_ranges.sh
failed=0
run_seeds TAVORO_SYNC_SEEDS "$binary" --benchmark_format=console || failed=1
for ((job = 0; job < jobs; job++)); do
  [[ -f "$seed_logs/$job.txt" ]] || continue
  grep -E "BM_SyncConvergenceSeeds|seed [0-9]+" "$seed_logs/$job.txt" || true
done
echo "$seeds seeds in $seed_seconds s over $jobs processes"
if grep -q "TAVORO_SYNC_SEED=" "$seed_logs"/*.txt; then failed=1; fi
exit "$failed"
