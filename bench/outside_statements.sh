#!/usr/bin/env bash
# Reads thousands of statements and cash books of the outside generator (a folder
# holding gen_statements.py and convert.sh, written from what such files hold and not
# from the readers), natively and in the browser's build of the readers: for each
# seed it writes STATEMENTS statements and BOOKS cash books as CSV with their true
# lines, has LibreOffice save every second one as .xlsx and every fifth as .xls
# (where soffice is installed), then reads every file as the import pages do with
# engine/importers/outside_statements_test.cpp and
# apps/web/src/bank/import/outside-statements.module.test.ts. Each prints its counts
# right / asked / wrong and names every file read wrong; the script ends with status
# 1 when one was. CI reads the kept files of tests/fixtures/outside-statements.
#   OUTSIDE_GENERATOR=/path/to/generator bench/outside_statements.sh [SEED...]
# Defaults: seeds 1 to 4, STATEMENTS=700, BOOKS=200, the test binary of a ci build
# (build/ci) and the WebAssembly modules of build/wasm (JOBS=3 scripts/build.sh wasm).
set -euo pipefail
cd "$(dirname "$0")/.."
generator=${OUTSIDE_GENERATOR:?"name the outside generator's folder in OUTSIDE_GENERATOR"}
statements=${STATEMENTS:-700}
books=${BOOKS:-200}
binary=${TEST_BINARY:-build/ci/engine/importers/tavoro_importers_tests}
seeds=("$@")
((${#seeds[@]})) || seeds=(1 2 3 4)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
folders=()
for seed in "${seeds[@]}"; do
  python3 "$generator/gen_statements.py" "$out/s$seed" "$seed" "$statements" "$books" >/dev/null
  if command -v soffice >/dev/null; then
    bash "$generator/convert.sh" "$out/s$seed" xlsx 2 >/dev/null
    bash "$generator/convert.sh" "$out/s$seed" xls 5 >/dev/null
  fi
  folders+=("$out/s$seed")
done
dirs=$(
  IFS=:
  echo "${folders[*]}"
)
failed=0
echo "native:"
TAVORO_OUTSIDE_DIR=$dirs TAVORO_OUTSIDE_SHAPES=1 "$binary" --gtest_filter='OutsideStatements.*' |
  grep -E "^(bank|card|book) |outside files|: read |unreadable" || failed=1
echo "browser build:"
(cd apps/web && TAVORO_OUTSIDE_DIR=$dirs npx vitest run src/bank/import/outside-statements.module.test.ts) |
  grep -E "outside files|/s[0-9]+/" || failed=1
exit "$failed"
