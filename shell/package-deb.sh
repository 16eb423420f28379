#!/usr/bin/env bash
# package-deb.sh PROGRAM APPLICATION_ID VERSION OUT_DIR
# Builds the Debian package of the desktop edition (the program, its desktop
# entry with the MIME types it opens, the icon) into OUT_DIR and records it in
# OUT_DIR/editions.json, which the site build reads for the download page.
set -euo pipefail
program=$1 id=$2 version=$3 out=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

install -D -m 0755 "$program" "$stage/usr/bin/orvane-desktop"
install -D -m 0644 "$here/../site/icons/orvane.svg" "$stage/usr/share/icons/hicolor/scalable/apps/orvane.svg"
install -d "$stage/usr/share/applications"
sed -e 's|@PROGRAM@|/usr/bin/orvane-desktop|' "$here/orvane-desktop.desktop.in" >"$stage/usr/share/applications/$id.desktop"
install -d "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: orvane
Version: $version
Architecture: amd64
Maintainer: Orvane <contact@orvane.example>
Depends: libwebkitgtk-6.0-4, libgtk-4-1, libbrotli1
Section: utils
Priority: optional
Installed-Size: $(du -sk "$stage/usr" | cut -f1)
Description: Offline toolbox: 151 tools that work on your device
 PDF, images, office files, invoices, finance, statistics, building, 3D
 printing, sewing patterns, music, text and developer tools, in six
 languages. Files never leave the machine.
CONTROL

mkdir -p "$out"
package="orvane_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out/$package" >/dev/null
bytes=$(stat -c %s "$out/$package")
printf '[{"platform": "linux-x86_64-deb", "file": "%s", "bytes": %s}]\n' "$package" "$bytes" >"$out/editions.json"
echo "$out/$package"
