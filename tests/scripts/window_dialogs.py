#!/usr/bin/env python3
"""The page's questions in the real window's own dialogs.

Runs against a copy of selvane-ledger that is up on DISPLAY with its data
root's database at DB, both on the session bus in DBUS_SESSION_BUS_ADDRESS
(the page's and the dialogs' buttons are found through the accessibility
bus, so no layout is assumed). It puts a few offerings into the books, and
asks the page's questions: a row's delete on the offerings screen, the test
data's confirm and the reset's prompt on the system settings screen. For
each dialog it checks

  - its title is the window's, it is transient for the window and modal,
  - it shows the page's whole question and the buttons 취소 and 확인 (and an
    entry for the prompt),

that the answer reaches the page: 취소 (Escape, or a click) changes nothing,
확인 (Return, or a click) deletes the offering or adds the test member, and
the reset's word in the entry runs the reset; and that only a hand that saw
the question answers it: the question asked by Enter on a focused button,
pressed twice 60 ms apart or held 1.1 s (the X server repeats a held key
from 660 ms every 40 ms), stays open through the rest of that press, and a
deliberate answer after it decides. A question declined stays declined: the
rest of the press that asked, which may reach the page before its question
shows, asks nothing again, and a deliberate Enter later asks anew. A key held
down in the prompt's entry
repeats there: the program hears the repeats, and keeps only those of a
press from before the question.

Every step waits for what it needs (a button, a dialog, a row) up to a bound.
A question's effect is judged once the next question is shown: the page's
commands and its questions travel to the program in the order they are made.

Usage: window_dialogs.py DB [SHOTS_DIR]   (SHOTS_DIR keeps a screenshot of each dialog)
Needs the system python3 with GObject introspection for Atspi, xdotool, xprop
and ImageMagick's import.
"""
import datetime
import json
import os
import sqlite3
import sys
import time

from window_atspi import NAMED, TITLE, Atspi, Failure, GLib, descendants, find, run, states, wait_for, windows
from window_atspi import Window as MainWindow

SETTINGS = "시스템설정"
OFFERINGS = "헌금관리"
DELETE = "삭제"
TEST_DATA = "테스트 데이터 생성"
RESET = "DB 초기화"
RESET_WORD = "초기화"
RESET_QUESTION = "현재 V4 데이터베이스를 깨끗한 기본 DB로 초기화합니다."
OFFERING_COUNT = 5
# The longest pause between two presses of one gesture, in seconds: the page's and the window's figure.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "frontend", "src", "lib",
                       "gestureSpan.json"), encoding="utf-8") as span:
    SPAN = json.load(span)["doublePressMs"] / 1000


