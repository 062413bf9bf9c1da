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
import re
import sqlite3
import subprocess
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TITLE = "셀바네(Selvane) 교회재정 프로그램"
MENU = "시스템설정"
TEST_DATA = "테스트 데이터 생성"
RESET = "DB 초기화"
RESET_WORD = "초기화"
TEST_DATA_QUESTION = "테스트용 더미 데이터를 생성할까요?"  # how the page's question begins
RESET_QUESTION = "현재 V4 데이터베이스를 깨끗한 기본 DB로 초기화합니다."
NAMED = f"^{re.escape(TITLE)}$"  # the pattern xdotool finds the program's windows by
BOUND = 30  # seconds any one awaited thing may take


class Failure(Exception):
    pass


def run(*args):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True).stdout.strip()


def wait_for(what, probe, seconds=BOUND):
    until = time.monotonic() + seconds
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > until:
            raise Failure(f"{what}: not within {seconds} s")
        time.sleep(0.1)


def program():
    desktop = Atspi.get_desktop(0)
    for k in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(k)
        if app and app.get_name() == "com.selvane.parish.ledger":
            return app
    return None


def descendants(node, depth=0):
    """The tree under node; parts that go away while it is walked are left out."""
    if node is None or depth > 60:
        return
    yield node
    try:
        children = [node.get_child_at_index(k) for k in range(node.get_child_count())]
    except GLib.Error:
        return
    for child in children:
        yield from descendants(child, depth + 1)


def states(node):
    s = node.get_state_set()
    return {name for name, state in (("showing", Atspi.StateType.SHOWING), ("enabled", Atspi.StateType.ENABLED),
                                     ("modal", Atspi.StateType.MODAL)) if s.contains(state)}


def label(node):
    """The element's name as read: a button's icon stands in it as a zero-width space."""
    return node.get_name().replace("\u200b", "").strip()


def find(root, role, name):
    """An enabled element of `role` named `name` under root, or None."""
    for node in descendants(root):
        try:
            if node.get_role_name() == role and label(node) == name and "enabled" in states(node):
                return node
        except GLib.Error:
            continue  # gone while walked
    return None


def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def settled(node):
    """The element's extents once it has stopped moving (the page scrolls smoothly)."""
    last = [None]

    def still():
        now = extents(node)
        same, last[0] = now == last[0], now
        return now if same else None

    return wait_for("an element to stop moving", lambda: (time.sleep(0.2), still())[1])


class Window:
    def __init__(self, db, shots):
        self.db = db
        self.shots = shots
        ids = wait_for("the main window", lambda: run("xdotool", "search", "--onlyvisible", "--name", NAMED).split())
        self.id = ids[0]
        self.frame = wait_for("the main window's accessible frame",
                              lambda: find(program(), "frame", TITLE) if program() else None)

    def members(self):
        with sqlite3.connect(self.db, timeout=10) as con:
            return con.execute("SELECT count(*) FROM members").fetchone()[0]

    def press(self, name, across):
        """Brings the page's button `name` into view with the mouse wheel and clicks it `across` its width
        (0 to 1). The page takes quick presses at one spot for one gesture, which runs once: each of the
        test's buttons is pressed at a spot of its own, wherever the page has scrolled it to."""
        button = wait_for(f"the button {name}", lambda: find(self.frame, "push button", name))
        height = extents(self.frame)[3]
        at = settled(button)
        for _ in range(40):
            x, y, w, h = at
            if y >= 0 and y + h <= height:
                break
            run("xdotool", "mousemove", x + w // 2, height // 2, "click", "5" if y + h > height else "4")
            wait_for(f"the button {name} to scroll", lambda: extents(button) != at)
            at = settled(button)
        else:
            raise Failure(f"the button {name} stays out of view at {at}")
        run("xdotool", "mousemove", x + int(w * across), y + h // 2, "click", "1")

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
            app = program()
            windows = [app.get_child_at_index(k) for k in range(app.get_child_count())] if app else []
            return next((n for n in windows if n and n.get_role_name() in ("alert", "dialog")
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
