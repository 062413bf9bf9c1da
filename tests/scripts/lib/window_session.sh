# Sourced by the scripts that drive the real window: a private session bus for
# the program, on which it brings up the accessibility bus and its registry,
# so that the helpers (window_atspi.py) find the window's elements without
# touching the user's session.
#
#   stop PID [signal]      asks PID to end, waits a little, then insists
#   start_bus DIR          starts the bus (its address and pid kept in DIR);
#                          sets bus_pid and bus_address
#   stop_bus               the bus and everything it started, deepest first
#   atspi_python           prints a python3 with GObject introspection for Atspi
#   start_wm DISPLAY       starts a window manager (openbox) on the display, once
#                          it manages windows; sets wm_pid
#   stop_wm                stops it

bus_pid=
bus_address=
wm_pid=

stop() {
    local pid=$1
    [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null || return 0
    kill -"${2:-TERM}" "$pid" 2>/dev/null || true
    for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
}

start_bus() {
    command -v dbus-daemon >/dev/null || { echo "dbus-daemon is not installed" >&2; return 1; }
    dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$1/bus.address" 4>"$1/bus.pid" || return 1
    bus_pid=$(head -n1 "$1/bus.pid")
    bus_address=$(head -n1 "$1/bus.address")
    [[ -n $bus_pid && -n $bus_address ]]
}

stop_bus() {
    [[ -n $bus_pid ]] || return 0
    local pids=() queue=("$bus_pid") p
    while ((${#queue[@]})); do
        p=${queue[0]}
        queue=("${queue[@]:1}" $(pgrep -P "$p" || true))
        pids=("$p" "${pids[@]}")
    done
    for p in "${pids[@]}"; do stop "$p"; done
    bus_pid=
    bus_address=
}

atspi_python() {
    local py
    for py in python3 /usr/bin/python3; do
        "$py" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null && { echo "$py"; return 0; }
    done
    return 1
}

start_wm() {
    local tool
    for tool in openbox wmctrl; do
        command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; return 1; }
    done
    DISPLAY=$1 openbox --sm-disable >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 100); do
        DISPLAY=$1 wmctrl -m >/dev/null 2>&1 && return 0
        kill -0 "$wm_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

stop_wm() {
    stop "$wm_pid"
    wm_pid=
}
