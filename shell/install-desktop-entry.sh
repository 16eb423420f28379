#!/usr/bin/env bash
# install-desktop-entry.sh PROGRAM APPLICATION_ID
# Installs the desktop entry (named after the application identifier, with the
# MIME types the tools open) and the icon for the current user, so that the
# desktop's "Open with Orvane" launches PROGRAM with the chosen files.
set -euo pipefail
program=$1
id=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
install -d "$data/applications" "$data/icons/hicolor/scalable/apps"
install -m 0644 "$here/../site/icons/orvane.svg" "$data/icons/hicolor/scalable/apps/orvane.svg"
entry="$data/applications/$id.desktop"
# The program path is quoted as the desktop-entry format asks.
quoted=$(printf '%s' "$program" | sed -e 's/[\\"`$]/\\\\&/g')
sed -e "s|@PROGRAM@|\"${quoted//|/\\|}\"|" "$here/orvane-desktop.desktop.in" >"$entry.tmp"
mv "$entry.tmp" "$entry"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
if command -v update-desktop-database >/dev/null; then update-desktop-database -q "$data/applications" || true; fi
echo "$entry"
