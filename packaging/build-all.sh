#!/usr/bin/env bash
# Every package of one built profile into BUILD/packages: the desktop program's .deb and .rpm and the
# reference server's archive, all of the version in config/settings.json.
#   packaging/build-all.sh BUILD   (build/release after make build-release)
set -euo pipefail
build="$(realpath "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
version="$(node -p "require('$here/../config/settings.json').version")"
out="$build/packages"
rm -rf "$out"
"$here/deb.sh" "$build/cmake/host/velmora-desktop" "$version" "$out"
"$here/rpm.sh" "$build/cmake/host/velmora-desktop" "$version" "$out"
"$here/server/archive.sh" "$build/cmake/server/velmora-server" "$version" "$out"
