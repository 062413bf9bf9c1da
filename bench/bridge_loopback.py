#!/usr/bin/env python3
"""Round trip of one request through selvane-bridge --http on loopback.

Starts the bridge on a fresh data root and a free port, then over one kept-alive
connection (as a browser page uses it) times --runs commands posted to
/__invoke (a small read, GET /api/settings/church) and --runs loads of the
page's script file, each request waiting for its whole reply before the next.
Prints the median and the 90th percentile of each in milliseconds: what the
server itself adds to every request of the browser tests.

Usage: bench/bridge_loopback.py [--bridge build/selvane-bridge] [--runs 200]
"""
import argparse
import http.client
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start(bridge, root, port):
    proc = subprocess.Popen([bridge, "--root", root, "--http", "127.0.0.1:%d" % port],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    line = proc.stdout.readline().decode()
    if "listening on" not in line:
        proc.kill()
        raise SystemExit("the bridge did not start: %s" % line)
    return proc


def timed(conn, method, path, body, headers, runs):
    times = []
    for _ in range(runs + 1):
        t0 = time.perf_counter()
        conn.request(method, path, body=body, headers=headers)
        reply = conn.getresponse()
        data = reply.read()
        times.append(time.perf_counter() - t0)
        if reply.status != 200 or not data:
            raise SystemExit("%s %s answered %d" % (method, path, reply.status))
    times = sorted(times[1:])  # the first request opens the connection
    return statistics.median(times) * 1000, times[int(len(times) * 0.9)] * 1000


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bridge", default="build/selvane-bridge")
    ap.add_argument("--runs", type=int, default=200)
    args = ap.parse_args()

    root = tempfile.mkdtemp(prefix="selvane-loopback-")
    port = free_port()
    proc = start(args.bridge, root, port)
    try:
        host = "127.0.0.1:%d" % port
        conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        command = json.dumps({"cmd": "api_request",
                              "args": {"request": {"method": "GET", "path": "/api/settings/church"}}})
        cmd_med, cmd_p90 = timed(conn, "POST", "/__invoke", command,
                                 {"Host": host, "Content-Type": "application/json"}, args.runs)
        conn.request("GET", "/", headers={"Host": host})
        page = conn.getresponse().read().decode()
        script = re.search(r'src="(/[^"]+\.js)"', page)
        asset_med, asset_p90 = timed(conn, "GET", script.group(1) if script else "/", None,
                                     {"Host": host, "Accept-Encoding": "br"}, args.runs)
        conn.close()
    finally:
        proc.terminate()
        proc.wait()
        shutil.rmtree(root, ignore_errors=True)

    print("loopback round trip through selvane-bridge --http, %d requests each, one connection" % args.runs)
    print("  %-34s median %7.2f ms   p90 %7.2f ms" % ("command (GET /api/settings/church)", cmd_med, cmd_p90))
    print("  %-34s median %7.2f ms   p90 %7.2f ms" % ("page script (stored brotli)", asset_med, asset_p90))
    print(json.dumps({"command_median_ms": round(cmd_med, 3), "command_p90_ms": round(cmd_p90, 3),
                      "asset_median_ms": round(asset_med, 3), "asset_p90_ms": round(asset_p90, 3)}))
    return 0


if __name__ == "__main__":
    sys.exit(main())
