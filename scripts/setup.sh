#!/usr/bin/env bash
# Installs what building, running or testing needs and is missing: Debian packages
# (through sudo when not root) and the pinned npm packages.
#   scripts/setup.sh run    build and run the application
#   scripts/setup.sh test   also the test and benchmark tools
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-run}"

build_pkgs=(build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libbrotli-dev
  nlohmann-json3-dev libsodium-dev libsecret-1-dev libcurl4-openssl-dev
  libsqlite3-dev libcpp-httplib-dev libssl-dev)
# Without the Mesa drivers the web process aborts at start (no EGL display). The fonts cover every
# glyph the interface shows: DejaVu and the emoji font lack a few (the track tool's "〜"), which
# Droid Sans Fallback has.
run_pkgs=(libgl1-mesa-dri fonts-dejavu-core fonts-noto-color-emoji fonts-droid-fallback)
test_pkgs=(libgtest-dev googletest xvfb xauth webkit2gtk-driver xdotool imagemagick
  dbus dbus-x11 gnome-keyring libsecret-tools chromium minisign openssl gpsbabel gdal-bin sqlite3 wrk)

wanted=("${build_pkgs[@]}" "${run_pkgs[@]}")
[ "$mode" = test ] && wanted+=("${test_pkgs[@]}")
command -v node >/dev/null 2>&1 || wanted+=(nodejs npm)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# npm ci only when the installed tree is older than the lock file.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
