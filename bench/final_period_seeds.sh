#!/usr/bin/env bash
# Runs the model of a leaver's final period over 2,000 seeds (or SEEDS), and
# its two-device variant over 300 (or DEVICE_SEEDS), each shared out in equal
# ranges over JOBS processes (2 by default), with the HR test binary of a ci
# build; CI runs a sample of them and the kept seeds. Every failing seed is
# printed with its sequence (run one alone with TAVORO_FINAL_PERIOD_ONLY=SEED
# and the test's filter), and the script ends with status 1 when one failed.
#   bench/final_period_seeds.sh [TEST_BINARY]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/ci/engine/db/hr/tavoro_db_hr_tests}
jobs=${JOBS:-2}
# shellcheck source=bench/seed_ranges.sh
source bench/seed_ranges.sh
failed=0
# Each range goes on past a failing seed, so that every one is named.
export TAVORO_FINAL_PERIOD_ALL=1
seeds=${SEEDS:-2000}
run_seeds TAVORO_FINAL_PERIOD_SEEDS "$binary" --gtest_filter='FinalPeriodTest.TheFinalPeriodsAccountHoldsOverRandomSequences' ||
  failed=1
grep -h "^seed [0-9]*:" "$seed_logs"/*.txt || true
echo "$seeds seeds in $seed_seconds s over $jobs processes"
rm -rf "$seed_logs"
seeds=${DEVICE_SEEDS:-300}
run_seeds TAVORO_FINAL_PERIOD_DEVICES_SEEDS "$binary" \
  --gtest_filter='FinalPeriodTwoDevicesTest.TheFinalPeriodsAccountHoldsOnBothDevices' || failed=1
grep -h "^seed [0-9]*:" "$seed_logs"/*.txt || true
echo "two devices: $seeds seeds in $seed_seconds s over $jobs processes"
exit "$failed"
