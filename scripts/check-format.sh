#!/usr/bin/env bash
# Checks, changing nothing, that the tracked C++ sources are formatted as the
# repository's .clang-format says, and names every file that is not (the fix is
# `clang-format -i FILE`). Generated and third-party files are left out.
#   scripts/check-format.sh            every C++ file of the tree
#   scripts/check-format.sh -v         with clang-format's own diagnostics
#   scripts/check-format.sh FILE...    only these files
set -euo pipefail
cd "$(dirname "$0")/.."

verbose=0
if [[ ${1:-} == -v ]]; then
  verbose=1
  shift
fi

folders=(engine apps/desktop tools tests bench)
# Not ours to format: generated sources and vendored code.
skip='(^|/)(third_party|vendor|generated)/|\.generated\.'

if (($# > 0)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- "${folders[@]}" |
    grep -E '\.(cpp|hpp|h|inc|cc)$' | grep -Ev "$skip" || true)
fi
if ((${#files[@]} == 0)); then exit 0; fi
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

# clang-format reports each unformatted place as "FILE:LINE:COL: error: ...".
diagnostics=$(printf '%s\0' "${files[@]}" |
  xargs -0 -n 50 -P "${JOBS:-4}" clang-format --dry-run -Werror 2>&1 >/dev/null || true)
mapfile -t flagged < <(grep -oE '^[^:[:space:]]+:[0-9]+:[0-9]+: error' <<<"$diagnostics" |
  cut -d: -f1 | sort -u)
# Anything else it says (a file it cannot read, a broken .clang-format) fails too.
if ((${#flagged[@]} == 0)); then
  if [[ -n $diagnostics ]] && grep -qvE '^[^:[:space:]]+:[0-9]+:[0-9]+: |^ |^$' <<<"$diagnostics"; then
    printf '%s\n' "$diagnostics" >&2
    exit 2
  fi
  exit 0
fi

if ((verbose)); then printf '%s\n' "$diagnostics" >&2; fi
printf '%s: not formatted\n' "${flagged[@]}" >&2
echo "${#flagged[@]} of ${#files[@]} C++ files need clang-format -i" \
  "($(clang-format --version | grep -oE 'version [0-9.]+'))" >&2
exit 1
