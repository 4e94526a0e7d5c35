#!/usr/bin/env bash
# Compiles every target's sources as one translation unit (syntax only) into
# build/unity-check. A unity batch joins a few files of a target; which ones
# changes as files come and go, so this shows every clash of file-local names a
# future batch could meet.
#   scripts/unity-check.sh [TARGET_REGEX]   only the targets whose names match
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
dir=build/unity-check
only=${1:-.}

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-fsyntax-only \
      -DTAVORO_BUILD_BENCH=ON -DTAVORO_UNITY_BATCH_BYTES=0 -DTAVORO_UNITY_TEST_BATCH_BYTES=0 -DTAVORO_PCH=OFF >/dev/null

# The unity sources' compile commands, run directly: through ninja they would wait
# for generated sources whose generators cannot link without object files.
node -e '
  const only = new RegExp(process.argv[2]);
  for (const e of require(process.argv[1])) {
    const m = e.file.match(/\/unity\/([^/]+)\/batch_\d+\.cpp$/);
    if (m && only.test(m[1])) console.log(JSON.stringify([m[1], e.directory, e.command]));
  }' "$PWD/$dir/compile_commands.json" "$only" >"$dir/unity-commands"

check() {
  local target directory command
  target=$(node -e 'console.log(JSON.parse(process.argv[1])[0])' "$1")
  directory=$(node -e 'console.log(JSON.parse(process.argv[1])[1])' "$1")
  command=$(node -e 'console.log(JSON.parse(process.argv[1])[2])' "$1")
  if ! output=$(cd "$directory" && sh -c "$command" 2>&1); then
    printf '== %s\n%s\n' "$target" "$output"
    return 1
  fi
}
export -f check
echo "$(wc -l <"$dir/unity-commands") targets"
tr '\n' '\0' <"$dir/unity-commands" | xargs -0 -P "$jobs" -I{} bash -c 'check "$1"' _ {}
