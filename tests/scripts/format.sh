#!/usr/bin/env bash
# Layout check: every native source and header must already be laid out the
# way .clang-format says, by the clang-format that scripts/setup.sh installs.
# To fix: clang-format-14 -i <the files it names>.
set -euo pipefail
cd "$(dirname "$0")/../.."
mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' 'tools/*.cpp')
clang-format-14 --dry-run --Werror "${files[@]}"
echo "format: every native file is laid out as .clang-format says"
