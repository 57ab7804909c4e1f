#!/usr/bin/env bash
# Builds velmora-desktop_<version>_<arch>.deb from a built program into OUTDIR and prints its path.
# Its dependencies are those of the shared libraries the program links (dpkg-shlibdeps), plus what
# it needs at run time and does not link: the Mesa drivers (without them the web process aborts at
# start) and the fonts that cover every glyph of the interface.
#   packaging/deb.sh BINARY VERSION OUTDIR [ARCH]
set -euo pipefail
binary="$1" version="$2" out="$3" arch="${4:-$(dpkg --print-architecture)}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

root="$work/root"
"$here/stage.sh" "$binary" "$version" "$root"

# dpkg-shlibdeps reads the package names from a source tree's debian/control.
mkdir -p "$work/src/debian"
printf 'Source: velmora-desktop\n\nPackage: velmora-desktop\nArchitecture: any\n' > "$work/src/debian/control"
shlibs="$(cd "$work/src" && dpkg-shlibdeps -O -e "$root/usr/bin/velmora-desktop" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
[ -n "$shlibs" ] || { echo "deb.sh: no library dependencies found for $binary" >&2; exit 1; }

{
  printf 'velmora-desktop (%s) unstable; urgency=medium\n\n' "$version"
  printf '  * Release %s.\n\n' "$version"
  printf ' -- Velmora <support@velmora.ru>  %s\n' "$(date -u -R -d "@$(git -C "$here" log -1 --format=%ct 2>/dev/null || date +%s)")"
} | gzip -9n > "$root/usr/share/doc/velmora-desktop/changelog.gz"
chmod 0644 "$root/usr/share/doc/velmora-desktop/changelog.gz"

mkdir -p "$root/DEBIAN"
size="$(du -k -s --exclude=DEBIAN "$root" | cut -f1)"
cat > "$root/DEBIAN/control" <<CONTROL
Package: velmora-desktop
Version: $version
Architecture: $arch
Maintainer: Velmora <support@velmora.ru>
Installed-Size: $size
Depends: $shlibs, libgl1-mesa-dri, fonts-dejavu-core, fonts-noto-color-emoji, fonts-droid-fallback
Section: misc
Priority: optional
Homepage: https://velmora.ru
Description: navigation workbench for off-road trophy raids
 A crew's navigator prepares and reviews geodata on a map: waypoints in sets,
 recorded tracks, checkpoint routes with capture radii, online and offline
 maps, GPX and OziExplorer files and a race report that matches a track
 against a checkpoint route leg by leg.
CONTROL
(cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb="$out/velmora-desktop_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