class Window(MainWindow):
    def __init__(self, db, shots):
        super().__init__()
        self.db = db
        self.shots = shots
        self.screen = None  # the menu entry last chosen

    def books(self):
        """The members and the offerings in the books."""
        with sqlite3.connect(self.db, timeout=10) as con:
            return tuple(con.execute(f"SELECT count(*) FROM {table}").fetchone()[0] for table in ("members", "donations"))

    def put_offerings(self):
        """A few offerings of today, in an income account of their own."""
        with sqlite3.connect(self.db, timeout=10) as con:
            account = con.execute("INSERT INTO account_structure (account_code, account_name, account_type, gwan_code, "
                                  "level) VALUES ('110000', '헌금', 'income', '11', 1)").lastrowid
            con.executemany("INSERT INTO donations (donation_date, donor_name, account_id, amount) VALUES (?, ?, ?, ?)",
                            [(datetime.date.today().isoformat(), f"헌금자{k}", account, 10000 + k)
                             for k in range(OFFERING_COUNT)])

    def dialog(self, question, buttons, entry):
        """Waits for the program's dialog asking `question` (how it begins and ends) and checks it; returns its X id
        and its accessible."""
        begins, ends = question

        def ask():
            ids = [i for i in run("xdotool", "search", "--onlyvisible", "--name", NAMED).split() if i != self.id]
            return ids[0] if ids else None

        try:
            xid = wait_for(f"a dialog asking {begins!r}", ask)
        except Failure as e:
            others = [run("xdotool", "getwindowname", i) for i in run("xdotool", "search", "--onlyvisible", "--name", ".")
                      .split() if i != self.id]
            raise Failure(f"{e}; the other windows shown: {others}; members and offerings now {self.books()}") from None

        def accessible():
            if xid not in run("xdotool", "search", "--onlyvisible", "--name", NAMED).split():
                raise Failure(f"the question {begins!r} closed before it was answered: the press that asked it answered it"
                              f" (members and offerings now {self.books()})")
            return shown_dialog()

        node = wait_for("its accessible", accessible)
        if run("xdotool", "getwindowname", xid) != TITLE:
            raise Failure(f"the dialog is titled {run('xdotool', 'getwindowname', xid)!r}")
        transient = run("xprop", "-id", xid, "WM_TRANSIENT_FOR").split()[-1]
        if int(transient, 16) != int(self.id):
            raise Failure(f"the dialog is transient for {transient}, not the window {hex(int(self.id))}")
        if "modal" not in states(node):
            raise Failure("the dialog is not modal")
        texts = [n.get_name() for n in descendants(node) if n.get_role_name() == "label"]
        if not any(t.startswith(begins) and t.endswith(ends) for t in texts):
            raise Failure(f"the dialog does not show the whole question {begins!r} … {ends!r}: {texts}")
        shown = [n.get_name() for n in descendants(node) if n.get_role_name() == "push button"]
        if shown != buttons:
            raise Failure(f"the dialog's buttons are {shown}, expected {buttons}")
        entries = sum(1 for n in descendants(node) if n.get_role_name() == "text")
        if entries != (1 if entry else 0):
            raise Failure(f"the dialog has {entries} entries")
        if self.shots:
            run("import", "-window", xid, os.path.join(self.shots, f"dialog-{len(os.listdir(self.shots))}.png"))
        return xid, node

    def ask_by_keys(self, node, what, keys):
        """Gives the page's button `node` the keyboard focus and presses `keys` (an xdotool command line) on it."""
        run("xdotool", "windowfocus", "--sync", self.id)
        given = time.monotonic()
        self.into_view(node, what)
        Atspi.Component.grab_focus(node)
        wait_for(f"{what} to have the focus", lambda: node.get_state_set().contains(Atspi.StateType.FOCUSED))
        # The hand presses a while after it gave the window the keyboard: the page takes a key whose
        # release a question kept (the engine then marks its next press a repeat) within the span after
        # the keyboard came back for a key held down meanwhile.
        time.sleep(max(0.0, given + 2 * SPAN - time.monotonic()))
        run("xdotool", *keys)

    def still_open(self, asked, hand):
        """The question is open still, the hand's press over and gone to the program."""
        xid, node = asked
        if set(run("xdotool", "search", "--onlyvisible", "--name", NAMED).split()) != {self.id, xid} or not shown_dialog():
            raise Failure(f"the question was answered by {hand} that asked it")

    def none_asked(self, answered):
        """No question stands before the hand asks: the press that asked the one before asked nothing again."""
        others = [i for i in run("xdotool", "search", "--onlyvisible", "--name", NAMED).split() if i != self.id]
        if others or shown_dialog():
            raise Failure(f"a question stands before the hand asks, {answered}: the press that asked it before asked again"
                          f" (members and offerings now {self.books()})")

    def answer(self, asked, how, text=None):
        """Answers the dialog by a key (focused on the dialog) or a click on its button (`click 확인`), after putting
        `text` in its entry."""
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
        if how.startswith("click "):
            button = find(node, "push button", how.split(" ", 1)[1])
            self.press_node(button, how)
        else:
            run("xdotool", "key", how)
        wait_for("the dialog to close", lambda: run("xdotool", "search", "--onlyvisible", "--name", NAMED).split()
                 == [self.id])

    def repeats_in_entry(self, asked):
        """A key held down in the prompt's entry after the question appeared types itself again and again."""
        xid, node = asked
        run("xdotool", "windowfocus", "--sync", xid)
        entry = next(n for n in descendants(node) if n.get_role_name() == "text")
        Atspi.EditableText.set_text_contents(entry, "")
        run("xdotool", *HOLD_X)
        typed = wait_for("the held key's letters in the entry", lambda: Atspi.Text.get_text(entry, 0, -1))
        if len(typed) < 2 or set(typed) != {"x"}:
            raise Failure(f"a key held {HOLD_X[3]} s in the prompt's entry typed {typed!r}: no repeats arrive")

    def expect_books(self, books, when):
        got = self.books()
        if got != books:
            raise Failure(f"{when}: members and offerings {got}, expected {books}")

    def wait_books(self, books, when):
        try:
            wait_for(when, lambda: self.books() == books)
        except Failure:
            self.expect_books(books, when)


def shown_dialog():
    """The program's dialog on the screen, among the program's windows only: the page waits for the answer, so its
    own elements answer nobody meanwhile."""
    return next((n for n in windows() if n.get_role_name() in ("alert", "dialog") and "showing" in states(n)), None)


# The page's questions: the screen, the button that asks (clicked this far
# across it), how the question begins and ends, and whether it has an entry.
QUESTIONS = {
    "delete": (OFFERINGS, DELETE, 0.5, ("헌금 헌금자", "원을 삭제하시겠습니까?"), False),
    "test data": (SETTINGS, TEST_DATA, 0.25, ("테스트용 더미 데이터를 생성할까요?\n", "실제 운영 전 기능 확인에만 사용하십시오."), False),
    "reset": (SETTINGS, RESET, 0.75, (RESET_QUESTION + "\n", "계속하려면 초기화 를 입력하세요."), True),
}

