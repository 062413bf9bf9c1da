#!/usr/bin/env python3
"""Closing the real window while an import sends its rows, through a window manager.

Runs against a copy of selvane-ledger that is up on DISPLAY, managed by a
window manager (openbox), with its data root's database at DB and both on
the session bus in DBUS_SESSION_BUS_ADDRESS (see window_dialogs.py). One
step a run, as the window test session starts the program for each:

  declined   imports a workbook of 300 offerings on 헌금관리 and, mid-way,
             asks the window to close as its close button does (the window
             manager's _NET_CLOSE_WINDOW): the program's own dialog asks;
             취소 leaves the import running to its end, every row stored
             once; then a close ends the program without a question.
  accepted   the same import again, closed mid-way by Alt+F4 (the window
             manager's binding); 확인 closes the window at once.
  named-cut  at the next start, 헌금관리 names the cut import: the file, how
             many rows were stored, and the first row not known to be stored;
             closed, the word goes.
  killed     another import, the program killed mid-way (SIGKILL, its page's
             process with it) while a row is held.
  named-kill at the next start, 헌금관리 names that import as named-cut does,
             with the rows that were stored when it was killed.

Mid-way is held by a mechanism, not by time: once the first rows are stored,
this script takes the database's write lock, so the next row waits in the
program; it then asks for the close, and makes sure the window manager has
sent it on (a change of the manager's own state, asked after the close and
seen done, comes after it); only then does it let the lock go. The close
request is then in the program's queue ahead of the reply to every later
row, and the import has rows left.

Usage: window_close.py DB WORKDIR declined|accepted|named-cut|killed|named-kill
Needs what window_dialogs.py needs, and wmctrl.
"""
import os
import re
import signal
import sqlite3
import sys
import zipfile
from xml.sax.saxutils import escape

from window_atspi import NAMED, Atspi, Failure, GLib, descendants, find, run, states, text, wait_for, windows
from window_dialogs import OFFERINGS, Window

ROWS = 300
ITEM = "헌금"
ASKED = ("엑셀 불러오기가 아직 끝나지 않았습니다", "그래도 닫으시겠습니까?")


def workbook(path, prefix):
    """An .xlsx of ROWS offerings of today to donors `prefix`1…, in the account ITEM."""
    import datetime

    today = datetime.date.today().isoformat()

    def cell(col, row, value):
        if isinstance(value, int):
            return f'<c r="{col}{row}"><v>{value}</v></c>'
        return f'<c r="{col}{row}" t="inlineStr"><is><t>{escape(value)}</t></is></c>'

    lines = [("날짜", "성명", "항목", "금액")] + [(today, f"{prefix}{k}", ITEM, 1000 + k) for k in range(1, ROWS + 1)]
    sheet = "".join(f'<row r="{r}">' + "".join(cell(c, r, v) for c, v in zip("ABCD", line)) + "</row>"
                    for r, line in enumerate(lines, 1))
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    with zipfile.ZipFile(path, "w") as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/>'
                   '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.'
                   'spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType='
                   '"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/'
                   f'2006/relationships"><Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/>'
                   '</Relationships>')
        z.writestr("xl/workbook.xml", f'<?xml version="1.0"?><workbook {ns} xmlns:r="{rel}"><sheets><sheet name="헌금" '
                   'sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
                   f'openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="{rel}/worksheet" '
                   'Target="worksheets/sheet1.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", f'<?xml version="1.0"?><worksheet {ns}><sheetData>{sheet}</sheetData>'
                   '</worksheet>')


class Closing(Window):
    def __init__(self, db):
        super().__init__(db, None)

    def stored(self, prefix):
        """The donors of `prefix` stored, one name per offering."""
        with sqlite3.connect(self.db, timeout=10) as con:
            return [r[0] for r in con.execute("SELECT donor_name FROM donations WHERE donor_name LIKE ?", (prefix + "%",))]

    def put_account(self):
        with sqlite3.connect(self.db, timeout=10) as con:
            if not con.execute("SELECT 1 FROM account_structure WHERE account_name = ?", (ITEM,)).fetchone():
                con.execute("INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, "
                            "level) VALUES ('110000', ?, 'income', '11', 1)", (ITEM,))

    def shows(self, words):
        """The page's element whose text holds `words`, or None."""
        for node in descendants(self.frame):
            try:
                if words in text(node):
                    return node
            except GLib.Error:
                continue
        return None

    def other_windows(self):
        return [i for i in run("xdotool", "search", "--onlyvisible", "--name", ".").split() if i != self.id]

    def choose_file(self, path):
        """Picks `path` in the web view's file chooser: its location field (Ctrl+L) set to it, then its Open."""
        self.press("엑셀 불러오기")
        self.press("파일 선택")
        xid = wait_for("the file chooser", lambda: next(iter(self.other_windows()), None))
        chooser = wait_for("the file chooser's accessible",
                           lambda: next((n for n in windows() if n.get_role_name() == "file chooser"), None))
        run("xdotool", "windowfocus", "--sync", xid)
        run("xdotool", "key", "ctrl+l")

        def location():
            return next((n for n in descendants(chooser) if n.get_role_name() == "text" and "showing" in states(n)), None)

        entry = wait_for("the file chooser's location field", location)
        Atspi.EditableText.set_text_contents(entry, path)
        wait_for("the path in the location field", lambda: text(entry) == path)
        Atspi.Action.do_action(wait_for("the file chooser's Open", lambda: find(chooser, "push button", "Open")), 0)
        wait_for("the file chooser to close", lambda: xid not in self.other_windows())

    def import_rows(self, path):
        self.choose_file(path)
        wait_for("the preview", lambda: self.shows(f"미리보기 (총 {ROWS}개 행)"))
        self.press("불러오기")

    def wm_done(self):
        """Waits until the window manager has done everything asked of it before: it changes its own count of
        desktops and back, each seen done."""
        count = run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS").split()[-1]
        other = str(int(count) + 1)
        for want in (other, count):
            run("wmctrl", "-n", want)
            wait_for(f"the window manager to have {want} desktops",
                     lambda: run("xprop", "-root", "_NET_NUMBER_OF_DESKTOPS").split()[-1] == want)

    def close_mid_way(self, prefix, close):
        """Once the import has stored its first rows, closes the window by `close` while a row is held."""
        self.mid_way(prefix, lambda: (close(), self.wm_done()))
        return self.dialog(ASKED, ["취소", "확인"], False)

    def mid_way(self, prefix, act):
        """Once the import has stored its first rows, acts while the next row is held in the program."""
        wait_for("the import's first rows", lambda: len(self.stored(prefix)) >= 3)
        lock = sqlite3.connect(self.db, timeout=10, isolation_level=None)
        try:
            lock.execute("BEGIN IMMEDIATE")
            held = len(self.stored(prefix))
            if held >= ROWS - 1:
                raise Failure(f"the import stored {held} of {ROWS} rows before it could be held")
            act()
        finally:
            if lock.in_transaction:
                lock.execute("COMMIT")
            lock.close()

    def gone(self):
        wait_for("the window to close", lambda: not run("xdotool", "search", "--onlyvisible", "--name", NAMED).split())


