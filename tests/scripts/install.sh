#!/usr/bin/env bash
# Checks the run command's install step (scripts/install.sh) without starting
# a window: the program goes into its own data folder under XDG_DATA_HOME, a
# newer build replaces the copy, an older or equal one does not, the books in
# the folder survive every refresh and the build tree being deleted, and a
# missing build is refused.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
install=$here/scripts/install.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

fail() { echo "install: FAIL: $*" >&2; exit 1; }

# A stand-in for the built program: any executable file is copied the same way.
build=$tmp/build
mkdir -p "$build"
printf '#!/bin/sh\necho one\n' >"$build/selvane-ledger"
chmod 755 "$build/selvane-ledger"

run_install() { env -u SELVANE_HOME HOME="$tmp/home" XDG_DATA_HOME="$tmp/data" bash "$install" "$build/selvane-ledger"; }

folder=$tmp/data/selvane-ledger
# ---- a first install: a copy of its own in the data folder ------------------------
got=$(run_install) || fail "the first install failed"
[[ $got == "$folder/selvane-ledger" ]] || fail "installed at '$got', expected $folder/selvane-ledger"
cmp -s "$build/selvane-ledger" "$got" || fail "the installed copy differs from the build"
[[ -x $got ]] || fail "the installed copy is not executable"

# The program writes its books beside itself.
echo books >"$folder/enhanced_parish_ledger.db"
mkdir -p "$folder/backups" && echo kept >"$folder/backups/b.db"

# ---- a build that is not newer leaves the copy alone --------------------------------
echo "changed by hand" >>"$got"
touch -d '2000-01-01' "$build/selvane-ledger"
run_install >/dev/null || fail "the second install failed"
grep -q 'changed by hand' "$got" || fail "an older build replaced the installed copy"

# ---- a newer build replaces it ------------------------------------------------------
printf '#!/bin/sh\necho two\n' >"$build/selvane-ledger"
touch -d '+1 hour' "$build/selvane-ledger"
run_install >/dev/null || fail "the refresh failed"
cmp -s "$build/selvane-ledger" "$got" || fail "a newer build did not replace the installed copy"
[[ $("$got") == two ]] || fail "the refreshed copy does not run"
[[ $(cat "$folder/enhanced_parish_ledger.db") == books ]] || fail "the refresh touched the books"
[[ $(cat "$folder/backups/b.db") == kept ]] || fail "the refresh touched the backups"
[[ $(ls -A "$folder") == $'backups\nenhanced_parish_ledger.db\nselvane-ledger' ]] ||
    fail "the folder holds other files: $(ls -A "$folder" | tr '\n' ' ')"

# ---- deleting the build tree keeps the books and the installed program ----------------
rm -rf "$build"
[[ -x $got && $(cat "$folder/enhanced_parish_ledger.db") == books ]] || fail "the books went with the build tree"
if run_install 2>"$tmp/err"; then fail "an install without a build succeeded"; fi
grep -q 'no built program' "$tmp/err" || fail "unexpected message: $(cat "$tmp/err")"

# ---- without XDG_DATA_HOME the folder is under ~/.local/share; SELVANE_HOME wins ------
mkdir -p "$build" && printf '#!/bin/sh\n' >"$build/selvane-ledger" && chmod 755 "$build/selvane-ledger"
got=$(env -u XDG_DATA_HOME -u SELVANE_HOME HOME="$tmp/home" bash "$install" "$build/selvane-ledger")
[[ $got == "$tmp/home/.local/share/selvane-ledger/selvane-ledger" ]] || fail "default folder: $got"
got=$(SELVANE_HOME="$tmp/own" bash "$install" "$build/selvane-ledger")
[[ $got == "$tmp/own/selvane-ledger" ]] || fail "SELVANE_HOME: $got"

# ---- the run command starts the installed copy from its folder ------------------------
grep -q 'scripts/install.sh' "$here/scripts/run.sh" || fail "scripts/run.sh does not install before it starts"
if grep -q 'build/selvane-ledger' "$here/scripts/run.sh"; then fail "scripts/run.sh still starts the program in build/"; fi

echo "install: ok"
