#!/usr/bin/env bash
# Times the books' ledger reports against ledger, hledger and a hand-written
# SQLite floor on generated books of 100,000, 1,000,000 and 10,000,000 journal lines, after
# checking that both programs read the same per-account totals from the
# generated journal as the engine reports from the book (a peer whose reading
# would not fit in the memory free is left out at that size, said so in the
# table); prints a Markdown table.
#   bench/report_peers.sh                        the three sizes, 5 runs of each program
#   SIZES="100000" RUNS=3 bench/report_peers.sh  a quicker look
# Environment: SIZES (journal lines, space-separated), RUNS (runs of each other
# program, the median is shown; one over books of more than 1,000,000 lines), WORK_DIR (where the books go, default
# build/bench/report-books), JOBS (build jobs). Each size's book is made once and
# kept while the generator's sources and the books' schema are unchanged (the
# 10,000,000-line book takes long to make); delete its folder to make it again. ledger and hledger are installed
# with apt-get when missing (root, or sudo); they are benchmark peers only, never
# build or CI dependencies. Exits non-zero when totals differ.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

runs=${RUNS:-5}
read -r -a sizes <<<"${SIZES:-100000 1000000 10000000}"
work=${WORK_DIR:-build/bench/report-books}
bin=build/bench/bench
peers=()         # the peers run at the size being measured
peer_runs=$runs  # and how many times each

say() { echo "report_peers: $*" >&2; }

as_root() {
  if [[ $(id -u) == 0 ]]; then "$@"; else sudo "$@"; fi
}

