#!/usr/bin/env bash
# Usage: syntax-only.sh <command that compiles one unit...>
#
# Runs the compile with -fsyntax-only: the unit is parsed and checked, its
# templates instantiated and every front-end warning reported (an error with
# -Werror), but no code is made. An empty file is left at its -o so the build
# takes the unit as made until its sources change (the -MF list is still written).
set -euo pipefail
output=
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  if [[ ${args[i]} == -o ]]; then output=${args[i + 1]}; fi
done
if [[ -z $output ]]; then
  echo "syntax-only.sh: the command names no -o" >&2
  exit 2
fi
rm -f "$output"
"$@" -fsyntax-only
: >"$output"
