#!/usr/bin/env bash
# Installs the built program into its data folder and prints the installed
# path. The program keeps its books beside its executable, so it runs from a
# folder of its own, never from build/ (a clean rebuild would delete them).
# The copy is refreshed only when the build is newer; the books are never touched.
#
# usage: scripts/install.sh [path/to/selvane-ledger]
# The folder is $SELVANE_HOME, else ${XDG_DATA_HOME:-$HOME/.local/share}/selvane-ledger.
set -euo pipefail
cd "$(dirname "$0")/.."

built=${1:-build/selvane-ledger}
home=${SELVANE_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/selvane-ledger}
installed=$home/selvane-ledger

[[ -x $built ]] || { echo "install: no built program at $built" >&2; exit 1; }
mkdir -p "$home"
if [[ ! -e $installed || $built -nt $installed ]]; then
  # A new file renamed over the old one, so that a running copy keeps its own.
  cp "$built" "$home/.selvane-ledger.new"
  chmod 755 "$home/.selvane-ledger.new"
  mv -f "$home/.selvane-ledger.new" "$installed"
fi
echo "$installed"
