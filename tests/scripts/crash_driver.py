#!/usr/bin/env python3
"""Crash consistency of the books.

Starts selvane-bridge on a fresh data root, streams offerings, expenses,
changes, deletions and manual journal entries at it, with reads of the cash
book and backups in between, kills it with SIGKILL (every other time at a
random moment, else right after a write before the last day, before anything
read the balances it left stale), starts it again and checks that

  - the restart itself settled the stale balances: before any request that
    reads balances, the file holds no mark and every stored balance is the
    running sum (and every cash-book reply and backup before held right ones),

  - GET /api/maintenance/consistency reports ok true,
  - every write the bridge acknowledged is there (and every acknowledged
    deletion is gone); only the one request in flight at the kill may have
    gone either way,
  - no half-written record exists: every offering and expense has its journal
    entry with its two lines and exactly one cash-book row, and no automatic
    journal entry or cash-book row points at a record that does not exist.

Then it damages one leaf page of cash_book, donations or journal_details
(7 bytes of its header, as a disk fault would), starts the bridge on the
damaged books, sends a restore of a backup made before later work and kills
the bridge during it (the first time after it answered), and checks after a
restart that the books are whole: the backup's rows exactly, or the damaged
books as they were, which a restore then replaces.

Usage: crash_driver.py --bridge build/selvane-bridge [--kills 20] [--restore-kills 6] [--seed N] [--keep]
Standard library only.
"""
import argparse
import base64
import copy
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

DB_NAME = "enhanced_parish_ledger.db"
STALE_KEY = "cash_balance_stale_from"

SEED_ACCOUNTS = """
INSERT INTO account_structure (id, account_code, account_name, account_type, gwan_code, hang_code, mok_code, level, parent_id) VALUES
 (1, '010000', '헌금', 'income', '01', '00', '00', 1, NULL),
 (2, '010100', '일반헌금', 'income', '01', '01', '00', 2, 1),
 (3, '010101', '주일헌금', 'income', '01', '01', '01', 3, 2),
 (4, '010102', '감사헌금', 'income', '01', '01', '02', 3, 2),
 (5, '020000', '사례비', 'expense', '02', '00', '00', 1, NULL),
 (6, '020100', '교역자사례', 'expense', '02', '01', '00', 2, 5),
 (7, '020101', '담임목사', 'expense', '02', '01', '01', 3, 6),
 (8, '020102', '관리비', 'expense', '02', '01', '02', 3, 6);
INSERT INTO members (id, name, member_code, is_active) VALUES (1, '김철수', 'M0001', 1), (2, '이영희', 'M0002', 1);
"""
INCOME = [3, 4]
EXPENSE = [7, 8]
METHODS = ["cash", "card", "check", "other", "transfer", "bank_transfer"]


class Failure(Exception):
    pass


