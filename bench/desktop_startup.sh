#!/usr/bin/env bash
# Starts the desktop program under Xvfb, as the desktop smoke test does (a private
# session bus with a fresh keyring unlocked), with TAVORO_STARTUP_REPORT set, and
# prints the program's own start-up report of each run: first paint and usable
# from the process start, the stages the report names, and when the web view asked
# for the page (first paint less the page's own time to it), before which the page
# can do nothing. Each start runs on two cores, as a small machine or a CI runner
# has them, and the summary gives the median and the worst of first paint and
# usable over the runs, with how many met the goals (300 ms and 1,000 ms).
#   bench/desktop_startup.sh                       a new book, 20 runs on cores 0 and 1
#   BUSY=2 bench/desktop_startup.sh                the same beside two busy loops on them
#   BOOK=/tmp/book/books.sqlite3 bench/desktop_startup.sh
#                                                  an existing book: a copy of BOOK
#                                                  is the device's only business
#   PROGRAM="/tmp/before /tmp/after" bench/desktop_startup.sh
#                                                  two programs taking turns run by
#                                                  run, RUNS each, summed up apart
# Environment: RUNS (20), CORES (0,1; empty leaves the affinity as it is), BUSY (0:
# busy loops on those cores for the whole run), PROGRAM (build/run/apps/desktop/tavoro;
# several, separated by spaces, take turns), BOOK, KEEP=1 keeps each run's home folder
# (its report, the program's output) and says where.
# The existing book is made known to the interface as a found book is: a first
# start on a new home lays out the webview's storage, then the copy replaces the
# book it made; that first start is not counted.
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C

runs=${RUNS:-20}
cores=${CORES-0,1}
busy=${BUSY:-0}
read -ra programs <<<"${PROGRAM:-build/run/apps/desktop/tavoro}"
book=${BOOK:-}
for program in "${programs[@]}"; do
  [[ -x $program ]] || { echo "desktop_startup: no program at $program (scripts/build.sh run)" >&2; exit 2; }
done
[[ -z $book || -f $book ]] || { echo "desktop_startup: no book at $book" >&2; exit 2; }
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "desktop_startup: RUNS must be a count, not '$runs'" >&2; exit 2; }
[[ $busy =~ ^[0-9]+$ ]] || { echo "desktop_startup: BUSY must be a count, not '$busy'" >&2; exit 2; }
pin=()
if [[ -n $cores ]]; then
  taskset -c "$cores" true 2>/dev/null || { echo "desktop_startup: no cores '$cores' here" >&2; exit 2; }
  pin=(taskset -c "$cores")
fi

