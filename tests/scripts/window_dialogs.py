#!/usr/bin/env python3
"""The page's questions in the real window's own dialogs.

Runs against a copy of selvane-ledger that is up on DISPLAY with its data
root's database at DB, both on the session bus in DBUS_SESSION_BUS_ADDRESS
(the page's and the dialogs' buttons are found through the accessibility
bus, so no layout is assumed). On the system settings screen it asks the
page's two kinds of question, the test data's confirm and the reset's prompt,
and for each dialog checks

  - its title is the window's, it is transient for the window and modal,
  - it shows the page's whole question and the buttons 취소 and 확인 (and an
    entry for the prompt),

and that the answer reaches the page: 취소 (Escape) changes nothing, 확인
(Return) adds the test member, and the reset's word in the entry runs the
reset.

Every step waits for what it needs (a button, a dialog, a row) up to a bound.
A question's effect is judged once the next question is shown: the page's
commands and its questions travel to the program in the order they are made.

Usage: window_dialogs.py DB [SHOTS_DIR]   (SHOTS_DIR keeps a screenshot of each dialog)
Needs the system python3 with GObject introspection for Atspi, xdotool, xprop
and ImageMagick's import.
"""
import os
import sqlite3
import sys

from window_atspi import NAMED, TITLE, Atspi, Failure, descendants, run, states, wait_for, windows
from window_atspi import Window as MainWindow

MENU = "시스템설정"
TEST_DATA = "테스트 데이터 생성"
RESET = "DB 초기화"
RESET_WORD = "초기화"
TEST_DATA_QUESTION = "테스트용 더미 데이터를 생성할까요?"  # how the page's question begins
RESET_QUESTION = "현재 V4 데이터베이스를 깨끗한 기본 DB로 초기화합니다."


class Window(MainWindow):
    def __init__(self, db, shots):
        super().__init__()
        self.db = db
        self.shots = shots

    def members(self):
        with sqlite3.connect(self.db, timeout=10) as con:
            return con.execute("SELECT count(*) FROM members").fetchone()[0]

    def dialog(self, question, buttons, entry):
        """Waits for the program's dialog asking `question` (its first line) and checks it; returns its X id."""
        def ask():
            ids = [i for i in run("xdotool", "search", "--onlyvisible", "--name", NAMED).split() if i != self.id]
            return ids[0] if ids else None

        try:
            xid = wait_for(f"a dialog asking {question!r}", ask)
        except Failure as e:
            others = [run("xdotool", "getwindowname", i) for i in run("xdotool", "search", "--onlyvisible", "--name", ".")
                      .split() if i != self.id]
            raise Failure(f"{e}; the other windows shown: {others}") from None
        # Among the program's windows only: the page waits for the answer, so
        # its own elements answer nobody meanwhile.
        def shown():
            return next((n for n in windows() if n.get_role_name() in ("alert", "dialog")
                         and "showing" in states(n)), None)

        node = wait_for("its accessible", shown)
        if run("xdotool", "getwindowname", xid) != TITLE:
            raise Failure(f"the dialog is titled {run('xdotool', 'getwindowname', xid)!r}")
        transient = run("xprop", "-id", xid, "WM_TRANSIENT_FOR").split()[-1]
        if int(transient, 16) != int(self.id):
            raise Failure(f"the dialog is transient for {transient}, not the window {hex(int(self.id))}")
        if "modal" not in states(node):
            raise Failure("the dialog is not modal")
        texts = [n.get_name() for n in descendants(node) if n.get_role_name() == "label"]
        if not any(t.startswith(question) and "\n" in t for t in texts):
            raise Failure(f"the dialog does not show the whole question {question!r}: {texts}")
        shown = [n.get_name() for n in descendants(node) if n.get_role_name() == "push button"]
        if shown != buttons:
            raise Failure(f"the dialog's buttons are {shown}, expected {buttons}")
        entries = sum(1 for n in descendants(node) if n.get_role_name() == "text")
        if entries != (1 if entry else 0):
            raise Failure(f"the dialog has {entries} entries")
        if self.shots:
            run("import", "-window", xid, os.path.join(self.shots, f"dialog-{len(os.listdir(self.shots))}.png"))
        return xid, node

    def answer(self, asked, key, text=None):
        """Answers the dialog with `key`, after putting `text` in its entry."""
        xid, node = asked
        run("xdotool", "windowfocus", "--sync", xid)
        if text is not None:
            # Through the accessibility bus: xdotool types Hangul by remapping a
            # key for a moment, and the program may read the key after the
            # mapping is back.
            entry = next(n for n in descendants(node) if n.get_role_name() == "text")
            Atspi.EditableText.set_text_contents(entry, text)
            typed = Atspi.Text.get_text(entry, 0, -1)
            if typed != text:
                raise Failure(f"the entry holds {typed!r}, not {text!r}")
        run("xdotool", "key", key)
        wait_for("the dialog to close", lambda: run("xdotool", "search", "--onlyvisible", "--name", NAMED).split()
                 == [self.id])

    def expect_members(self, n, when):
        got = self.members()
        if got != n:
            raise Failure(f"{when}: {got} members, expected {n}")

    def wait_members(self, n, when):
        try:
            wait_for(when, lambda: self.members() == n)
        except Failure:
            self.expect_members(n, when)


# The page's two questions: the button that asks (pressed this far across it),
# how the question begins, and whether it has an entry.
QUESTIONS = {
    "test data": (TEST_DATA, 0.25, TEST_DATA_QUESTION, False),
    "reset": (RESET, 0.75, RESET_QUESTION, True),
}

# Each step asks a question and answers it: the key, the text typed first, the
# members once the question is shown (the previous answer's effect, settled by
# then) and the members the answer brings (awaited). The two kinds take turns,
# so each 취소 is judged while its 확인 would change the count.
STEPS = [
    ("test data", "Escape", None, 0, 0),
    ("reset", "Escape", None, 0, 0),
    ("test data", "Return", None, 0, 1),
    ("reset", "Escape", None, 1, 1),
    ("test data", "Escape", None, 1, 1),
    ("reset", "Return", RESET_WORD, 1, 0),
]


def main():
    db = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    w = Window(db, shots)
    w.press(MENU, 0.5)
    answered = "at start"
    for which, key, text, asked_with, answered_with in STEPS:
        button, across, question, entry = QUESTIONS[which]
        w.press(button, across)
        asked = w.dialog(question, ["취소", "확인"], entry)
        w.expect_members(asked_with, answered)
        w.answer(asked, key, text)
        answered = f"after {key}" + (f" on {text!r}" if text else "") + f" in the {which} question"
        w.wait_members(answered_with, answered)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        if len(sys.argv) > 2:
            run("import", "-window", "root", os.path.join(sys.argv[2], "failed.png"))
        print(f"window_dialogs: FAIL: {e}", file=sys.stderr)
        sys.exit(1)
