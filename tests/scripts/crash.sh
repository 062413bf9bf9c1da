#!/usr/bin/env bash
# Crash consistency, short form: 20 SIGKILLs of selvane-bridge while it writes
# the books, each followed by a restart and a check of every acknowledged write.
#   tests/scripts/crash.sh            short form (20 kills)
#   tests/scripts/crash.sh 500        long form: the number of kills
#   CRASH_SEED=N tests/scripts/crash.sh   replay one random sequence
set -euo pipefail
cd "$(dirname "$0")/../.."
bridge=${SELVANE_BRIDGE:-build/selvane-bridge}
[ -x "$bridge" ] || { echo "crash: $bridge not built (cmake --build build)"; exit 1; }
seed_args=()
[ -n "${CRASH_SEED:-}" ] && seed_args=(--seed "$CRASH_SEED")
# The driver kills and reaps every bridge it starts, also when it fails.
exec python3 tests/scripts/crash_driver.py --bridge "$bridge" --kills "${1:-20}" "${seed_args[@]}"
