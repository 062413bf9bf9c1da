#!/usr/bin/env python3
"""Printing from the real desktop window.

Fills a data root through selvane-bridge with offerings and expenses whose
texts are long, starts selvane-ledger there on a private X server, and for
the journal, the offerings list and a donation receipt clicks the screen's
print button, prints through the GTK print dialog to a PDF file, and checks
that

  - the PDF has exactly the pages the document counts: every page ends in its
    own footer "k / n", n being the PDF's page count (no blank sheet after a
    page, no page lost),
  - every listed row (entry number, donor) is on the paper exactly once,
  - the receipt is one sheet and carries the whole church address.

The menu's entries, the print buttons, the receipt's member field and the
print dialog's printer and button are found by role and name through the
accessibility bus (window_atspi.py), so no layout is assumed. Each print waits,
up to a bound, until the screen shows its data (the list's rows, the
receipt's total) and its print button reads "인쇄" and has stopped moving;
each print is made once, and a failure says what was not found or what the
PDF lacked.

Usage: window_print.py --ledger build/selvane-ledger --bridge build/selvane-bridge [--keep]
Runs on the session bus in DBUS_SESSION_BUS_ADDRESS (window_print.sh starts a
private one). Needs Xvfb, xdotool, poppler's pdfinfo and pdftotext, and the
system python3 with GObject introspection for Atspi.
"""
import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from window_atspi import Failure, Window, click, find, find_all, run, settled, text, wait_for, windows

NOW = "2026-12-31 10:00:00"
YEAR = 2026
LONG = " 주일 예배 후 선교와 구제를 위하여 드린 감사의 마음을 담은 헌금이며 다음 달에도 계속 드릴 예정임"
ADDRESS = "서울특별시 종로구 세종대로 175 은혜빌딩 3층"
OFFERINGS = 40
EXPENSES = 37
MEMBER = "영수교인"  # gave the first offering, so the receipt has one

# What the test presses and reads, by the names the screen and the print dialog give them.
MENU = {"journal": "분개장", "offerings": "헌금관리", "receipt": "연말정산"}
PRINT = "인쇄"  # the print button once it is ready ("인쇄 준비중" until then)
MEMBER_FIELD = "교인 선택"
RECEIPT_TOTAL = "합계: 10,000원 / 1건"  # the receipt's total once the member's offerings are loaded
PRINT_DIALOG = "Print"
PRINTER = "Print to File"


def two(n):
    return f"{n:02d}"


def day_of(k):
    return f"{YEAR}-{two(1 + k % 3)}-{two(1 + k % 28)}"


def fill(bridge, root):
    """The books the prints list; returns the journal's entry numbers and the donors."""
    env = dict(os.environ, SELVANE_NOW=NOW, TZ="Asia/Seoul")
    proc = subprocess.Popen([bridge, "--root", root], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)

    def send(method, path, params=None, body=None):
        req = {"method": method, "path": path, "params": params or {}, "body": body or {}, "files": []}
        proc.stdin.write((json.dumps({"cmd": "api_request", "args": {"request": req}}, ensure_ascii=False) + "\n").encode())
        proc.stdin.flush()
        reply = json.loads(proc.stdout.readline())
        if not reply.get("ok"):
            raise Failure(f"{method} {path}: {reply.get('error')}")
        return reply["value"]["data"]

    try:
        def leaves(kind, top, middle, names):
            level1 = send("POST", "/api/accounts", body={"account_type": kind, "level": 1, "account_name": top})
            level2 = send("POST", "/api/accounts",
                          body={"account_type": kind, "level": 2, "parent_id": level1["id"], "account_name": middle})
            return [send("POST", "/api/accounts",
                         body={"account_type": kind, "level": 3, "parent_id": level2["id"], "account_name": name})
                    for name in names]

        income = leaves("income", "헌금", "일반헌금", [f"수입목{two(k)}" for k in range(20)])
        expense = leaves("expense", "운영비", "관리비", [f"지출목{two(k)}" for k in range(17)])
        member = send("POST", "/api/members", body={"name": "영수교인"})
        send("PUT", "/api/settings/church", body={"name": "은혜교회", "pastor": "김목사", "address": ADDRESS,
                                                 "registration_number": "123-45-67890"})
        donors = [f"헌금자{two(k)}" for k in range(OFFERINGS)]
        for k, donor in enumerate(donors):
            send("POST", "/api/donations", body={
                "donation_date": day_of(k), "donor_name": donor, "member_id": member["id"] if k == 0 else None,
                "account_id": income[k % len(income)]["id"], "amount": 10000 + k, "memo": LONG.strip()})
        for k in range(EXPENSES):
            send("POST", "/api/expenses", body={
                "expense_date": day_of(k), "vendor_name": f"거래처{two(k)} 교회 비품과 사무용품을 납품하는 주식회사 은혜상사",
                "description": f"거래처{two(k)} 본당 음향 설비 보수와 소모품 구입",
                "account_id": expense[k % len(expense)]["id"], "amount": 5000 + k, "memo": LONG.strip()})
        journal = send("GET", "/api/journal", {"start_date": f"{YEAR}-01-01", "end_date": f"{YEAR}-12-31"})
        return [entry["entry_number"] for entry in journal], donors
    finally:
        proc.stdin.close()
        proc.wait(timeout=30)