class Bridge:
    """One selvane-bridge process speaking JSON lines."""

    def __init__(self, exe, root):
        self.proc = subprocess.Popen(
            [exe, "--root", root], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, start_new_session=True)

    def send(self, method, path, params=None, body=None, files=None):
        """The reply's data, or raise Failure with the error text; None when the process is gone."""
        req = {"method": method, "path": path}
        if params is not None:
            req["params"] = params
        if body is not None:
            req["body"] = body
        if files is not None:
            req["files"] = files
        line = json.dumps({"cmd": "api_request", "args": {"request": req}}, ensure_ascii=False)
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
            out = self.proc.stdout.readline()
        except (BrokenPipeError, OSError, ValueError):
            return None
        if not out.endswith(b"\n"):
            return None  # killed before or while it wrote the reply
        reply = json.loads(out)
        if not reply.get("ok"):
            raise Failure(reply.get("error", "?"))
        return reply["value"]["data"]

    def signal_kill(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

    def kill(self):
        self.signal_kill()
        self.proc.wait()
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            try:
                f.close()
            except OSError:
                pass

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        self.kill()


class Books:
    """What the bridge acknowledged, and the one request that may be in flight."""

    def __init__(self):
        self.records = {"donation": {}, "expense": {}}  # id -> (date, account, amount)
        self.manual = {}  # entry id -> total
        self.pending = None  # (kind, op, id, new state or None)
        self.back_dated = False  # the last acknowledged write left later balances stale

    def latest_day(self, kind, but=None):
        days = [state[0] for k in self.records for rid, state in self.records[k].items()
                if not (k == kind and rid == but)]
        return max(days) if days else ""


def rand_date(rng):
    return "2024-%02d-%02d" % (rng.randint(1, 12), rng.randint(1, 28))


def body_for(kind, rng):
    date, amount = rand_date(rng), rng.randint(1, 500) * 1000
    method = rng.choice(METHODS)
    if kind == "donation":
        account = rng.choice(INCOME)
        body = {"donation_date": date, "account_id": account, "amount": amount, "payment_method": method,
                "donor_name": rng.choice(["", "익명", "홍길동"]), "member_id": rng.choice([1, 2])}
    else:
        account = rng.choice(EXPENSE)
        body = {"expense_date": date, "account_id": account, "amount": amount, "payment_method": method,
                "vendor_name": "교육부", "description": "간식비"}
    return body, (date, account, float(amount))


def stored_balances(path):
    """The stale mark of a database file and the ids of rows whose stored balance is not the running sum."""
    con = read_db(path)
    try:
        mark = con.execute("SELECT setting_value FROM system_settings WHERE setting_key = ?", (STALE_KEY,)).fetchone()
        wrong, run = [], 0.0
        for r in con.execute("SELECT id, income_amount, expense_amount, balance FROM cash_book "
                             "ORDER BY substr(transaction_date, 1, 10), id"):
            run += (r["income_amount"] or 0) - (r["expense_amount"] or 0)
            if abs((r["balance"] or 0) - run) > 0.01:
                wrong.append(r["id"])
        return (tuple(mark) if mark else None), wrong
    finally:
        con.close()


def expect_settled(path, what):
    mark, wrong = stored_balances(path)
    if mark is not None or wrong:
        raise Failure("%s: stale mark %s, wrong balances in rows %s" % (what, mark, wrong[:5]))


def one_write(bridge, books, rng):
    """Send one write, or a read of balances; False when the process is gone."""
    r = rng.random()
    kind = "donation" if rng.random() < 0.6 else "expense"
    path = "/api/donations" if kind == "donation" else "/api/expenses"
    known = books.records[kind]
    books.back_dated = False
    if r < 0.55 or not known:
        body, state = body_for(kind, rng)
        books.pending = (kind, "add", None, state)
        data = bridge.send("POST", path + "/", body=body)
        if data is None:
            return False
        books.back_dated = state[0] < books.latest_day(kind)
        known[int(data["id"])] = state
    elif r < 0.72:
        rid = rng.choice(list(known))
        body, state = body_for(kind, rng)
        books.pending = (kind, "update", rid, state)
        data = bridge.send("PUT", "%s/%d" % (path, rid), body=body)
        if data is None:
            return False
        books.back_dated = min(known[rid][0], state[0]) < books.latest_day(kind, but=rid)
        known[rid] = state
    elif r < 0.82:
        rid = rng.choice(list(known))
        books.pending = (kind, "delete", rid, None)
        data = bridge.send("DELETE", "%s/%d" % (path, rid))
        if data is None:
            return False
        books.back_dated = known[rid][0] < books.latest_day(kind, but=rid)
        del known[rid]
    elif r < 0.86:
        books.pending = None
        rows = bridge.send("GET", "/api/cashbook", params={"start_date": "2024-01-01", "end_date": "2024-12-31"})
        if rows is None:
            return False
        run = 0.0
        for row in rows:
            run += row["income_amount"] - row["expense_amount"]
            if abs(row["balance"] - run) > 0.01:
                raise Failure("cash-book reply: row %d has balance %s, not %s" % (row["id"], row["balance"], run))
    elif r < 0.88:
        books.pending = None
        data = bridge.send("POST", "/api/backup/save")
        if data is None:
            return False
        expect_settled(data["saved_path"], "backup %s" % data["filename"])
    else:
        amount = rng.randint(1, 100) * 100
        lines = [{"account_id": rng.choice(INCOME), "debit_amount": amount, "description": "대체"},
                 {"account_id": rng.choice(EXPENSE), "credit_amount": amount / 2},
                 {"account_id": rng.choice(EXPENSE), "credit_amount": amount / 2}]
        books.pending = ("manual", "add", None, float(amount))
        data = bridge.send("POST", "/api/journal", body={
            "entry_date": rand_date(rng), "description": "수동 대체", "entries": lines})
        if data is None:
            return False
        books.manual[int(data["id"])] = float(amount)
    books.pending = None
    return True


def read_db(path):
    """A read-only connection on a data root's database, or on a database file."""
    if os.path.isdir(path):
        path = os.path.join(path, DB_NAME)
    con = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=30)
    con.row_factory = sqlite3.Row
    return con


