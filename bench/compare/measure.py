#!/usr/bin/env python3
"""Times one year's per-account totals three ways over the same ten-year book.

  - the program: GET /api/reports/period for the year through selvane-bridge on
    the loaded data root (the bridge already running, so start-up is not
    counted; the first call is reported apart as the cold call);
  - hledger balance and ledger balance for the same year on the journal file
    (each a fresh process that reads the whole journal, which is how those
    tools work).

Each figure is the median of --runs runs. It also checks that the program's
per-account sums equal hledger's, and reports the peak resident memory
(VmHWM) of the bridge and of the two tools.

Usage: measure.py --bridge B --root DIR --journal FILE [--year 2020] [--runs 5]
"""
import argparse
import csv
import io
import json
import statistics
import subprocess
import sys
import time


def vm_hwm_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def period_line(year):
    req = {"method": "GET", "path": "/api/reports/period",
           "params": {"start_date": "%d-01-01" % year, "end_date": "%d-12-31" % year}}
    return (json.dumps({"cmd": "api_request", "args": {"request": req}}) + "\n").encode()


def time_program(bridge, root, year, runs):
    proc = subprocess.Popen([bridge, "--root", root], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            start_new_session=True)
    try:
        times, report = [], None
        for _ in range(runs + 1):
            t0 = time.perf_counter()
            proc.stdin.write(period_line(year))
            proc.stdin.flush()
            reply = json.loads(proc.stdout.readline())
            times.append(time.perf_counter() - t0)
            if not reply.get("ok"):
                raise SystemExit("period report failed: %s" % reply.get("error"))
            report = reply["value"]["data"]
        peak = vm_hwm_kb(proc.pid)
    finally:
        proc.stdin.close()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    return times[0], statistics.median(times[1:]), peak, report


def time_tool(argv, runs):
    times, peak = [], None
    for _ in range(runs):
        t0 = time.perf_counter()
        out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, capture_output=True, text=True)
        times.append(time.perf_counter() - t0)
        if out.returncode != 0:
            raise SystemExit("%s failed: %s" % (argv[0], out.stderr[-500:]))
        peak = int(out.stderr.strip().splitlines()[-1])
    return statistics.median(times), peak, out.stdout


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bridge", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--journal", required=True)
    ap.add_argument("--year", type=int, default=2020)
    ap.add_argument("--runs", type=int, default=5)
    args = ap.parse_args()
    y = args.year
    span = ["-b", "%d-01-01" % y, "-e", "%d-01-01" % (y + 1)]

    cold, prog, prog_peak, report = time_program(args.bridge, args.root, y, args.runs)
    hl, hl_peak, hl_csv = time_tool(["hledger", "-f", args.journal, "balance", "--flat", "-O", "csv"] + span, args.runs)
    ld, ld_peak, _ = time_tool(["ledger", "-f", args.journal, "balance", "--flat"] + span, args.runs)

    # The same figures: the program's sum per account against hledger's.
    theirs = {}
    for row in csv.reader(io.StringIO(hl_csv)):
        if len(row) >= 2 and (row[0].startswith("Income:") or row[0].startswith("Expenses:")):
            theirs[row[0].split(":", 1)[1]] = abs(float(row[1].replace(",", "")))
    ours = {a["account_code"]: float(a["amount"]) for a in report["accounts"] if float(a["amount"]) != 0}
    agree = ours == theirs

    print("one year's per-account totals (%d), median of %d runs" % (y, args.runs))
    print("  %-28s %10.1f ms   (cold first call %.1f ms)" % ("program (period report)", prog * 1000, cold * 1000))
    print("  %-28s %10.1f ms   ratio %.1fx the program's time" % ("hledger balance", hl * 1000, hl / prog))
    print("  %-28s %10.1f ms   ratio %.1fx the program's time" % ("ledger balance", ld * 1000, ld / prog))
    print("peak memory (VmHWM / max RSS)")
    print("  %-28s %10d kB" % ("program (bridge)", prog_peak))
    print("  %-28s %10d kB" % ("hledger", hl_peak))
    print("  %-28s %10d kB" % ("ledger", ld_peak))
    print("per-account sums of the program and hledger agree: %s (%d accounts with records)"
          % ("yes" if agree else "NO", len(ours)))
    print(json.dumps({"year": y, "program_ms": round(prog * 1000, 2), "program_cold_ms": round(cold * 1000, 2),
                      "hledger_ms": round(hl * 1000, 1), "ledger_ms": round(ld * 1000, 1),
                      "hledger_ratio": round(hl / prog, 2), "ledger_ratio": round(ld / prog, 2),
                      "program_peak_kb": prog_peak, "hledger_peak_kb": hl_peak, "ledger_peak_kb": ld_peak,
                      "sums_agree": agree}))
    return 0 if agree else 1


if __name__ == "__main__":
    sys.exit(main())
