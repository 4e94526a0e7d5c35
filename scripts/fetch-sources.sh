#!/usr/bin/env bash
# Fetches, once, the Debian source trees the WebAssembly build compiles into the
# engine: SQLite and RE2 at exactly the versions the native engine links, so a
# book behaves alike in both builds. The sources come through apt with a private
# source list and state folder (the machine's apt configuration stays as it is);
# apt checks every file against the signed archive index and dpkg-source checks
# the tarballs against the .dsc and applies Debian's patches. SQLite's tree has
# no amalgamation: it is made here with its own configure and make (needs tcl).
#
#   scripts/fetch-sources.sh          prints the folder holding the trees
#
# The trees land in $TAVORO_SOURCES_CACHE (default ~/.cache/tavoro/sources):
#   sqlite3-<version>/sqlite3.c, sqlite3.h
#   re2-<version>/  (the source tree as Debian ships it)
set -euo pipefail
cd "$(dirname "$0")/.."

cache=${TAVORO_SOURCES_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tavoro/sources}
sqlite_version=3.40.1-2+deb12u2
re2_version=20220601+dfsg-1
mkdir -p "$cache"

apt_dir="$cache/.apt"
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
  # The cache belongs to whoever runs the build: apt downloads as that user.
  -o "APT::Sandbox::User=$(id -un)"
)

apt_ready=0
prepare_apt() {
  ((apt_ready)) && return
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=$keyring] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$keyring] http://deb.debian.org/debian-security bookworm-security main
EOF
  apt-get "${apt_options[@]}" update -qq >/dev/null
  apt_ready=1
}

# fetch_source PACKAGE VERSION: the unpacked, patched tree in $cache/PACKAGE-VERSION.
fetch_source() {
  local package=$1 version=$2 tree="$cache/$1-$2"
  [[ -d $tree ]] && return
  prepare_apt
  local work
  work=$(mktemp -d "$cache/.fetch-XXXXXX")
  (cd "$work" && apt-get "${apt_options[@]}" source --download-only -qq "$package=$version" >/dev/null)
  # dpkg-source checks the tarballs against the .dsc; the maintainer's own
  # signature it cannot check without their key, which apt's check of the signed
  # index already covers, so that warning stays in the log unless it fails.
  if ! dpkg-source -x "$work/${package}_${version#*:}.dsc" "$work/tree" >"$work/log" 2>&1; then
    cat "$work/log" >&2
    exit 1
  fi
  mv "$work/tree" "$tree"
  rm -rf "$work"
}

fetch_source sqlite3 "$sqlite_version"
sqlite_tree="$cache/sqlite3-$sqlite_version"
if [[ ! -f $sqlite_tree/sqlite3.c ]]; then
  # The amalgamation is a generated file; its own build makes it from the tree.
  (cd "$sqlite_tree" && ./configure --quiet >/dev/null && make -s sqlite3.c >/dev/null)
fi

fetch_source re2 "$re2_version"

echo "$cache"