HALF_WRITTEN = {
    "offering or expense without its journal entry": """
        SELECT '{t}', r.id FROM {t}s r WHERE NOT EXISTS (
          SELECT 1 FROM journal_entries j WHERE j.id = r.journal_id AND j.reference_type = '{t}' AND j.reference_id = r.id)""",
    "offering or expense whose entry does not have exactly two lines": """
        SELECT '{t}', r.id FROM {t}s r WHERE (SELECT COUNT(*) FROM journal_details d WHERE d.journal_id = r.journal_id) <> 2""",
    "offering or expense without exactly one cash-book row": """
        SELECT '{t}', r.id FROM {t}s r WHERE (SELECT COUNT(*) FROM cash_book c
          WHERE c.reference_type = '{t}' AND c.reference_id = r.id AND c.journal_id = r.journal_id) <> 1""",
    "automatic journal entry without its record": """
        SELECT '{t}', j.id FROM journal_entries j WHERE j.reference_type = '{t}' AND NOT EXISTS (
          SELECT 1 FROM {t}s r WHERE r.id = j.reference_id AND r.journal_id = j.id)""",
    "cash-book row without its record": """
        SELECT '{t}', c.id FROM cash_book c WHERE c.reference_type = '{t}' AND NOT EXISTS (
          SELECT 1 FROM {t}s r WHERE r.id = c.reference_id)""",
    "journal lines without their entry": """
        SELECT '{t}', d.id FROM journal_details d WHERE NOT EXISTS (SELECT 1 FROM journal_entries j WHERE j.id = d.journal_id)""",
}


def check(bridge, root, books, consistency_bound):
    problems = []
    if consistency_bound:
        report = bridge.send("GET", "/api/maintenance/consistency")
        if report is None or report.get("ok") is not True:
            problems.append("consistency report: %s" % json.dumps(report, ensure_ascii=False))
    con = read_db(root)
    try:
        for what, sql in HALF_WRITTEN.items():
            for t in ("donation", "expense"):
                rows = con.execute(sql.format(t=t)).fetchall()
                if rows:
                    problems.append("%s: %s" % (what, [tuple(r) for r in rows[:5]]))
        pending = books.pending
        for kind, table, day in (("donation", "donations", "donation_date"), ("expense", "expenses", "expense_date")):
            stored = {r["id"]: (r[day], r["account_id"], float(r["amount"]))
                      for r in con.execute("SELECT id, %s, account_id, amount FROM %s" % (day, table))}
            landed = None
            for rid, state in books.records[kind].items():
                ok_states = [state]
                if pending and pending[0] == kind and pending[2] == rid:
                    ok_states.append(pending[3])  # the change or deletion in flight may have landed
                    if stored.get(rid) == pending[3] and stored.get(rid) != state:
                        landed = rid
                if stored.get(rid) not in ok_states:
                    problems.append("acknowledged %s %d: expected %s, found %s" % (kind, rid, state, stored.get(rid)))
            # A change or deletion in flight that landed is what later checks expect.
            if landed is not None:
                if stored.get(landed) is None:
                    del books.records[kind][landed]
                else:
                    books.records[kind][landed] = stored[landed]
            extra = set(stored) - set(books.records[kind])
            allowed = 1 if pending and pending[0] == kind and pending[1] == "add" else 0
            if len(extra) > allowed:
                problems.append("%s rows nobody acknowledged: %s" % (kind, sorted(extra)[:5]))
            # The add in flight, when it landed, becomes a known record so later checks stay exact.
            for rid in extra:
                books.records[kind][rid] = stored[rid]
        manual = {r["id"]: float(r["total_amount"]) for r in con.execute(
            "SELECT id, total_amount FROM journal_entries WHERE entry_type = 'manual'")}
        for jid, total in books.manual.items():
            if manual.get(jid) != total:
                problems.append("acknowledged manual entry %d: expected %s, found %s" % (jid, total, manual.get(jid)))
            lines = con.execute("SELECT COUNT(*) FROM journal_details WHERE journal_id = ?", (jid,)).fetchone()[0]
            if lines != 3:
                problems.append("manual entry %d has %d lines, not 3" % (jid, lines))
        extra = set(manual) - set(books.manual)
        allowed = 1 if pending and pending[0] == "manual" else 0
        if len(extra) > allowed:
            problems.append("manual entries nobody acknowledged: %s" % sorted(extra)[:5])
        for jid in extra:
            books.manual[jid] = manual[jid]
            lines = con.execute("SELECT COUNT(*) FROM journal_details WHERE journal_id = ?", (jid,)).fetchone()[0]
            if lines != 3:
                problems.append("manual entry %d in flight kept %d lines" % (jid, lines))
    finally:
        con.close()
    books.pending = None
    if problems:
        raise Failure("; ".join(problems))


