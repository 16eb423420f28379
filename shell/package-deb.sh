#!/usr/bin/env bash
# package-deb.sh: the desktop edition's Debian packages (orvane and its debug
# symbols, orvane-desktop-dbgsym) from the native build in build/, made by
# debian/rules in build/dist/; then lintian, which must report no error and no
# warning; then build/dist/editions.json, which the site build reads for the
# download page. Prints the package's path. Run from the repository's root
# after ./orvane build (./orvane package does both).
set -euo pipefail
out=build/dist  # debian/rules' dh_builddeb --destdir

# The changelog's version is the programs' own.
version=$(dpkg-parsechangelog -S Version)
program_version=$(build/bin/orvane-desktop --version | cut -d' ' -f2)
if [[ $version != "$program_version" ]]; then
  echo "package-deb.sh: debian/changelog is at $version but the programs are $program_version (the root CMakeLists.txt)" >&2
  exit 1
fi

# The software-centre metadata's release is the changelog's entry.
release_date=$(date -u -d "$(dpkg-parsechangelog -S Date)" +%F)
if ! grep -q "<release version=\"$version\" date=\"$release_date\"/>" build/shell/*.metainfo.xml; then
  echo "package-deb.sh: the metainfo's release is not $version of $release_date (ORVANE_RELEASE_DATE in shell/CMakeLists.txt)" >&2
  exit 1
fi

mkdir -p "$out"
rm -f "$out"/orvane-desktop_*.deb "$out"/orvane-desktop-dbgsym_*.deb
# What dpkg-buildpackage would set: no root needed (Rules-Requires-Root: no),
# and file times from the changelog so that two builds give the same package.
export DEB_RULES_REQUIRES_ROOT=no
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -S Timestamp)
export SOURCE_DATE_EPOCH
debian/rules binary >build/package.log 2>&1 || { cat build/package.log >&2; exit 1; }
debian/rules clean >>build/package.log 2>&1

arch=$(dpkg --print-architecture)
package="orvane-desktop_${version}_${arch}.deb"
# --fail-on error,warning: an error or a warning fails the package; the info
# tags it still shows are listed, with their reasons, in shell/README.md.
lintian --fail-on error,warning --tag-display-limit 0 "$out/$package" "$out/orvane-desktop-dbgsym_${version}_${arch}.deb" >&2

bytes=$(stat -c %s "$out/$package")
printf '[{"platform": "linux-x86_64-deb", "file": "%s", "bytes": %s}]\n' "$package" "$bytes" >"$out/editions.json"
echo "$out/$package"
