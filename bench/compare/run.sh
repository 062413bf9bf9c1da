#!/usr/bin/env bash
# Side-by-side benchmark: the program against hledger and ledger on the same
# ten-year book (100,000 offerings, 20,000 expenses, ~300 accounts, 2,000
# members). Loads the book once (a few minutes), then times one year's
# per-account totals and reports the ratios and the peak memory.
#   bench/compare/run.sh                    full book
#   BENCH_SCALE=0.1 bench/compare/run.sh    a tenth of it, for a quick try
#   BENCH_DIR=/some/dir                     where the data root and journal go
#                                           (default: a temporary folder, removed after)
set -euo pipefail
cd "$(dirname "$0")/../.."
bridge=${SELVANE_BRIDGE:-build/selvane-bridge}
scale=${BENCH_SCALE:-1}
year=${BENCH_YEAR:-2020}

if [ ! -x "$bridge" ]; then
  cmake -S . -B build -DSELVANE_DESKTOP=OFF >/dev/null
  cmake --build build -j"$(nproc)" --target selvane-bridge >/dev/null
fi
missing=()
command -v hledger >/dev/null || missing+=(hledger)
command -v ledger >/dev/null || missing+=(ledger)
[ -x /usr/bin/time ] || missing+=(time)
if [ ${#missing[@]} -gt 0 ]; then
  echo "bench: installing ${missing[*]}"
  sudo_=""; [ "$(id -u)" -ne 0 ] && sudo_=sudo
  $sudo_ apt-get update -qq && $sudo_ apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if [ -n "${BENCH_DIR:-}" ]; then dir=$BENCH_DIR; mkdir -p "$dir"; keep=1
else dir=$(mktemp -d "${TMPDIR:-/tmp}/selvane-bench-XXXXXX"); keep=0; fi
cleanup() { [ "$keep" = 1 ] || rm -rf "$dir"; }
trap cleanup EXIT
trap 'exit 130' INT TERM
root=$dir/root
journal=$dir/book.journal
rm -rf "$root" && mkdir -p "$root"

echo "bench: writing the book (scale $scale) into $root and $journal"
python3 bench/compare/book.py --bridge "$bridge" --root "$root" --journal "$journal" --scale "$scale"
echo "bench: $(du -h "$root/enhanced_parish_ledger.db" | cut -f1) database, $(du -h "$journal" | cut -f1) journal"
python3 bench/compare/measure.py --bridge "$bridge" --root "$root" --journal "$journal" --year "$year"
