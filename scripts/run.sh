#!/usr/bin/env bash
# Builds what changed, installs the program into its data folder (see
# scripts/install.sh) and starts it there; under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exe=$(bash scripts/install.sh)
cd "$(dirname "$exe")"
echo "run: the books are in $PWD"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./selvane-ledger
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" ./selvane-ledger