DAMAGED_TABLES = ["cash_book", "donations", "journal_details"]


def damage_leaf(root, rng):
    """Overwrites 7 bytes of the header of a leaf page of one table of the books
    (the bridge stopped), then leaves a stale mark; returns the table."""
    path = os.path.join(root, DB_NAME)
    table = rng.choice(DAMAGED_TABLES)
    con = sqlite3.connect(path, timeout=30)
    try:
        con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
        page = con.execute("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY pageno",
                           (table,)).fetchall()
        size = con.execute("PRAGMA page_size").fetchone()[0]
    finally:
        con.close()
    if not page:
        raise Failure("%s has no leaf page to damage" % table)
    with open(path, "r+b") as f:
        f.seek((rng.choice(page)[0] - 1) * size)
        f.write(b"\xff" * 7)
    con = sqlite3.connect(path, timeout=30)
    try:
        con.execute("INSERT OR REPLACE INTO system_settings (setting_key, setting_value) VALUES (?, '2024-01-01')",
                    (STALE_KEY,))
        con.commit()
    finally:
        con.close()
    return table


def quick_check(path):
    con = read_db(path)
    try:
        return con.execute("PRAGMA quick_check(1)").fetchone()[0]
    except sqlite3.DatabaseError as e:
        return str(e)
    finally:
        con.close()


def table_rows(path, skip=()):
    """Every row of every table but those in skip, by table."""
    con = read_db(path)
    try:
        names = [r[0] for r in con.execute("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")]
        return {n: [tuple(r) for r in con.execute('SELECT * FROM "%s" ORDER BY rowid' % n)]
                for n in names if n not in skip}
    finally:
        con.close()


def restore_killed(exe, root, bridge, books, rng, delay):
    """One restore of damaged books killed after delay seconds (None: not
    killed); returns the bridge running on whole books and what they were."""
    saved = bridge.send("POST", "/api/backup/save")["saved_path"]
    backup = table_rows(saved)
    # What the bridge had acknowledged when the backup was taken: the books the restore brings back.
    acknowledged = copy.deepcopy((books.records, books.manual))
    with open(saved, "rb") as f:
        files = [{"filename": "backup.db", "content_base64": base64.b64encode(f.read()).decode()}]
    for _ in range(20):  # later work that the restore takes back
        if not one_write(bridge, books, rng):
            raise Failure("the bridge ended by itself")
    bridge.stop()
    table = damage_leaf(root, rng)
    bridge = Bridge(exe, root)
    # Damaged books are not opened: only the backup information and the restore serve them.
    if bridge.send("GET", "/api/backup/info") is None:
        raise Failure("the bridge did not start on damaged books")
    if quick_check(root) == "ok":
        raise Failure("the damage to %s went unseen" % table)
    before = table_rows(root, skip={table})
    timer = threading.Timer(delay, bridge.signal_kill) if delay is not None else None
    if timer:
        timer.start()
    started = time.monotonic()
    try:
        answered = bridge.send("POST", "/api/backup/restore", files=files)
    except Failure as e:
        raise Failure("restore of damaged %s refused: %s" % (table, e))
    took = time.monotonic() - started
    if timer:
        timer.cancel()
        timer.join()
        bridge.kill()
        bridge = Bridge(exe, root)
        if bridge.send("GET", "/api/backup/info") is None:
            raise Failure("the bridge did not restart")
    outcome = "new"
    if quick_check(root) != "ok":
        if answered is not None:
            raise Failure("a restore that answered left damaged books")
        if table_rows(root, skip={table}) != before:
            raise Failure("a killed restore left damaged books that are not the old ones")
        outcome = "old"
        if bridge.send("POST", "/api/backup/restore", files=files) is None:
            raise Failure("the bridge ended during a restore")
    if table_rows(root) != backup:
        raise Failure("after a restore of damaged %s the books are not the backup's" % table)
    expect_settled(root, "after the restore")
    report = bridge.send("GET", "/api/maintenance/consistency")
    if report is None or report.get("ok") is not True:
        raise Failure("consistency report after the restore: %s" % json.dumps(report, ensure_ascii=False))
    # The later work is gone with the restore: later writes change only what the backup holds.
    books.records, books.manual = acknowledged
    books.pending = None
    return bridge, "%s damaged, %s: %s books" % (table, "killed after %.3fs" % delay if timer else "not killed",
                                                  outcome), took


