#!/usr/bin/env bash
# Starts the real desktop program on a private X server and checks that
#  - a first start in an empty folder creates enhanced_parish_ledger.db with its schema,
#  - the window shows the page (a screenshot that is not blank),
#  - the window carries the program's title and start size,
#  - the page's confirm and prompt are the program's own dialogs, their
#    answers reach the page, and a press that asked never answers its own
#    question (window_dialogs.py, on a private session bus),
#  - only the program's own page runs in the window and reaches the commands:
#    links, pages, pictures and files dropped on a screen and on a half-filled
#    dialog change nothing, the web view's menu offers only the editing of
#    text, and the page's own download still lands (window_own_page.py),
#  - closing the window (its close button, Alt+F4, through a window manager)
#    while an import sends its rows asks first; declined, every row is stored,
#    and accepted, or the program killed, the next start names the cut import
#    (window_close.py),
#  - a termination request closes it cleanly (status 0, database closed),
#  - a database file in the subfolder _up_ makes that subfolder the data root,
#  - a failed start-up (a folder where the database file belongs) and a start
#    without a display each end non-zero with one line on standard error.
#
# usage: tests/scripts/window_smoke.sh [path/to/selvane-ledger]
# Needs Xvfb and ImageMagick (import, identify); xwininfo is used when present.
set -euo pipefail

here=$(cd "$(dirname "$0")/../.." && pwd)
exe=${1:-$here/build/selvane-ledger}
title='셀바네(Selvane) 교회재정 프로그램'
tables=(account_structure budget_plan members journal_entries journal_details donations expenses
        cash_book church_settings member_annual_donations donation_receipts system_settings)

