#!/usr/bin/env bash
# Printing from the real desktop window under Xvfb: the journal, the offerings
# list and a donation receipt, printed through the GTK print dialog to PDF.
#   tests/scripts/window_print.sh           run
#   tests/scripts/window_print.sh --keep    keep the PDFs (the folder is printed)
set -euo pipefail
cd "$(dirname "$0")/../.."
for exe in build/selvane-ledger build/selvane-bridge; do
  [ -x "$exe" ] || { echo "window_print: $exe not built (cmake --build build)"; exit 1; }
done
for tool in Xvfb xdotool pdfinfo pdftotext; do
  command -v "$tool" >/dev/null || { echo "window_print: $tool is not installed" >&2; exit 1; }
done
exec python3 tests/scripts/window_print.py --ledger build/selvane-ledger --bridge build/selvane-bridge "$@"
