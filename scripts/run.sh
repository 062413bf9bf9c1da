#!/usr/bin/env bash
# Builds what changed and starts the desktop program; under Xvfb when there is
# no display.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/selvane-ledger
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" ./build/selvane-ledger
