#!/usr/bin/env bash
# Builds what running needs (the engine for WebAssembly, the web interface the
# program embeds, the desktop program and tavoro-call; no tests, no benchmarks)
# and runs the program.
#   scripts/run.sh                      the desktop program (needs a graphical session)
#   scripts/run.sh METHOD '[ARGS...]'   one engine call through tavoro-call on the
#                                       book in the data folder
# Without a display the command-line form runs, listing the book's modules.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh wasm tavoro_wasm_bg tavoro_db_helpers_bg tavoro_importers_bg tavoro_sealing_bg \
  tavoro_db_wasm_bg >/dev/null
(cd apps/web && npm run --silent build >/dev/null)
scripts/build.sh run >/dev/null

if (($# == 0)) && [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
  exec build/run/apps/desktop/tavoro
fi

book_dir="${XDG_DATA_HOME:-$HOME/.local/share}/tavoro/tavoro-call"
mkdir -p "$book_dir"
if (($# == 0)); then set -- listModules; fi
exec build/run/tools/tavoro-call/tavoro-call --book "$book_dir/books.sqlite3" "$@"
