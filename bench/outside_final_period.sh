#!/usr/bin/env bash
# Plays the outside final-period model (a folder holding model.py, written from the pay
# rules and not from the engine) over a range of seeds for each frequency on N processes
# against a built tavoro-call, and sorts what it prints with bench/outside_final_period.py:
# per frequency the seeds agreeing, the disagreements of each category it can tell, and
# the failing seeds. The outside model is not in the repository, so CI cannot run it:
# every outside seed that found an engine fault is kept as a fixed case of the engine's
# own tests.
#   OUTSIDE_MODEL=/path/to/model bench/outside_final_period.sh [FIRST LAST]
# Defaults: seeds 1 to 600, PROCESSES=3, FREQS="monthly weekly daily" (each frequency
# its own seed range, FIRST + 1,000,000 × its place), UNPAID=1 MORE=1, YEAREND=1 for
# monthly, the tavoro-call of a run build (scripts/build.sh run tavoro-call) or TC.
# OUT names a folder to keep each process's lines in. Ends with status 1 when a seed
# fell in no category the model is known to be wrong in.
set -euo pipefail
cd "$(dirname "$0")/.."
model=${OUTSIDE_MODEL:?"name the outside model's folder in OUTSIDE_MODEL"}
first=${1:-1}
last=${2:-600}
processes=${PROCESSES:-3}
tc=${TC:-$PWD/build/run/tools/tavoro-call/tavoro-call}
[[ -x $tc ]] || { echo "no tavoro-call at $tc: JOBS=4 scripts/build.sh run tavoro-call" >&2; exit 2; }
out=${OUT:-$(mktemp -d)}
mkdir -p "$out"
read -r -a freqs <<<"${FREQS:-monthly weekly daily}"
pids=()
place=0
for freq in "${freqs[@]}"; do
  place=$((place + 1))
  offset=$((place * 1000000))
  count=$((last - first + 1))
  share=$(((count + processes - 1) / processes))
  for ((p = 0; p < processes; p++)); do
    from=$((first + p * share))
    to=$((from + share - 1))
    ((to > last)) && to=$last
    ((from > to)) && continue
    work=$(mktemp -d)
    yearend=()
    [[ $freq == monthly ]] && yearend=(YEAREND=1)
    env PROJECT="$PWD" WORK="$work" TC="$tc" FREQS="$freq" UNPAID=1 MORE=1 "${yearend[@]}" \
      python3 "$model/model.py" $((offset + from)) $((offset + to)) >"$out/$freq-$from-$to.jsonl" &
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid"; done
cat "$out"/*.jsonl | python3 bench/outside_final_period.py | tee "$out/sorted.txt"
! grep -qE '^[a-z]+ (whole|negative-net)(\+paye-refund)?:' "$out/sorted.txt"
