#!/usr/bin/env bash
# Builds velmora-server-<version>-linux-<arch>.tar.gz from a built server into OUTDIR and prints its
# path: the stripped program, the example systemd unit and configuration, the Debian packages it
# needs, the install notes and the server's README when there is one.
#   packaging/server/archive.sh SERVER_BINARY VERSION OUTDIR
set -euo pipefail
binary="$1" version="$2" out="$3"
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
name="velmora-server-$version"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

dir="$work/$name"
install -D -m 0755 "$binary" "$dir/bin/velmora-server"
strip --strip-unneeded "$dir/bin/velmora-server"
install -m 0644 "$here/velmora-server.service" "$here/config.example.json" "$here/INSTALL.md" "$dir/"
# The Debian packages of the libraries it links, for apt-get on the target machine.
mkdir -p "$work/src/debian"
printf 'Source: velmora-server\n\nPackage: velmora-server\nArchitecture: any\n' > "$work/src/debian/control"
(cd "$work/src" && dpkg-shlibdeps -O -e "$dir/bin/velmora-server" 2>/dev/null) |
  sed -n 's/^shlibs:Depends=//p' | tr ',' '\n' | sed -e 's/^ *//' -e 's/ .*//' | grep . > "$dir/debian-packages.txt"
[ -s "$dir/debian-packages.txt" ] || { echo "archive.sh: no library dependencies found for $binary" >&2; exit 1; }
[ -f "$repo/server/README.md" ] && install -m 0644 "$repo/server/README.md" "$dir/README.md"

mkdir -p "$out"
archive="$out/$name-linux-$(uname -m).tar.gz"
# Same bytes for the same inputs: fixed owner, order and time.
mtime="$(git -C "$repo" log -1 --format=%ct 2>/dev/null || date +%s)"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime="@$mtime" -C "$work" -cf - "$name" | gzip -9n > "$archive"
echo "$archive"