def close_button(w):
    return lambda: run("wmctrl", "-i", "-c", w.id)


def alt_f4(w):
    def close():
        run("xdotool", "windowfocus", "--sync", w.id)
        run("xdotool", "key", "alt+F4")
    return close


def main():
    db, work, step = sys.argv[1], sys.argv[2], sys.argv[3]
    w = Closing(db)
    w.put_account()
    if step == "declined":
        path = os.path.join(work, "offerings.xlsx")
        workbook(path, "kept-")
        w.press(OFFERINGS)
        w.import_rows(path)
        asked = w.close_mid_way("kept-", close_button(w))
        w.answer(asked, "click 취소")
        wait_for("the import to end", lambda: w.shows(f"업로드 완료: 성공 {ROWS}개, 실패 0개"), 120)
        names = w.stored("kept-")
        if len(names) != ROWS or len(set(names)) != ROWS:
            raise Failure(f"after 취소: {len(names)} offerings of {len(set(names))} donors stored, expected {ROWS} once each")
        # Nothing runs now: a close closes at once.
        close_button(w)()
        w.gone()
    elif step == "accepted":
        path = os.path.join(work, "cut.xlsx")
        workbook(path, "cut-")
        w.press(OFFERINGS)
        w.import_rows(path)
        _xid, node = w.close_mid_way("cut-", alt_f4(w))
        # 확인 closes the window with its question.
        w.press_node(find(node, "push button", "확인"), "확인")
        w.gone()
        with open(os.path.join(work, "cut.stored"), "w") as f:
            f.write("\n".join(w.stored("cut-")))
    elif step == "killed":
        path = os.path.join(work, "kill.xlsx")
        workbook(path, "kill-")
        w.press(OFFERINGS)
        w.import_rows(path)
        pid = int(run("xdotool", "getwindowpid", w.id))
        # The program runs in a session of its own: its page's process goes with it.
        w.mid_way("kill-", lambda: os.killpg(pid, signal.SIGKILL))
        w.gone()
        with open(os.path.join(work, "kill.stored"), "w") as f:
            f.write("\n".join(w.stored("kill-")))
    elif step.startswith("named-"):
        name = step.split("-", 1)[1]
        donors = set(open(os.path.join(work, f"{name}.stored")).read().split())
        w.press(OFFERINGS)
        notice = wait_for("the word on the cut import", lambda: w.shows("끊겼습니다"))
        said = text(notice)
        # What it says stored are the rows stored; the row it names next was stored only if it says it was on its way.
        told = re.match(rf"지난 엑셀 불러오기가 끝나기 전에 끊겼습니다: {name}\.xlsx, {ROWS}행 중 (\d+)행 저장\.\s*"
                        rf"(\d+)행부터는 저장되었는지 알 수 없습니다( \(\d+행은 보내는 중이었습니다\))?\.", said)
        if not told:
            raise Failure(f"the screen says {said!r}")
        stored, next_row, on_its_way = int(told[1]), int(told[2]), bool(told[3])
        first = {f"{name}-{k}" for k in range(1, stored + 1)}
        if next_row != stored + 2 or not (donors == first or (on_its_way and donors == first | {f"{name}-{stored + 1}"})):
            raise Failure(f"the screen says {said!r}, while the rows {sorted(donors, key=len)[-3:]}… ({len(donors)}) are stored")
        # Closed once read, the word goes for good.
        w.press("Close")
        wait_for("the word to go", lambda: not w.shows("끊겼습니다"))
    else:
        raise Failure(f"no step {step!r}")


if __name__ == "__main__":
    try:
        main()
    except (Failure, GLib.Error) as e:
        print(f"window_close: FAIL: {sys.argv[3] if len(sys.argv) > 3 else ''}: {e}", file=sys.stderr)
        sys.exit(1)