# The busy loops stand for the other work of a loaded machine; they end with the bench.
loaders=()
stop_loaders() { ((${#loaders[@]} == 0)) || kill "${loaders[@]}" 2>/dev/null || true; }
trap stop_loaders EXIT
for ((i = 0; i < busy; i++)); do
  ${pin[@]+"${pin[@]}"} bash -c 'while :; do :; done' &
  loaders+=($!)
done

# One start of the program in HOME $1 until its report is written; the report's text.
start_once() {
  local home=$1 report=$1/startup-report.json
  rm -f "$report"
  setsid ${pin[@]+"${pin[@]}"} env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_STATE_HOME="$home/state" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 TAVORO_STARTUP_REPORT="$report" \
    xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- \
    sh -c 'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    keyring "$program" >"$home/program.log" 2>&1 &
  local group=$!
  local waited=0
  while [[ ! -s $report ]] && ((waited < 900)); do
    sleep 0.1
    waited=$((waited + 1))
  done
  # Time for the page to settle before its window goes: a later start then finds
  # the webview's storage written.
  sleep 2
  kill -TERM -- "-$group" 2>/dev/null || true
  wait "$group" 2>/dev/null || true
  [[ -s $report ]] || { echo "desktop_startup: no report in 90 s (see $home/program.log)" >&2; return 1; }
  cat "$report"
}

fresh_home() {
  local home
  home=$(mktemp -d /tmp/tavoro-startup-XXXXXX)
  mkdir -p "$home/runtime"
  chmod 700 "$home/runtime"
  echo "$home"
}

# The only business folder under the home's books.
business_folder() {
  local folders=("$1"/data/tavoro/tavoro-books/*/)
  [[ ${#folders[@]} == 1 && -d ${folders[0]} ]] || return 1
  echo "${folders[0]%/}"
}

field() { sed -n "s/.*\"$1\":\([^,}]*\).*/\1/p" <<<"$2" | tr -d '"'; }
# A figure in whole milliseconds ("-" when the report has none).
ms() {
  local value
  value=$(field "$1" "$2")
  if [[ $value =~ ^[0-9.]+$ ]]; then printf '%.0f' "$value"; else printf -- '-'; fi
}

# Each program's figures, space-separated, by its place in PROGRAM.
paints=()
usables=()
printf '| run | program | first paint | usable | outcome | setup | splash | page asked | main module | engine | keychain | report | load |\n'
printf '|---:|---:|---:|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|\n'
for ((turn = 0; turn < runs * ${#programs[@]}; turn++)); do
  run=$((turn / ${#programs[@]} + 1))
  which=$((turn % ${#programs[@]}))
  program=${programs[which]}
  home=$(fresh_home)
  if [[ -n $book ]]; then
    start_once "$home" >/dev/null
    folder=$(business_folder "$home") || { echo "desktop_startup: the first start made no book" >&2; exit 1; }
    rm -f "$folder"/books.sqlite3*
    cp "$book" "$folder/books.sqlite3"
  fi
  load=$(cut -d' ' -f1 /proc/loadavg)
  report=$(start_once "$home")
  native=$(sed -n 's/.*"native":{\([^}]*\)}.*/\1/p' <<<"$report")
  asked=-
  paint=$(field processToFirstPaintMs "$report")
  own=$(field navigationToFirstPaintMs "$report")
  if [[ $paint =~ ^[0-9.]+$ && $own =~ ^[0-9.]+$ ]]; then
    asked=$(awk -v p="$paint" -v o="$own" 'BEGIN { printf "%.0f", p - o }')
  fi
  printf '| %d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$run" "$((which + 1))" \
    "$(ms processToFirstPaintMs "$report")" "$(ms processToUsableMs "$report")" \
    "$(field outcome "$report")" "$(ms setupMs "$native")" "$(ms nativeSplashPresentedMs "$native")" \
    "$asked" \
    "$(ms mainModuleMs "$report")" "$(ms engineMs "$report")" "$(ms keychainMs "$report")" \
    "$(ms processToReportMs "$report")" "$load"
  paints[which]+="$(ms processToFirstPaintMs "$report") "
  usables[which]+="$(ms processToUsableMs "$report") "
  if [[ ${KEEP:-} == 1 ]]; then echo "desktop_startup: run $run kept in $home" >&2; else rm -rf "$home"; fi
done

# The median, the worst and the runs within the goal of one figure; a run without
# the figure ("-": not usable) counts as slower than any and misses the goal.
summary() {
  local name=$1 goal=$2
  shift 2
  printf '%s\n' "$@" | sed 's/^-$/999999999/' | sort -n | awk -v name="$name" -v goal="$goal" '
    function shown(v) { return v >= 999999999 ? "-" : v }
    { value[NR] = $1; if ($1 + 0 <= goal) within++ }
    END {
      middle = int((NR + 1) / 2)
      median = NR % 2 ? shown(value[middle]) : shown((value[middle] + value[middle + 1]) / 2)
      printf "%s: median %s ms, worst %s ms, within %d ms in %d of %d runs\n", \
        name, median, shown(value[NR]), goal, within, NR
    }'
}
echo
echo "cores ${cores:-as given}, ${busy} busy loops beside"
for which in "${!programs[@]}"; do
  echo "program $((which + 1)): ${programs[which]}"
  # shellcheck disable=SC2086 # the figures are words
  summary "  first paint" 300 ${paints[which]}
  # shellcheck disable=SC2086
  summary "  usable" 1000 ${usables[which]}
done