install_peers() {
  local missing=()
  command -v ledger >/dev/null || missing+=(ledger)
  command -v hledger >/dev/null || missing+=(hledger)
  if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    as_root apt-get update -qq
    as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

# Median wall time of `peer_runs` runs of a command, in milliseconds with one decimal.
median_ms() {
  local samples=() start
  for ((run = 0; run < peer_runs; run++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    samples+=("$((${EPOCHREALTIME/./} - ${start/./}))")
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '
    { v[NR] = $1 }
    END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.1f\n", m / 1000 }'
}

# "KES -1,234.5" and the like as whole minor units ("-123450"), as text: awk's
# numbers are doubles.
readonly minor_units_awk='
  function minor(text,   sign, parts, n) {
    gsub(/[^0-9.-]/, "", text)
    sign = ""
    if (substr(text, 1, 1) == "-") { sign = "-"; text = substr(text, 2) }
    n = split(text, parts, ".")
    text = parts[1] substr((n > 1 ? parts[2] : "") "00", 1, 2)
    sub(/^0+/, "", text)
    return text == "" ? "0" : sign text
  }'

ledger_totals() {
  ledger -f "$1" bal --flat --no-total --balance-format '%(account)\t%(scrub(display_total))\n' |
    awk -F '\t' "$minor_units_awk"'{ print $1 "\t" minor($2) }' | sort
}

hledger_totals() {
  hledger -f "$1" bal --flat --no-total -O csv |
    awk -F '","' "$minor_units_awk"'NR > 1 { gsub(/^"|"$/, ""); print $1 "\t" minor($2) }' | sort
}

# Whether a peer's reading of a journal of LINES lines fits in the memory free
# now, from its measured peak: hledger holds about 3.1 GB per million lines
# (1.0 GB for ledger), with a quarter kept in hand. A peer that does not fit is
# left out at that size, said so in the table, rather than run into the
# kernel's out-of-memory killer.
peer_fits() {
  local peer=$1 lines=$2 kib_per_line available
  kib_per_line=$([[ $peer == hledger ]] && echo 3 || echo 1)
  available=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
  ((lines * kib_per_line * 5 / 4 < available))
}

# The engine's totals (trialBalance, or the daily table until it is served)
# against each program's reading of the same book's journal.
check_totals() {
  local dir=$1 lines=$2 peer
  "$bin/report_book_totals" "$dir/books.sqlite3" >"$dir/totals.ours"
  if [[ ! -s $dir/totals.ours ]]; then
    say "no totals from the engine on $dir"
    exit 1
  fi
  for peer in "${peers[@]}"; do
    "${peer}_totals" "$dir/book.journal" >"$dir/totals.$peer"
  done
  for peer in "${peers[@]}"; do
    if ! cmp -s "$dir/totals.ours" "$dir/totals.$peer"; then
      say "$peer's per-account totals differ from ours on $dir (ours <, $peer >):"
      diff "$dir/totals.ours" "$dir/totals.$peer" | head -20 >&2 || true
      exit 1
    fi
  done
  say "$(wc -l <"$dir/totals.ours") account totals agree with ${peers[*]}"
}

# The median of one benchmark from Google Benchmark's CSV, in milliseconds, or
# "pending" when it did not run (a report the engine does not serve yet).
bench_ms() {
  awk -F ',' -v prefix="\"BM_$2/" '
    index($1, prefix) == 1 && $1 ~ /_median"$/ && $9 != "true" {
      scale = $5 == "ns" ? 1e-6 : $5 == "us" ? 1e-3 : $5 == "s" ? 1e3 : 1
      printf "%.1f", $3 * scale; found = 1
    }
    END { if (!found) printf "pending" }' "$1"
}

# The floor: the faster plan over the daily table (its date index, or a walk
# in account order).
floor_ms() {
  local indexed scan
  indexed=$(bench_ms "$1" "Floor/daily_$2")
  scan=$(bench_ms "$1" "Floor/daily_scan_$2")
  awk -v a="$indexed" -v b="$scan" 'BEGIN { printf "%s", a + 0 <= b + 0 ? a : b }'
}

ratio() {
  if [[ $1 == pending || $2 == pending || $1 == not* ]]; then echo –; return; fi
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f×", a / b }'
}

table_row() {
  local lines=$1 label=$2 csv=$3 span=$4 ledger_ms=$5 hledger_ms=$6
  local tb pl bs floor dims tb_branch bs_branch
  tb=$(bench_ms "$csv" "Report/trialBalance_$span")
  pl=$(bench_ms "$csv" "Report/profitAndLoss_$span")
  bs=$(bench_ms "$csv" "Report/balanceSheet_$span")
  floor=$(floor_ms "$csv" "$span")
  dims=$(bench_ms "$csv" "Floor/daily_dims_$span")
  tb_branch=$(bench_ms "$csv" "Report/trialBalance_${span}_branch")
  bs_branch=$(bench_ms "$csv" "Report/balanceSheet_${span}_branch")
  echo "| $lines | $label | $tb | $pl | $bs | $tb_branch | $bs_branch | $floor | $dims |" \
    "$ledger_ms | $hledger_ms | $(ratio "$ledger_ms" "$tb") | $(ratio "$tb" "$floor") |"
}

# What a kept book was made by: the generator's sources and every schema.
book_stamp() {
  cat bench/report_book.hpp bench/report_book.cpp bench/report_book_gen.cpp \
    engine/db/*/schema.sql | sha256sum | cut -d ' ' -f 1
}

make_book() {
  local lines=$1 dir=$2 stamp
  stamp=$(book_stamp)
  if [[ -f $dir/made-by && $(<"$dir/made-by") == "$stamp" ]]; then
    say "keeping the book of $lines lines in $dir"
    return
  fi
  rm -rf "$dir"
  say "making the book of $lines lines in $dir"
  "$bin/report_book_gen" --lines "$lines" --out "$dir" >&2
  echo "$stamp" >"$dir/made-by"
}

# A peer's median time over the range, or why it has none.
peer_ms() {
  local peer=$1 journal=$2
  shift 2
  if [[ " ${peers[*]} " != *" $peer "* ]]; then
    echo "not run (memory)"
    return
  fi
  median_ms "$peer" -f "$journal" bal "$@"
}

measure_size() {
  local lines=$1 dir="$work/$1" peer
  make_book "$lines" "$dir"
  # shellcheck source=/dev/null
  source "$dir/book.env"
  peers=()
  for peer in ledger hledger; do
    if peer_fits "$peer" "$lines"; then
      peers+=("$peer")
    else
      say "leaving $peer out at $lines lines: it would not fit in the memory free"
    fi
  done
  # A run of a peer over the largest books takes minutes: one each there.
  peer_runs=$((lines > 1000000 ? 1 : runs))
  check_totals "$dir" "$lines"
  say "timing the engine's reports and the floor"
  TAVORO_REPORT_BOOK="$dir/books.sqlite3" "$bin/db_reports_bench" \
    --benchmark_out="$dir/bench.csv" --benchmark_out_format=csv >"$dir/bench.txt" 2>&1
  say "timing ${peers[*]}, $peer_runs runs each"
  local month_end ledger_whole ledger_month hledger_whole hledger_month
  month_end=$(date -d "$MONTH_LAST_DAY + 1 day" +%F)
  ledger_whole=$(peer_ms ledger "$dir/book.journal")
  ledger_month=$(peer_ms ledger "$dir/book.journal" -b "$MONTH_FIRST_DAY" -e "$month_end")
  hledger_whole=$(peer_ms hledger "$dir/book.journal")
  hledger_month=$(peer_ms hledger "$dir/book.journal" -b "$MONTH_FIRST_DAY" -e "$month_end")
  table_row "$lines" "$FIRST_DAY to $LAST_DAY" "$dir/bench.csv" whole "$ledger_whole" \
    "$hledger_whole" >>"$work/rows.md"
  table_row "$lines" "$MONTH_FIRST_DAY to $MONTH_LAST_DAY" "$dir/bench.csv" month \
    "$ledger_month" "$hledger_month" >>"$work/rows.md"
}

write_table() {
  cat <<EOF
Machine: $(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'), $(free -g | awk '/^Mem:/ { print $2 }') GiB;
ledger $(ledger --version | awk 'NR == 1 { print $2 }' | tr -d ,), hledger $(hledger --version | awk '{ print $2 }' | tr -d ,), SQLite $SQLITE_VERSION.
Wall time in milliseconds: medians of 5 repetitions (ours, the floor) and of $runs runs (ledger, hledger;
one run each over books of more than 1,000,000 lines). A peer is left out at a size whose journal it
would not read in the memory free (hledger holds about 3 GB per million lines).
The balance sheet is drawn at the range's last day, from the beginning of the books. The floor is
the faster of two plans of a bare SQLite aggregate over account_daily; the dims-table floor is the
same aggregate over account_daily_dims, the table filtered reports read before month-end balances.
"One branch" is the report filtered by one branch. Ratios take trialBalance as ours.

| lines | range | trialBalance | profitAndLoss | balanceSheet | trialBalance, one branch | balanceSheet, one branch | floor | floor (dims table) | ledger bal | hledger bal | ledger / ours | ours / floor |
|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|
EOF
  cat "$work/rows.md"
}

install_peers
scripts/build.sh bench >&2
mkdir -p "$work"
: >"$work/rows.md"
for lines in "${sizes[@]}"; do
  measure_size "$lines"
done
write_table | tee "$work/table.md"
