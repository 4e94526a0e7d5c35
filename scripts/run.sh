#!/usr/bin/env bash
# Builds everything and runs the program. Until the desktop program lands, the
# program is the engine's command-line tool on a book in the data folder:
#   scripts/run.sh                      lists the book's modules
#   scripts/run.sh METHOD '[ARGS...]'   calls any engine method by name
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh dev >/dev/null

book_dir="${XDG_DATA_HOME:-$HOME/.local/share}/tavoro/tavoro-call"
mkdir -p "$book_dir"
if (($# == 0)); then set -- listModules; fi
exec build/dev/tools/tavoro-call/tavoro-call --book "$book_dir/books.sqlite3" "$@"
