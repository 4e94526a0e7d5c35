#!/usr/bin/env bash
# Puts every Debian package the build and the tests need in place, then the web
# interface's npm packages. Quiet and quick when everything is there; `apt-get
# update` runs only when a package is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ ccache lld pkg-config
  # engine libraries
  nlohmann-json3-dev libhowardhinnant-date-dev tzdata libre2-dev libssl-dev
  libargon2-dev libsodium-dev
  # desktop shell: window and web view, credential store, HTTPS, codecs
  libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev libcurl4-openssl-dev
  libcpp-httplib-dev libbrotli-dev openssl xdg-utils
  # desktop tests: a display, WebDriver, a real Secret Service on a private bus
  xvfb webkit2gtk-driver gnome-keyring dbus
  # tests, benchmarks, formatting
  libgtest-dev libgmock-dev libbenchmark-dev clang-format
  # the engine core as WebAssembly (wasm32-wasi) and a runtime to try it
  clang-19 lld-19 libc++-19-dev-wasm32 libc++abi-19-dev-wasm32
  libclang-rt-19-dev-wasm32 wasi-libc nodejs
  # the Debian sources of SQLite (both engines) and RE2 (the WebAssembly one)
  # the build compiles, and SQLite's own amalgamation step
  dpkg-dev tcl
  # RE2's Unicode and Perl class tables, made as Debian's build of it makes them,
  # and the Unicode tables of copy term matching (engine/ext/copy)
  perl python3 python3-six unicode-data
  # the fuzzer (libFuzzer and clang 19's native sanitizer runtimes)
  libclang-rt-19-dev
  # the web interface's browser tests, and readers of the files it exports
  # (the QR codes printed on them too), and a real spreadsheet program that writes
  # the workbooks the item import reads
  chromium poppler-utils unzip zbar-tools libreoffice-calc-nogui
)

# Node's package manager comes with some Node installations and not with Debian's.
if ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

web_packages() {
  # The interface's packages, exactly as the lock file pins them; skipped while
  # the installed set was made from the same lock file.
  local web=apps/web stamp=apps/web/node_modules/.tavoro-lock-sha256
  local want
  want=$(sha256sum "$web/package-lock.json" | cut -d' ' -f1)
  if [[ -f $stamp && $(cat "$stamp") == "$want" ]]; then return; fi
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
  echo "$want" >"$stamp"
}

if ((${#missing[@]} == 0)); then
  web_packages
  scripts/fetch-sources.sh >/dev/null
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
web_packages
scripts/fetch-sources.sh >/dev/null
