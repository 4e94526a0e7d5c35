#!/usr/bin/env bash
# Builds everything and runs the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
scripts/build.sh dev
exec build/dev/apps/desktop/tavoro "$@"
