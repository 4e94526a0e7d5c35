#!/usr/bin/env bash
# Usage: pch-checksum.sh <source folder> <command that compiles a precompiled header...>
#
# Runs the command, then writes beside the header it made (its -o) the checksum
# ccache hashes in the header's place (pch_external_checksum): the command line
# and every file the header read (its -MF list), by content, with the source
# folder taken out, and the programs it names by size and time. A precompiled
# header records the folders it was built in, so two checkouts of the same
# sources never make the same bytes, and every unit compiled over it would miss
# the cache of the other; clang's also names its input files by absolute path and
# refuses to load once they are gone, so the header itself is never shared. What
# it holds is the same whenever this checksum is.
set -euo pipefail
root=$1
shift
output=
depfile=
args=("$@")
for ((i = 0; i + 1 < ${#args[@]}; i++)); do
  case ${args[i]} in
    -o) output=${args[i + 1]} ;;
    -MF) depfile=${args[i + 1]} ;;
  esac
done
if [[ -z $output || -z $depfile ]]; then
  echo "pch-checksum.sh: the command names no -o or no -MF" >&2
  exit 2
fi

# A checksum left from an earlier header must never describe a new one.
rm -f "$output.sum"
"$@"

{
  for arg in "${args[@]}"; do
    printf '%s\n' "${arg//"$root"/@}"
    if [[ $arg == /* && -f $arg && -x $arg ]]; then stat -L -c '%s %Y' "$arg"; fi
  done
  # The depfile is make's "target: file file \" lines.
  sed -e '1s/^[^:]*://' -e 's/\\$//' "$depfile" | tr -s ' \t' '\n\n' | sed '/^$/d' | sort -u |
    while read -r input; do
      sum=$(sha256sum <"$input")
      printf '%s %s\n' "${sum%% *}" "${input//"$root"/@}"
    done
} | sha256sum | cut -d' ' -f1 >"$output.sum.tmp"
mv "$output.sum.tmp" "$output.sum"
