#!/usr/bin/env bash
# Runs the two-device sequences of a leaver's pay writes at their widest reach
# (any pay frequency, any month; TAVORO_LEAVER_PAY_REACH=wider or first for
# the narrower ones), over 500 seeds (or SEEDS), shared out in equal ranges over JOBS
# processes (2 by default), with the sync-ops test binary of a ci build; CI
# runs a sample of them and the kept seeds. A failing
# seed is printed with the variable that runs it alone
# (TAVORO_LEAVER_PAY_SEEDS), and the script ends with status 1 when one failed.
#   bench/leaver_pay_seeds.sh [TEST_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/ci/engine/db/sync_ops/tavoro_db_sync_ops_tests}
seeds=${SEEDS:-500}
jobs=${JOBS:-2}
# shellcheck source=bench/seed_ranges.sh
source bench/seed_ranges.sh
failed=0
run_seeds TAVORO_LEAVER_PAY_SEEDS "$binary" --gtest_filter='LeaverPaySync.*' || failed=1
grep -h -A1 "TAVORO_LEAVER_PAY_SEEDS=" "$seed_logs"/*.txt || true
echo "$seeds seeds in $seed_seconds s over $jobs processes"
exit "$failed"
