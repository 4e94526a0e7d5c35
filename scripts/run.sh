#!/usr/bin/env bash
# Builds everything and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh dev
echo "Tavoro is built (build/dev). There is nothing to run yet: the engine's"
echo "command-line tool and the desktop program come with the next steps."
