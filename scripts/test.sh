#!/usr/bin/env bash
# Builds what changed and runs every test: native tests, UI unit tests,
# browser tests and the desktop window's smoke test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

echo "== native tests"
(cd build && ctest --output-on-failure -j"$(nproc)")

echo "== UI lint"
(cd frontend && npm run --silent lint)

echo "== UI unit tests"
(cd frontend && npx vitest run)

for t in tests/scripts/*.sh; do
  [ -e "$t" ] || continue
  echo "== $(basename "$t" .sh)"
  bash "$t"
done
echo "== all tests passed"
