#!/usr/bin/env python3
"""The ten-year book of the side-by-side benchmark, written two ways.

One deterministic generator (fixed seed) makes a church's book of ten years:
about 300 accounts in three levels, 2,000 members, 100,000 offerings and
20,000 expenses. The same records go

  - into the program, through selvane-bridge on a data root (accounts and
    members first, then the offerings and expenses, pipelined), and
  - into a journal file that hledger and ledger both read, one two-posting
    transaction per record, with the program's account codes as account names
    (Income:<code>, Expenses:<code>, and the counter accounts of the payment
    methods).

Usage: book.py --bridge build/selvane-bridge --root DIR --journal FILE [--scale 1.0]
Prints one line of JSON: the counts and the load time. Standard library only.
"""
import argparse
import json
import random
import subprocess
import sys
import threading
import time

YEARS = list(range(2015, 2025))
METHODS = [("cash", "Assets:AUTO_CASH"), ("transfer", "Assets:AUTO_BANK"), ("card", None)]
CARD_ACCOUNT = {"income": "Assets:AUTO_CARD_RECEIVABLE", "expense": "Liabilities:AUTO_CARD_PAYABLE"}


def chart():
    """(type, level, code, name, parent code) rows: 5 x 4 x 6 income and 5 x 4 x 7 expense."""
    rows = []
    for kind, first, mok in (("income", 1, 6), ("expense", 6, 7)):
        for g in range(first, first + 5):
            gc = "%02d0000" % g
            rows.append((kind, 1, gc, "%s관%d" % ("수입" if kind == "income" else "지출", g), None))
            for h in range(1, 5):
                hc = "%02d%02d00" % (g, h)
                rows.append((kind, 2, hc, "항%d-%d" % (g, h), gc))
                for m in range(1, mok + 1):
                    rows.append((kind, 3, "%02d%02d%02d" % (g, h, m), "목%d-%d-%d" % (g, h, m), hc))
    return rows


def records(rng, offerings, expenses, leaves, members):
    """(kind, day, account code, amount, method, member index) in day order."""
    out = []
    for kind, count in (("income", offerings), ("expense", expenses)):
        codes = leaves[kind]
        for _ in range(count):
            y = rng.choice(YEARS)
            m = rng.randint(1, 12)
            d = rng.randint(1, 28)
            amount = rng.choice([10000, 20000, 30000, 50000, 100000, 1000]) if kind == "income" else rng.randint(1, 300) * 1000
            method = rng.choices(METHODS, weights=[6, 3, 1])[0][0]
            out.append((kind, "%04d-%02d-%02d" % (y, m, d), rng.choice(codes), amount, method,
                        rng.randrange(members) if kind == "income" else None))
    out.sort(key=lambda r: r[1])
    return out


class Bridge:
    def __init__(self, exe, root):
        self.proc = subprocess.Popen([exe, "--root", root], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     start_new_session=True)

    @staticmethod
    def line(method, path, params=None, body=None):
        req = {"method": method, "path": path}
        if params is not None:
            req["params"] = params
        if body is not None:
            req["body"] = body
        return json.dumps({"cmd": "api_request", "args": {"request": req}}, ensure_ascii=False) + "\n"

    def call(self, method, path, params=None, body=None):
        self.proc.stdin.write(self.line(method, path, params, body).encode())
        self.proc.stdin.flush()
        reply = json.loads(self.proc.stdout.readline())
        if not reply.get("ok"):
            raise SystemExit("%s %s failed: %s" % (method, path, reply.get("error")))
        return reply["value"]["data"]

    def pipeline(self, lines):
        """Send every line while a second thread reads the replies; the first error ends the run."""
        errors = []

        def reader():
            for _ in range(len(lines)):
                reply = json.loads(self.proc.stdout.readline())
                if not reply.get("ok") and not errors:
                    errors.append(reply.get("error"))

        t = threading.Thread(target=reader)
        t.start()
        for chunk in range(0, len(lines), 500):
            self.proc.stdin.write("".join(lines[chunk:chunk + 500]).encode())
        self.proc.stdin.flush()
        t.join()
        if errors:
            raise SystemExit("a write failed: %s" % errors[0])

    def close(self):
        try:
            self.proc.stdin.close()
            self.proc.wait(timeout=30)
        except Exception:
            self.proc.kill()
            self.proc.wait()


def vm_hwm_kb(pid):
    """The process's peak resident memory so far (VmHWM), in kB."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return None


def journal_account(kind, code):
    return ("Income:" if kind == "income" else "Expenses:") + code


def counter_account(kind, method):
    for m, acct in METHODS:
        if m == method:
            return acct or CARD_ACCOUNT[kind]
    raise ValueError(method)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bridge", required=True)
    ap.add_argument("--root", required=True)
    ap.add_argument("--journal", required=True)
    ap.add_argument("--scale", type=float, default=1.0, help="fraction of the full book (for a quick try)")
    ap.add_argument("--seed", type=int, default=20241231)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    offerings, expenses, members = int(100000 * args.scale), int(20000 * args.scale), int(2000 * args.scale) or 1

    rows = chart()
    leaves = {"income": [r[2] for r in rows if r[0] == "income" and r[1] == 3],
              "expense": [r[2] for r in rows if r[0] == "expense" and r[1] == 3]}
    book = records(rng, offerings, expenses, leaves, members)

    # The journal for hledger and ledger.
    with open(args.journal, "w", encoding="utf-8") as j:
        for kind, day, code, amount, method, _member in book:
            acct, counter = journal_account(kind, code), counter_account(kind, method)
            if kind == "income":
                j.write("%s offering\n    %s  %d\n    %s  %d\n\n" % (day, counter, amount, acct, -amount))
            else:
                j.write("%s expense\n    %s  %d\n    %s  %d\n\n" % (day, acct, amount, counter, -amount))

    # The same book into the program.
    started = time.monotonic()
    bridge = Bridge(args.bridge, args.root)
    try:
        ids = {}
        for kind, level, code, name, parent in rows:
            body = {"account_type": kind, "level": level, "account_code": code, "account_name": name}
            if parent:
                body["parent_id"] = ids[parent]
            ids[code] = bridge.call("POST", "/api/accounts", body=body)["id"]
        member_ids = [bridge.call("POST", "/api/members", body={"name": "교인%04d" % n, "phone": "010-0000-%04d" % n})["id"]
                      for n in range(members)]
        lines = []
        for kind, day, code, amount, method, member in book:
            if kind == "income":
                lines.append(Bridge.line("POST", "/api/donations", body={
                    "donation_date": day, "account_id": ids[code], "amount": amount, "payment_method": method,
                    "member_id": member_ids[member], "donor_name": ""}))
            else:
                lines.append(Bridge.line("POST", "/api/expenses", body={
                    "expense_date": day, "account_id": ids[code], "amount": amount, "payment_method": method,
                    "vendor_name": "거래처", "description": "지출"}))
        bridge.pipeline(lines)
        peak_kb = vm_hwm_kb(bridge.proc.pid)
    finally:
        bridge.close()
    print(json.dumps({"accounts": len(rows), "members": members, "offerings": offerings, "expenses": expenses,
                      "load_seconds": round(time.monotonic() - started, 1), "load_peak_kb": peak_kb}))


if __name__ == "__main__":
    sys.exit(main())
