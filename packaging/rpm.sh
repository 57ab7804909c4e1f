#!/usr/bin/env bash
# Builds velmora-desktop-<version>-1.<arch>.rpm of the same laid-out tree as the .deb into OUTDIR
# and prints its path.
#   packaging/rpm.sh BINARY VERSION OUTDIR
set -euo pipefail
binary="$1" version="$2" out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$here/stage.sh" "$binary" "$version" "$work/stage"
mkdir -p "$out"
# No rpm database to check build requirements against on a Debian machine: --nodeps.
rpmbuild -bb --nodeps --quiet \
  --define "_topdir $work/top" --define "_rpmdir $work/rpms" --define "_build_id_links none" \
  --define "stage $work/stage" --define "pkgversion $version" \
  "$here/velmora-desktop.spec" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
rpm="$(find "$work/rpms" -name '*.rpm' | head -n1)"
mv "$rpm" "$out/"
echo "$out/$(basename "$rpm")"
