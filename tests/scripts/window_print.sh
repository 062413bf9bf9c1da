#!/usr/bin/env bash
# Printing from the real desktop window under Xvfb: the journal, the offerings
# list and a donation receipt, printed through the GTK print dialog to PDF.
# The program runs on a private session bus, so that window_print.py finds
# the window's menu, buttons and the print dialog through the accessibility bus.
#   tests/scripts/window_print.sh           run
#   tests/scripts/window_print.sh --keep    keep the PDFs (the folder is printed)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
for exe in build/selvane-ledger build/selvane-bridge; do
  [ -x "$exe" ] || { echo "window_print: $exe not built (cmake --build build)"; exit 1; }
done
for tool in Xvfb xdotool pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "window_print: $tool is not installed" >&2; exit 1; }
done
# stop, start_bus, stop_bus, atspi_python
source tests/scripts/lib/window_session.sh
py=$(atspi_python) || { echo "window_print: no python3 with GObject introspection for Atspi" >&2; exit 1; }
busdir=$(mktemp -d)
trap 'stop_bus; rm -rf "$busdir"' EXIT
trap 'exit 1' INT TERM HUP
start_bus "$busdir" || { echo "window_print: no session bus" >&2; exit 1; }
status=0
DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 600 \
  "$py" tests/scripts/window_print.py --ledger build/selvane-ledger --bridge build/selvane-bridge "$@" || status=$?
exit "$status"