def route_bound(bridge, method, path, body=None):
    try:
        bridge.send(method, path, body=body)
    except Failure as e:
        return not str(e).startswith("Unsupported API route")
    return True


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bridge", default="build/selvane-bridge")
    ap.add_argument("--kills", type=int, default=20)
    ap.add_argument("--restore-kills", type=int, default=6, help="kills during restores of damaged books")
    ap.add_argument("--seed", type=int, default=None)
    ap.add_argument("--max-delay", type=float, default=0.6, help="longest run before a kill, seconds")
    ap.add_argument("--keep", action="store_true", help="keep the data root")
    args = ap.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    root = tempfile.mkdtemp(prefix="selvane-crash-")
    bridge = None
    print("crash: seed %d, %d kills, data root %s" % (seed, args.kills, root), flush=True)
    try:
        bridge = Bridge(args.bridge, root)
        if bridge.send("GET", "/api/donations/count") is None:
            raise Failure("the bridge did not start: %s" % bridge.proc.stderr.read().decode(errors="replace"))
        con = sqlite3.connect(os.path.join(root, DB_NAME), timeout=30)
        con.executescript(SEED_ACCOUNTS)
        con.close()
        books_bound = all(route_bound(bridge, m, p) for m, p in
                          (("POST", "/api/donations"), ("POST", "/api/expenses"), ("POST", "/api/journal")))
        if not books_bound:
            print("crash: SKIPPED, the offering, expense and journal routes are not bound in this build")
            return 0
        consistency_bound = route_bound(bridge, "GET", "/api/maintenance/consistency")
        if not consistency_bound:
            print("crash: the consistency report is not bound yet; checking the tables only")
        books = Books()
        writes = 0
        for k in range(args.kills):
            targeted = k % 2 == 1
            delay = rng.uniform(0.02, args.max_delay)
            if targeted:
                # Right after a write before the last day: nothing has read
                # the balances it left stale.
                try:
                    while True:
                        if not one_write(bridge, books, rng):
                            raise Failure("the bridge ended by itself")
                        writes += 1
                        if books.back_dated:
                            break
                except Failure as e:
                    raise Failure("write refused: %s" % e)
                bridge.kill()
                books.pending = None
                if stored_balances(root)[0] is None:
                    raise Failure("a write before the last day left no stale mark")
                when = "right after a write before the last day, with a stale mark"
            else:
                timer = threading.Timer(delay, bridge.signal_kill)
                timer.start()
                try:
                    while one_write(bridge, books, rng):
                        writes += 1
                except Failure as e:
                    timer.cancel()
                    raise Failure("write refused: %s" % e)
                timer.join()
                bridge.kill()
                when = "after %.2fs" % delay
            bridge = Bridge(args.bridge, root)
            # A route that reads no balances: whatever is settled now, the open did.
            if bridge.send("GET", "/api/donations/count") is None:
                raise Failure("the bridge did not restart")
            expect_settled(root, "after the restart")
            check(bridge, root, books, consistency_bound)
            sizes = (len(books.records["donation"]), len(books.records["expense"]), len(books.manual))
            print("crash: kill %d/%d %s: books sound (%d offerings, %d expenses, %d manual entries)"
                  % ((k + 1, args.kills, when) + sizes), flush=True)
        took = None
        for k in range(args.restore_kills + 1):
            delay = None if took is None else rng.uniform(0, took * 1.5)
            bridge, what, t = restore_killed(args.bridge, root, bridge, books, rng, delay)
            took = t if took is None else took
            print("crash: restore %d/%d, %s" % (k, args.restore_kills, what), flush=True)
        print("crash: passed, %d acknowledged writes over %d kills, %d kills during restores of damaged books"
              % (writes, args.kills, args.restore_kills))
        return 0
    except Failure as e:
        print("crash: FAILED (seed %d, data root kept at %s): %s" % (seed, root, e))
        args.keep = True
        return 1
    finally:
        if bridge is not None:
            bridge.stop()
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
