#!/usr/bin/env bash
# Lays out the installed tree of the desktop program under DESTDIR (usr/...), shared by the .deb
# and the .rpm: the stripped program, the menu entry, the icons in the hicolor sizes, the AppStream
# metainfo, the MIME types of the files it opens, the manual page and the copyright.
#   packaging/stage.sh BINARY VERSION DESTDIR
set -euo pipefail
binary="$1" version="$2" dest="$3"
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(dirname "$here")"
id=ru.velmora.desktop

# The release date of the metainfo: the last commit's day, so a build of one commit is the same.
date="$(git -C "$repo" log -1 --format=%cs 2>/dev/null || date -u +%F)"

install -D -m 0755 "$binary" "$dest/usr/bin/velmora-desktop"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$dest/usr/bin/velmora-desktop"
install -D -m 0644 "$here/$id.desktop" "$dest/usr/share/applications/$id.desktop"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$date/" "$here/$id.metainfo.xml" > "$here/.metainfo.$$"
install -D -m 0644 "$here/.metainfo.$$" "$dest/usr/share/metainfo/$id.metainfo.xml"
rm -f "$here/.metainfo.$$"
install -D -m 0644 "$here/$id.mime.xml" "$dest/usr/share/mime/packages/$id.xml"

icon() { install -D -m 0644 "$1" "$dest/usr/share/icons/hicolor/$2/apps/$id.png"; }
for size in 16x16 24x24 48x48 64x64; do icon "$here/icons/$size.png" "$size"; done
icon "$repo/assets/icons/32x32.png" 32x32
icon "$repo/assets/icons/128x128.png" 128x128
icon "$repo/assets/icons/128x128@2x.png" 256x256

install -d "$dest/usr/share/man/man1" "$dest/usr/share/doc/velmora-desktop"
sed -e "s/@VERSION@/$version/" "$here/velmora-desktop.1" | gzip -9n > "$dest/usr/share/man/man1/velmora-desktop.1.gz"
chmod 0644 "$dest/usr/share/man/man1/velmora-desktop.1.gz"
install -m 0644 "$here/copyright" "$dest/usr/share/doc/velmora-desktop/copyright"
