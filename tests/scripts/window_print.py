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

The window has its start size, 1180 x 760, so the menu and the buttons are
clicked where that layout puts them.

Usage: window_print.py --ledger build/selvane-ledger --bridge build/selvane-bridge [--keep]
Needs Xvfb, xdotool and poppler's pdfinfo and pdftotext. Standard library only.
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
import time

TITLE = "셀바네(Selvane) 교회재정 프로그램"
NOW = "2026-12-31 10:00:00"
YEAR = 2026
LONG = " 주일 예배 후 선교와 구제를 위하여 드린 감사의 마음을 담은 헌금이며 다음 달에도 계속 드릴 예정임"
ADDRESS = "서울특별시 종로구 세종대로 175 은혜빌딩 3층"
OFFERINGS = 40
EXPENSES = 37

# Where the start-size layout puts what the test clicks, in window coordinates.
MENU_X = 88
MENU_Y = {"offerings": 254, "journal": 350, "receipt": 440}  # the receipt's entry after the menu is scrolled down
PRINT_BUTTON = {"offerings": (841, 173), "journal": (1003, 93), "receipt": (1106, 235)}
RECEIPT_MEMBER_FIELD = (390, 168)
RECEIPT_FIRST_MEMBER = (300, 255)


class Failure(Exception):
    pass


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
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                                     pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise Failure("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=f":{number}", HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_DATA_HOME=os.path.join(home, "data"), XDG_CACHE_HOME=os.path.join(home, "cache"),
                        XDG_CONFIG_HOME=os.path.join(home, "config"), GSETTINGS_BACKEND="memory",
                        SELVANE_NOW=NOW, TZ="Asia/Seoul", LANG="C.UTF-8", LANGUAGE="")
        self.env.pop("WAYLAND_DISPLAY", None)
        self.home = home
        shutil.copy(ledger, os.path.join(self.app, "selvane-ledger"))
        self.log = open(os.path.join(tmp, "ledger.err"), "wb")
        self.proc = subprocess.Popen(["./selvane-ledger"], cwd=self.app, env=self.env, stdout=self.log,
                                     stderr=self.log, start_new_session=True)
        self.window = self.find(f"^{re.escape(TITLE)}$", 30)
        time.sleep(4)  # the first screen's requests

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True).stdout

    def find(self, name, seconds):
        """The id of the window named `name` (a pattern), waiting up to `seconds`."""
        until = time.time() + seconds
        while time.time() < until:
            if self.proc.poll() is not None:
                raise Failure(f"the program ended with status {self.proc.returncode}")
            found = self.xdotool("search", "--name", name).split()
            if found:
                return found[0]
            time.sleep(0.25)
        raise Failure(f"no window named {name} within {seconds} s")

    def click(self, x, y, pause=1.0):
        self.xdotool("mousemove", "--window", self.window, x, y, "click", "1")
        time.sleep(pause)

    def key(self, name):
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", name)
        time.sleep(0.3)

    def scroll_menu_down(self):
        self.xdotool("mousemove", "--window", self.window, MENU_X, 500)
        for _ in range(10):
            self.xdotool("click", "5")
        time.sleep(1)

    def print_to_file(self, button):
        """Clicks the print button, prints to a file in the GTK dialog; returns the PDF's path."""
        outputs = [os.path.join(d, "output.pdf") for d in (self.app, self.home, os.path.join(self.home, "Documents"))]
        for path in outputs:
            if os.path.exists(path):
                os.remove(path)
        self.click(*button, pause=0.5)
        dialog = self.find("^Print$", 30)
        # No window manager here: give the dialog the keyboard, choose the file printer, print.
        self.xdotool("windowfocus", "--sync", dialog)
        self.xdotool("key", "Down")
        time.sleep(0.3)
        self.xdotool("key", "Return")
        until = time.time() + 60
        while time.time() < until:
            for path in outputs:
                if os.path.exists(path) and os.path.getsize(path) > 0 and not self.xdotool("search", "--name", "^Print$"):
                    time.sleep(1)  # the file is written before the dialog's operation ends
                    return path
            time.sleep(0.25)
        raise Failure("the print dialog wrote no PDF file")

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
    for k, text in enumerate(pages, 1):
        footers = re.findall(r"(\d+)\s*/\s*(\d+)", text)
        if not footers or tuple(map(int, footers[-1])) != (k, len(pages)):
            raise Failure(f"{name}: page {k} of {len(pages)} ends in {footers[-1] if footers else 'no footer'}")


def check_once(name, pages, keys):
    text = "\n".join(pages)
    wrong = {key: text.count(key) for key in keys if text.count(key) != 1}
    if wrong:
        raise Failure(f"{name}: rows not printed exactly once: {wrong}")


def print_checked(desktop, open_screen, button, check, attempts=3):
    """Opens the screen, prints it and checks the PDF. A busy machine may print
    before the screen has loaded its rows, so a failed check is tried again
    with longer waits; a print that loses rows or adds sheets fails every time."""
    for attempt in range(attempts):
        wait = 4 * 2 ** attempt
        try:
            open_screen(wait)
            check(pdf_pages(desktop.print_to_file(button)))
            return
        except Failure as failure:
            if attempt == attempts - 1:
                raise
            print(f"window_print: attempt {attempt + 1} failed ({failure}); again after {wait} s", file=sys.stderr)
            time.sleep(wait)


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

        def choose_member(wait):
            desktop.key("Escape")  # the print confirmation of an earlier attempt
            desktop.click(*RECEIPT_MEMBER_FIELD)
            desktop.click(*RECEIPT_FIRST_MEMBER, pause=wait)

        print_checked(desktop, lambda wait: desktop.click(MENU_X, MENU_Y["journal"], pause=wait),
                      PRINT_BUTTON["journal"], journal)
        print_checked(desktop, lambda wait: desktop.click(MENU_X, MENU_Y["offerings"], pause=wait),
                      PRINT_BUTTON["offerings"], offerings)
        desktop.scroll_menu_down()
        desktop.click(MENU_X, MENU_Y["receipt"], pause=3)
        print_checked(desktop, choose_member, PRINT_BUTTON["receipt"], receipt)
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
