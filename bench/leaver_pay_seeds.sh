#!/usr/bin/env bash
# Runs the two-device sequences of a leaver's pay writes at their widest reach
# (any pay frequency, any month) and then at the closing reach (the same, her
# exit then carried to settlement, so that the settled exit's account is
# checked), over 500 seeds (or SEEDS) each; TAVORO_LEAVER_PAY_REACH names the
# reaches to run instead (first, wider, widest, closing, one or more apart by
# spaces). The seeds of each reach are shared out in equal ranges over JOBS
# processes (2 by default), with the sync-ops test binary of a ci build; CI
# runs a sample of them and the kept seeds. A failing seed is printed with the
# variables that run it alone (TAVORO_LEAVER_PAY_SEEDS and, but at the widest
# reach, TAVORO_LEAVER_PAY_REACH), and the script ends with status 1 when one
# failed.
#   bench/leaver_pay_seeds.sh [TEST_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/ci/engine/db/sync_ops/tavoro_db_sync_ops_tests}
seeds=${SEEDS:-500}
jobs=${JOBS:-2}
read -r -a reaches <<<"${TAVORO_LEAVER_PAY_REACH:-widest closing}"
# shellcheck source=bench/seed_ranges.sh
source bench/seed_ranges.sh
failed=0
for reach in "${reaches[@]}"; do
  export TAVORO_LEAVER_PAY_REACH=$reach
  run_seeds TAVORO_LEAVER_PAY_SEEDS "$binary" --gtest_filter='LeaverPaySync.*' || failed=1
  grep -h -A1 "TAVORO_LEAVER_PAY_SEEDS=" "$seed_logs"/*.txt || true
  echo "$reach: $seeds seeds in $seed_seconds s over $jobs processes"
  # Each reach's logs have a folder of their own; the trap takes the last.
  rm -rf "$seed_logs"
done
exit "$failed"