[[ -x $exe ]] || { echo "window_smoke: no executable at $exe" >&2; exit 1; }
for tool in Xvfb import identify; do
    command -v "$tool" >/dev/null || { echo "window_smoke: $tool is not installed" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb_pid=
app_pid=

# stop, start_bus, stop_bus, atspi_python
source "$here/tests/scripts/lib/window_session.sh"

cleanup() {
    stop_wm
    stop_bus
    # The program runs in its own session: its web-engine helpers go with the group.
    if [[ -n $app_pid ]]; then
        stop "$app_pid"
        kill -KILL -- "-$app_pid" 2>/dev/null || true
    fi
    stop "$xvfb_pid"
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "window_smoke: FAIL: $*" >&2
    for f in "$tmp"/*.err; do [[ -s $f ]] && { echo "--- $f" >&2; head -20 "$f" >&2; }; done
    exit 1
}

# A private X server on a free display number.
mkdir -m 700 "$tmp/runtime" "$tmp/home"
# -noreset: a server resets when its last client leaves and turns away a client
# that connects meanwhile, so a short-lived tool would race a start of the program.
# A key held down repeats from 660 ms, every 40 ms, as on a desktop by default.
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp -noreset -ardelay 660 -arinterval 40 \
    3>"$tmp/display" 2>"$tmp/xvfb.err" &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $tmp/display ]] && break; sleep 0.1; done
[[ -s $tmp/display ]] || fail "Xvfb did not start"
display=:$(head -n1 "$tmp/display")

# Keep the engine's caches and settings inside the temporary folder.
export HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/runtime XDG_DATA_HOME=$tmp/home/data \
       XDG_CACHE_HOME=$tmp/home/cache XDG_CONFIG_HOME=$tmp/home/config GSETTINGS_BACKEND=memory
unset WAYLAND_DISPLAY

has_schema() {  # has_schema FILE...: every table's definition is in the files' pages
    local text
    text=$(cat "$@" 2>/dev/null | grep -ao 'CREATE TABLE [a-z_]*' || true)
    for t in "${tables[@]}"; do grep -qx "CREATE TABLE $t" <<<"$text" || return 1; done
}

# start_app DIR: starts a copy of the program in DIR, in its own session so
# that its web-engine helpers can be stopped with it.
start_app() {
    cp "$exe" "$1/selvane-ledger"
    ( cd "$1" && DISPLAY=$display exec setsid ./selvane-ledger >"$tmp/app.out" 2>"$tmp/app.err" ) &
    app_pid=$!
}

# wait_schema DB: waits for the database file with every table of the schema.
wait_schema() {
    for _ in $(seq 150); do
        has_schema "$1" "$1-wal" && return 0
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended during start-up"
        sleep 0.1
    done
    fail "no database with the schema at $1"
}

# close_app DB: a termination request closes the window, and the database with it.
close_app() {
    kill -TERM "$app_pid"
    await_end "$1"
}

# await_end DB: the program ends within 10 s, with status 0 and the database closed.
await_end() {
    local status=
    for _ in $(seq 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            wait "$app_pid" && status=0 || status=$?
            break
        fi
        sleep 0.1
    done
    [[ -n $status ]] || fail "the program did not close within 10 s"
    app_pid=
    [[ $status == 0 ]] || fail "the program closed with status $status"
    [[ ! -e $1-wal ]] || fail "the write-ahead log was left behind: the database was not closed"
    has_schema "$1" || fail "the schema is not in the database file after closing"
}

# ---- a first start in an empty folder ---------------------------------------
app=$tmp/app
mkdir "$app"
db=$app/enhanced_parish_ledger.db
start_app "$app"
wait_schema "$db"

# wait_page WHAT: the page is up once the window shows more than a blank
# view; sets colours.
shot=$tmp/shot.png
wait_page() {
    colours=0
    for _ in $(seq 60); do
        kill -0 "$app_pid" 2>/dev/null || fail "$1: the program ended"
        DISPLAY=$display import -window root "$shot" 2>/dev/null || true
        colours=$(identify -format '%k' "$shot" 2>/dev/null || echo 0)
        (( colours > 16 )) && return 0
        sleep 0.25
    done
    fail "$1: the window stayed blank ($colours colours)"
}
wait_page "first start"
first_colours=$colours

if command -v xwininfo >/dev/null; then
    tree=$(DISPLAY=$display xwininfo -root -tree 2>/dev/null || true)
    grep -F "\"$title\"" <<<"$tree" | grep -q '1180x760' ||
        fail "no window titled '$title' of 1180x760: $(grep -F '(' <<<"$tree" | head -5)"
fi
close_app "$db"
[[ $(ls "$app") == $'enhanced_parish_ledger.db\nselvane-ledger' ]] ||
    fail "start-up left other files: $(ls "$app" | tr '\n' ' ')"

# ---- the data root in _up_ when it holds the database file ----------------------
up=$tmp/up
mkdir -p "$up/_up_"
: >"$up/_up_/enhanced_parish_ledger.db"
start_app "$up"
wait_schema "$up/_up_/enhanced_parish_ledger.db"
close_app "$up/_up_/enhanced_parish_ledger.db"
[[ ! -e $up/enhanced_parish_ledger.db ]] || fail "_up_: a database was made beside the executable too"

# ---- the page's questions in the program's own dialogs ------------------------
# The program runs on a session bus of its own, so that window_dialogs.py can
# find the page's buttons and the dialogs through the accessibility bus.
# SHOTS=DIR keeps a screenshot of each dialog there.
page_questions() {
    local tool py helper
    for tool in xdotool xprop; do
        command -v "$tool" >/dev/null || fail "questions: $tool is not installed"
    done
    py=$(atspi_python) || fail "questions: no python3 with GObject introspection for Atspi"

    local dir=$tmp/questions
    mkdir "$dir"
    start_bus "$tmp" || fail "questions: no session bus"
    DBUS_SESSION_BUS_ADDRESS=$bus_address start_app "$dir"
    wait_schema "$dir/enhanced_parish_ledger.db"
    helper=0
    DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 300 \
        "$py" "$here/tests/scripts/window_dialogs.py" "$dir/enhanced_parish_ledger.db" ${SHOTS:+"$SHOTS"} \
        2>"$tmp/questions.err" || helper=$?
    (( helper == 0 )) || fail "questions: $(tail -n1 "$tmp/questions.err") (status $helper)"
    close_app "$dir/enhanced_parish_ledger.db"
    stop_bus
}
page_questions

# ---- only the program's own page ---------------------------------------------------
# A drag source of the helper's own drops links, pages, pictures and files on
# the page; the program stays, the books take nothing (window_own_page.py).
own_page_only() {
    local py helper
    command -v xdotool >/dev/null || fail "own page: xdotool is not installed"
    py=$(atspi_python) || fail "own page: no python3 with GObject introspection for Atspi"

    local dir=$tmp/own_page
    mkdir "$dir"
    start_bus "$tmp" || fail "own page: no session bus"
    DBUS_SESSION_BUS_ADDRESS=$bus_address start_app "$dir"
    wait_schema "$dir/enhanced_parish_ledger.db"
    helper=0
    DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 300 \
        "$py" "$here/tests/scripts/window_own_page.py" "$dir/enhanced_parish_ledger.db" 2>"$tmp/own_page.err" || helper=$?
    (( helper == 0 )) || fail "own page: $(tail -n1 "$tmp/own_page.err") (status $helper)"
    close_app "$dir/enhanced_parish_ledger.db"
    stop_bus
}
own_page_only

# ---- closing the window while an import sends its rows --------------------------
# Under a window manager, which gives the window its close button and Alt+F4.
# Each step of window_close.py runs on a start of its own, in one data folder
# and one home, so that the last start finds what the one before it left.
import_close() {
    local py helper step work=$tmp/closing-work dir=$tmp/closing
    py=$(atspi_python) || fail "closing: no python3 with GObject introspection for Atspi"
    mkdir "$dir" "$work"
    start_bus "$tmp" || fail "closing: no session bus"
    start_wm "$display" || fail "closing: the window manager did not start"
    for step in declined accepted named-cut killed named-kill; do
        DBUS_SESSION_BUS_ADDRESS=$bus_address start_app "$dir"
        # The program killed is no job of this shell's to report.
        [[ $step == killed ]] && disown "$app_pid"
        wait_schema "$dir/enhanced_parish_ledger.db"
        helper=0
        DISPLAY=$display DBUS_SESSION_BUS_ADDRESS=$bus_address timeout 300 \
            "$py" "$here/tests/scripts/window_close.py" "$dir/enhanced_parish_ledger.db" "$work" "$step" \
            2>"$tmp/closing.err" || helper=$?
        (( helper == 0 )) || fail "closing, $step: $(tail -n1 "$tmp/closing.err") (status $helper)"
        # The window closed by itself when asked to, and the killed program ended; a named one is closed as the others are.
        case $step in
            named-*) close_app "$dir/enhanced_parish_ledger.db" ;;
            killed)
                for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
                kill -0 "$app_pid" 2>/dev/null && fail "closing: the killed program is still running"
                app_pid= ;;
            *) await_end "$dir/enhanced_parish_ledger.db" ;;
        esac
    done
    stop_wm
    stop_bus
}
import_close

# ---- failed start-ups -----------------------------------------------------------
# expect_start_failure NAME [env...]: runs the copy in $tmp/NAME and checks the
# exit status and the single error line.
expect_start_failure() {
    local name=$1 dir=$tmp/$1 status=0
    shift
    ( cd "$dir" && exec env "$@" timeout 20 ./selvane-ledger >"$tmp/$name.out" 2>"$tmp/$name.err" ) || status=$?
    [[ $status != 0 && $status != 124 ]] || fail "$name: status $status, expected a failed start-up"
    local lines
    lines=$(wc -l <"$tmp/$name.err")
    [[ $lines == 1 ]] || fail "$name: $lines lines on standard error, expected one"
    grep -q '^selvane-ledger: ' "$tmp/$name.err" || fail "$name: unexpected message: $(cat "$tmp/$name.err")"
}

mkdir -p "$tmp/folder_db/enhanced_parish_ledger.db"
cp "$exe" "$tmp/folder_db/selvane-ledger"
expect_start_failure folder_db DISPLAY="$display"
[[ -d $tmp/folder_db/enhanced_parish_ledger.db ]] || fail "folder_db: the folder was replaced"

mkdir "$tmp/no_display"
cp "$exe" "$tmp/no_display/selvane-ledger"
expect_start_failure no_display -u DISPLAY
[[ ! -e $tmp/no_display/enhanced_parish_ledger.db ]] || fail "no_display: start-up went on without a window"

# ---- books whose first page is damaged ----------------------------------------
# The window still opens (the restore is the way back), and start-up leaves the
# damaged file as it lies.
damaged=$tmp/damaged
mkdir "$damaged"
cp "$db" "$damaged/enhanced_parish_ledger.db"
printf 'not a database!!' | dd of="$damaged/enhanced_parish_ledger.db" bs=1 seek=0 conv=notrunc status=none
cp "$damaged/enhanced_parish_ledger.db" "$tmp/damaged.before"
start_app "$damaged"
wait_page "damaged books"
if command -v xwininfo >/dev/null; then
    DISPLAY=$display xwininfo -root -tree 2>/dev/null | grep -qF "\"$title\"" ||
        fail "damaged books: no window titled '$title'"
fi
close_app "$damaged/enhanced_parish_ledger.db"
cmp -s "$damaged/enhanced_parish_ledger.db" "$tmp/damaged.before" || fail "damaged books: start-up changed the file"

echo "window_smoke: ok ($first_colours colours on screen)"