class Desktop:
    """A private X server with the program's window on it."""

    def __init__(self, ledger, tmp):
        self.tmp = tmp
        self.app = os.path.join(tmp, "app")
        home = os.path.join(tmp, "home")
        runtime = os.path.join(tmp, "runtime")
        for d in (home, runtime):
            os.makedirs(d, mode=0o700)
        read, write = os.pipe()
        # -noreset: a server resets when its last client leaves, and a client that connects meanwhile is
        # turned away; xdotool's short connections would race the program's start.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp",
                                      "-noreset"],
                                     pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        # xdotool and the accessibility bus's client in this process find the window on this display.
        os.environ["DISPLAY"] = f":{number}"
        env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime,
                   XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(home, "config"), GSETTINGS_BACKEND="memory",
                   SELVANE_NOW=NOW, TZ="Asia/Seoul", LANG="C.UTF-8", LANGUAGE="")
        env.pop("WAYLAND_DISPLAY", None)
        # Where the print dialog's file printer may put its output.pdf.
        self.outputs = [os.path.join(d, "output.pdf") for d in (self.app, home, os.path.join(home, "Documents"))]
        shutil.copy(ledger, os.path.join(self.app, "selvane-ledger"))
        self.log = open(os.path.join(tmp, "ledger.err"), "wb")
        self.proc = subprocess.Popen(["./selvane-ledger"], cwd=self.app, env=env, stdout=self.log,
                                     stderr=self.log, start_new_session=True)
        self.window = None

    def wait_window(self):
        """Waits for the program's window and its accessible frame."""
        try:
            self.window = Window()
        except Failure:
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with status {self.proc.returncode}") from None
            raise

    def cells(self, keys):
        """The table cells on the screen that hold one of keys."""
        return [node for node in find_all(self.window.frame, "table cell", lambda name: True) if text(node) in keys]

    def open(self, screen):
        self.window.press(MENU[screen])

    def print_to_file(self, what):
        """Presses the screen's print button once it reads 인쇄, prints to a file in the GTK print dialog and
        returns the PDF's path once the file is whole and the dialog is gone."""
        for path in self.outputs:
            if os.path.exists(path):
                os.remove(path)
        self.window.press(PRINT)
        xid = wait_for(f"{what}: the print dialog", lambda: run("xdotool", "search", "--name", f"^{PRINT_DIALOG}$"))
        # The dialog's own elements: the page waits for its print meanwhile, so only the program's windows are asked.
        dialog = wait_for(f"{what}: the print dialog's accessible",
                          lambda: next((n for n in windows() if n.get_role_name() == "dialog"
                                        and n.get_name() == PRINT_DIALOG), None))
        self.window.press_node(wait_for(f"{what}: the printer {PRINTER!r} in the print dialog",
                                        lambda: find(dialog, "table cell", PRINTER)), f"the printer {PRINTER!r}")
        button = wait_for(f"{what}: the print dialog's button {PRINT_DIALOG!r} enabled",
                          lambda: find(dialog, "push button", PRINT_DIALOG))
        x, y, w, h = settled(button)
        click(x + w // 2, y + h // 2)

        def written():
            if run("xdotool", "search", "--name", f"^{PRINT_DIALOG}$") == xid:
                return None
            for path in self.outputs:
                # The file printer writes the PDF's end last.
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        f.seek(max(0, os.path.getsize(path) - 16))
                        if f.read().rstrip().endswith(b"%%EOF"):
                            return path
            return None

        return wait_for(f"{what}: a whole PDF file from the print dialog (at {' or '.join(self.outputs)})", written, 60)

    def close(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(timeout=10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.xvfb.terminate()
        self.xvfb.wait()
        self.log.close()


def pdf_pages(path):
    """The text of each page of the PDF."""
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    count = int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))
    return [subprocess.run(["pdftotext", "-f", str(k), "-l", str(k), path, "-"], capture_output=True, text=True,
                           check=True).stdout for k in range(1, count + 1)]


def check_footers(name, pages):
    for k, page in enumerate(pages, 1):
        footers = re.findall(r"(\d+)\s*/\s*(\d+)", page)
        if not footers or tuple(map(int, footers[-1])) != (k, len(pages)):
            raise Failure(f"{name}: page {k} of {len(pages)} ends in {footers[-1] if footers else 'no footer'}")


def check_once(name, pages, keys):
    paper = "\n".join(pages)
    wrong = {key: paper.count(key) for key in keys if paper.count(key) != 1}
    if wrong:
        raise Failure(f"{name}: rows not printed exactly once: {wrong}")


def shown(desktop, screen, keys):
    """Opens the list screen and waits until its table holds rows of the books."""
    desktop.open(screen)
    wait_for(f"{screen}: the screen's rows", lambda: desktop.cells(keys))


def member_chosen(desktop):
    """Opens the receipt screen, chooses the member and waits until the receipt's total is shown."""
    desktop.open("receipt")
    desktop.window.press(MEMBER_FIELD, role="combo box")
    member = wait_for(f"receipt: the member {MEMBER} in the list of {MEMBER_FIELD}",
                      lambda: find(desktop.window.frame, "list item", lambda name: name.startswith(MEMBER)))
    desktop.window.press_node(member, f"the member {MEMBER}")
    wait_for(f"receipt: the total {RECEIPT_TOTAL!r}",
             lambda: any(text(n) == RECEIPT_TOTAL for n in find_all(desktop.window.frame, "paragraph", lambda name: True)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--ledger", required=True)
    parser.add_argument("--bridge", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder with the PDFs")
    args = parser.parse_args()
    tmp = tempfile.mkdtemp(prefix="selvane-window-print-")
    desktop = None
    try:
        os.makedirs(os.path.join(tmp, "app"))
        entries, donors = fill(os.path.abspath(args.bridge), os.path.join(tmp, "app"))
        if len(entries) != OFFERINGS + EXPENSES:
            raise Failure(f"{len(entries)} journal entries, expected {OFFERINGS + EXPENSES}")
        desktop = Desktop(os.path.abspath(args.ledger), tmp)
        desktop.wait_window()

        def journal(pages):
            check_footers("journal", pages)
            check_once("journal", pages, entries)
            if len(pages) < 4:
                raise Failure(f"journal: {len(pages)} pages for {len(entries)} entries")

        def offerings(pages):
            check_footers("offerings", pages)
            check_once("offerings", pages, donors)

        def receipt(pages):
            if len(pages) != 1:
                raise Failure(f"receipt: {len(pages)} sheets, expected one")
            if "".join(ADDRESS.split()) not in "".join(pages[0].split()):
                raise Failure(f"receipt: the church address is not whole:\n{pages[0]}")

        # Each print: how its screen comes to show its data, and what its paper must hold.
        prints = [
            ("journal", lambda: shown(desktop, "journal", entries), journal),
            ("offerings", lambda: shown(desktop, "offerings", donors), offerings),
            ("receipt", lambda: member_chosen(desktop), receipt),
        ]
        for what, show, check in prints:
            show()
            check(pdf_pages(desktop.print_to_file(what)))
        print("window_print: ok (journal, offerings and receipt printed from the window)")
    except Failure as failure:
        print(f"window_print: FAIL: {failure}", file=sys.stderr)
        log = os.path.join(tmp, "ledger.err")
        if os.path.exists(log):
            with open(log, errors="replace") as f:
                sys.stderr.write(f.read()[-2000:])
        return 1
    finally:
        if desktop:
            desktop.close()
        if args.keep:
            print(f"window_print: kept {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
