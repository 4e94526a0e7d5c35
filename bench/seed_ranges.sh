#!/usr/bin/env bash
# Sourced by the scripts that run a seeded test or benchmark over many seeds.
# run_seed_ranges VARIABLE SEEDS JOBS LOGS COMMAND...: runs COMMAND once for
# each of JOBS equal ranges of the seeds 1 to SEEDS, at once, with
# VARIABLE=first:count in its environment and its output in LOGS/<job>.txt;
# returns 1 when one of them failed.
run_seed_ranges() {
  local variable=$1 seeds=$2 jobs=$3 logs=$4
  shift 4
  local per=$(((seeds + jobs - 1) / jobs)) job first count pid failed=0
  local pids=()
  for ((job = 0; job < jobs; job++)); do
    first=$((1 + job * per))
    count=$((first + per - 1 > seeds ? seeds - first + 1 : per))
    ((count > 0)) || continue
    env "$variable=$first:$count" "$@" >"$logs/$job.txt" 2>&1 &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  return "$failed"
}

# run_seeds VARIABLE COMMAND...: run_seed_ranges over the seeds 1 to $seeds in
# $jobs ranges, its logs in $seed_logs (taken away when the script ends) and
# the seconds it took in $seed_seconds; returns 1 when one of them failed.
run_seeds() {
  local variable=$1 start failed=0
  shift
  # Both are read by the script that sourced this one.
  # shellcheck disable=SC2034
  seed_logs=$(mktemp -d)
  trap 'rm -rf "$seed_logs"' EXIT
  start=$(date +%s)
  run_seed_ranges "$variable" "$seeds" "$jobs" "$seed_logs" "$@" || failed=1
  # shellcheck disable=SC2034
  seed_seconds=$(($(date +%s) - start))
  return "$failed"
}
