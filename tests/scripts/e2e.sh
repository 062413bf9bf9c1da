#!/usr/bin/env bash
# Browser tests: serves the built UI and the commands with selvane-bridge on a
# fresh data root and a free loopback port, runs the Playwright suite against
# it, and stops the bridge on exit whatever happens. The bridge and every page
# run on one pinned moment of Korean local time, never on the real day.
set -euo pipefail
export SELVANE_NOW="${SELVANE_NOW:-2026-12-31 10:00:00}"
export TZ=Asia/Seoul
cd "$(dirname "$0")/../.."
repo=$PWD
bridge="$repo/build/selvane-bridge"
[ -x "$bridge" ] || { echo "e2e: $bridge is missing (build first)" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/selvane-e2e.XXXXXX")
log="$root.log"
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$root" "$log"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

port=$(node -e 'const s=require("net").createServer();s.listen(0,"127.0.0.1",()=>{console.log(s.address().port);s.close()})')
"$bridge" --root "$root" --http "127.0.0.1:$port" >"$log" 2>&1 &
pid=$!

for _ in $(seq 1 100); do
  grep -q "listening on" "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || { cat "$log" >&2; echo "e2e: the bridge did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q "listening on" "$log" || { cat "$log" >&2; echo "e2e: the bridge did not start in time" >&2; exit 1; }

cd "$repo/frontend"
SELVANE_URL="http://127.0.0.1:$port" npm run --silent e2e -- "$@"