# How a hand asks: a click, or Enter on the focused button as a keyboard
# sends it (xdotool's own delays): once, twice 60 ms from press to press, a
# bounce 1 ms apart (its second stroke reaches the page before the question
# shows), or the key held 1.1 s, past the X server's first repeats.
HANDS = {
    "a click": None,
    "Enter": ("key", "Return"),
    "Enter twice": ("key", "--delay", "60", "Return", "Return"),
    "Enter bounced": ("key", "--delay", "1", "Return", "Return"),
    "Enter held": ("keydown", "Return", "sleep", "1.1", "keyup", "Return"),
}
HOLD_X = ("keydown", "x", "sleep", "1.1", "keyup", "x")
READING = 1.0  # seconds a hand takes to read a question before it answers, after its own press has ended
# Seconds a hand takes after answering before it presses on the page again: a
# press at the asking press's spot within the page's gesture span of the answer
# goes on the gesture that asked (the presses a hand went on with meanwhile).
# By then a question that the rest of the asking press asked again would stand.
AFTER_ANSWER = 2 * SPAN

# Each step asks a question and answers it: how the hand asks, the answer
# (a key, or a click on a button of the dialog), the text typed first, and
# the members and offerings the answer leaves (judged once the next question
# is shown, the last awaited). A question asked by Enter is open still once
# the hand has ended and read it, and a deliberate 확인 after that decides.
# A question declined stays so: the rest of the press that asked (a second
# stroke or repeats that reached the page before the question showed) asks
# nothing again, and the next question is asked by a press of its own.
STEPS = [
    ("delete", "Enter twice", "click 확인", None, (0, 4)),
    ("delete", "Enter held", "Return", None, (0, 3)),
    ("delete", "a click", "click 취소", None, (0, 3)),
    ("delete", "Enter bounced", "click 취소", None, (0, 3)),
    ("delete", "Enter twice", "Escape", None, (0, 3)),
    ("delete", "Enter", "Return", None, (0, 2)),
    ("delete", "Enter twice", "Return", None, (0, 1)),
    ("delete", "Enter held", "click 확인", None, (0, 0)),
    ("test data", "a click", "Escape", None, (0, 0)),
    ("reset", "a click", "Escape", None, (0, 0)),
    ("test data", "Enter held", "Return", None, (1, 0)),
    ("reset", "a click", "Escape", None, (1, 0)),
    ("test data", "Enter twice", "click 확인", None, (1, 0)),
    ("test data", "a click", "click 취소", None, (1, 0)),
    ("reset", "Enter held", "Return", RESET_WORD, (0, 0)),
]


def ask_and_answer(w, which, hand, how, text, books, answered):
    """One step: asks the question as the hand does, checks it and the books so far, and answers it."""
    menu, button, across, question, entry = QUESTIONS[which]
    w.none_asked(answered)
    if menu != w.screen:
        w.press(menu, 0.5)
        w.screen = menu
    node = wait_for(f"the push button {button}", lambda: find(w.frame, "push button", button))
    if HANDS[hand] is None:
        w.press_node(node, f"the push button {button}", across)
    else:
        w.ask_by_keys(node, f"the push button {button}", HANDS[hand])
    asked = w.dialog(question, ["취소", "확인"], entry)
    if HANDS[hand] is not None:
        time.sleep(READING)
        w.still_open(asked, hand)
    w.expect_books(books, answered)
    if entry:
        w.repeats_in_entry(asked)
    w.answer(asked, how, text)


def main():
    db = sys.argv[1]
    shots = sys.argv[2] if len(sys.argv) > 2 else None
    w = Window(db, shots)
    w.put_offerings()
    books, answered = (0, OFFERING_COUNT), "with the offerings put in"
    for k, (which, hand, how, text, after) in enumerate(STEPS, 1):
        try:
            ask_and_answer(w, which, hand, how, text, books, answered)
            time.sleep(AFTER_ANSWER)
        except (Failure, GLib.Error) as e:
            raise Failure(f"step {k}, the {which} question asked by {hand}, answered by {how}: {e}") from None
        books, answered = after, f"after {how}" + (f" on {text!r}" if text else "") + f" in the {which} question"
    w.wait_books(books, answered)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        if len(sys.argv) > 2:
            run("import", "-window", "root", os.path.join(sys.argv[2], "failed.png"))
        print(f"window_dialogs: FAIL: {e}", file=sys.stderr)
        sys.exit(1)
