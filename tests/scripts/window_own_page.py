#!/usr/bin/env python3
"""Only the program's own page runs in the real window, and only it reaches the commands.

Runs against a copy of selvane-ledger that is up on DISPLAY with its data
root's database at DB, both on the session bus in DBUS_SESSION_BUS_ADDRESS
(the page's elements are found through the accessibility bus), with HOME as
the program's. Checks

  - drops: a small GTK window of this script's own is the drag source, as a
    browser or a mail program is when a hand drags a picture or a link out of
    it; it offers one address at a time as text/uri-list and text/plain, and
    xdotool drags it onto the program's window. Dropped, one after another, on
    the dashboard and then on a half-filled 헌금 등록 dialog (on its title,
    not in a field):
      - a data: HTML page whose script posts to the program's command channel:
        it adds a member, and reads the books' own file to add a member named
        after what it read,
      - an about:blank link, a data: picture, a web address and a local file.
    After each drop (judged once the source has heard the drop finish, which
    the window answers after the engine has decided on the navigation) the
    window still shows the program, the dialog still holds what was typed, and
    the books hold no new member;
  - the web view's menu: on the page, on the logo picture and in a field it
    offers nothing that goes back, reloads, opens or saves (a page, a link, a
    picture); in a field it offers cutting, copying, pasting and selecting;
  - the restore: the file chosen in the program's own file dialog is read
    and restored;
  - the page's own download: the Excel export, its save refused (a file where
    the exports folder belongs and no Downloads folder), falls back to the
    engine's download, which lands the workbook in HOME.

Usage: window_own_page.py DB
Needs the system python3 with GObject introspection for Gtk 3 and Atspi, and xdotool.
"""
import glob
import json
import os
import sqlite3
import subprocess
import sys
import time
import urllib.parse

from window_atspi import Atspi, Failure, GLib, descendants, find, find_all, label, run, settled, states, text, wait_for, windows
from window_atspi import Window as MainWindow

DASHBOARD = "대시보드"
LOGO = "교회 로고"
EXPORT = "엑셀 내보내기"
DOWNLOADED = "브라우저 다운로드 방식으로 처리했습니다."
MEMBERS = "교인관리"
MEMBERS_TITLE = "교인 관리"
SEARCH = "검색"
OFFERINGS_TITLE = "헌금 관리"
SETTINGS = "시스템설정"
RESTORE = "복원 파일 선택"
PICK_TITLE = "복원할 백업 파일을 선택하세요"
OPEN = ("Open", "열기")  # the file dialog's button, as GTK names it (untranslated, or in Korean)
RESTORED = "데이터베이스를 복원했습니다. 화면을 새로고침해 확인하십시오."
BACKED_UP_MEMBER = "백업교인"
# What the web view's own menu offers that leaves, reloads or saves the page.
LEAVING = {"Back", "Forward", "Stop", "Reload", "Open Link", "Open Link in New Window", "Download Linked File",
           "Open Image in New Window", "Save Image As", "Download Image", "Open Frame in New Window",
           "Inspect Element", "Open Video in New Window", "Open Audio in New Window", "Download Video",
           "Download Audio"}
EDITING = {"Cut", "Copy", "Paste", "Select All"}
OFFERINGS = "헌금관리"
ADD_OFFERING = "헌금 등록"
DONOR_FIELD = "헌금자 이름"
AMOUNT_FIELD = "금액"
TYPED = {DONOR_FIELD: "Drop Kim", AMOUNT_FIELD: "12000"}
INTRUDER = "끼어든교인"
READER = "읽힌파일"
SOURCE_AT = (1190, 790)  # the drag source's place on the screen, beside the program's window
PNG = ("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")


def intruding_page(db):
    """A page whose script does what the program's page may: add a member, read a file and say what it read."""
    script = f"""
const channel = window.webkit.messageHandlers.selvane;
const add = (name) => channel.postMessage({{cmd: 'api_request',
  args: {{request: {{method: 'POST', path: '/api/members', body: {{name}}}}}}}});
add({json.dumps(INTRUDER)});
channel.postMessage({{cmd: 'read_file_as_base64', args: {{path: {json.dumps(db)}}}}})
  .then((reply) => add({json.dumps(READER)} + ' ' + JSON.parse(reply)[1].length));
"""
    return "data:text/html;charset=utf-8," + urllib.parse.quote(f"<title>dropped</title><script>{script}</script>")


def dropped_things(db, folder):
    page = os.path.join(folder, "dropped.html")
    with open(page, "w") as f:
        f.write(f"<title>dropped file</title><p>{INTRUDER}</p>")
    return {
        "a page that posts to the channel": intruding_page(db),
        "an about:blank link": "about:blank",
        "a data: picture": "data:image/png;base64," + PNG,
        "a web address": "http://127.0.0.1:9/",
        "a local file": "file://" + urllib.parse.quote(page),
    }


# The drag source, run as a process of its own so that its main loop answers
# the window while this script waits: it reads one address a line, offers it,
# and says "ready X Y" where to press, "end" when a drag has ended.
SOURCE = r"""
import sys
import gi
gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk

offered = [None]
window = Gtk.Window(title="drag source")
window.set_default_size(60, 60)
window.move(int(sys.argv[1]), int(sys.argv[2]))
box = Gtk.EventBox()
box.add(Gtk.Label(label="drag"))
window.add(box)
targets = [Gtk.TargetEntry.new("text/uri-list", 0, 0), Gtk.TargetEntry.new("text/plain", 0, 1)]
box.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY | Gdk.DragAction.LINK)

def data_get(widget, context, data, info, time):
    if info == 0:
        data.set_uris([offered[0]])
    else:
        data.set_text(offered[0], -1)

def say(line):
    print(line, flush=True)

# How the drag ended: dropped on a window that took the drop (and answered it,
# taken or refused), or the kind of failure.
result = ["dropped"]

def failed(widget, context, why):
    if why not in (Gtk.DragResult.SUCCESS, Gtk.DragResult.ERROR):  # the window answered the drop
        result[0] = why.value_nick
    return True  # no animation back to the source

def ended(widget, context):
    say(f"end {result[0]}")
    result[0] = "dropped"

box.connect("drag-data-get", data_get)
box.connect("drag-failed", failed)
box.connect("drag-end", ended)

def next_line(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    offered[0] = line.strip()
    _, x, y = window.get_window().get_origin()
    alloc = box.get_allocation()
    say(f"ready {x + alloc.width // 2} {y + alloc.height // 2}")
    return True

window.connect("map-event", lambda *a: GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, next_line) and False)
window.show_all()
Gtk.main()
"""


class Source:
    def __init__(self):
        self.process = subprocess.Popen([sys.executable, "-c", SOURCE, *map(str, SOURCE_AT)], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def said(self, what):
        line = self.process.stdout.readline().strip()
        if not line.startswith(what):
            raise Failure(f"the drag source said {line!r}, expected {what!r}")
        return line

    def drag(self, uri, x, y):
        """Drags `uri` from the source to (x, y) on the screen and drops it there; returns once the drag has ended."""
        self.process.stdin.write(uri + "\n")
        _, sx, sy = self.said("ready").split()
        sx, sy = int(sx), int(sy)
        run("xdotool", "mousemove", sx, sy, "mousedown", "1")
        steps = 12
        for k in range(1, steps + 1):
            run("xdotool", "mousemove", sx + (x - sx) * k // steps, sy + (y - sy) * k // steps, "sleep", "0.05")
        # The window hears the drag arrive and answers where it lands before the button goes up.
        run("xdotool", "mousemove", x + 1, y + 1, "sleep", "0.3", "mousemove", x, y, "sleep", "0.3", "mouseup", "1")
        how = self.said("end").split()[1]
        if how != "dropped":
            raise Failure(f"the drag of {uri[:40]!r} to {x},{y} ended without a drop on the window: {how}")

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class Window(MainWindow):
    def __init__(self, db):
        super().__init__()
        self.db = db

    def members(self):
        with sqlite3.connect(self.db, timeout=10) as con:
            return [name for (name,) in con.execute("SELECT name FROM members ORDER BY id")]

    def middle(self, node):
        x, y, w, h = settled(node)
        return x + w // 2, y + h // 2

    def field(self, name):
        return wait_for(f"the field {name}", lambda: next(iter(find_all(self.frame, "entry", name)), None))

    def type_into(self, name, value):
        node = self.field(name)
        self.press_node(node, f"the field {name}")
        run("xdotool", "type", "--delay", "30", value)
        wait_for(f"{value!r} in the field {name}", lambda: text(node) == value)

    def right_click(self, x, y):
        """Right-clicks at (x, y); returns the items of the web view's menus showing right after."""
        run("xdotool", "mousemove", x, y, "click", "3")
        return shown_menu_items()

    def field_menu(self, name):
        """The items of the menu a right-click in the field shows (every field has one); closes it."""
        x, y, w, h = settled(self.field(name))
        run("xdotool", "mousemove", x + w // 2, y + h // 2, "click", "3")
        items = wait_for(f"the menu of the field {name}", lambda: [i for i in shown_menu_items() if i] or None)
        run("xdotool", "key", "Escape")
        wait_for(f"the menu of the field {name} to close", lambda: not shown_menu_items())
        return items

    def make_backup(self, path):
        """A copy of the books with one member more, to restore."""
        with sqlite3.connect(self.db, timeout=10) as live, sqlite3.connect(path) as copy:
            live.backup(copy)
            copy.execute("INSERT INTO members (member_code, name) VALUES (?, ?)", ("B0001", BACKED_UP_MEMBER))

    def restore_through_dialog(self, path):
        """The restore as a hand does it: the program's file dialog, the file's path typed in it, the page's
        question answered 확인; returns once the page says the books were restored."""
        self.press(SETTINGS)
        self.press(RESTORE)
        named = f"^{PICK_TITLE}$"
        chooser = wait_for("the restore's file dialog",
                           lambda: (run("xdotool", "search", "--onlyvisible", "--name", named).split() or [None])[0])
        run("xdotool", "windowfocus", "--sync", chooser, "key", "ctrl+l", "sleep", "0.3", "type", "--delay", "20",
            path)
        wait_for("the typed path in the file dialog's entry", lambda: any(
            n.get_role_name() == "text" and text(n) == path for w in windows() for n in descendants(w)))
        dialog = next(w for w in windows() if label(w) == PICK_TITLE)
        opener = wait_for("the file dialog's Open", lambda: next(
            (b for name in OPEN for b in find_all(dialog, "push button", name)), None))
        Atspi.Action.do_action(opener, 0)
        question = wait_for("the restore's question",
                            lambda: next((n for n in windows() if n.get_role_name() in ("alert", "dialog")
                                          and "showing" in states(n)), None))
        time.sleep(1.0)  # a hand reads the question before it answers (the press that asked is over)
        self.press_node(wait_for("its 확인", lambda: find(question, "push button", "확인")), "확인")
        wait_for("the page's word that the books were restored",
                 lambda: any(text(n) == RESTORED for n in descendants(self.frame)))

    def still_the_program(self, when, landmark, members, typed=None):
        """The window still shows the program's `landmark` (a heading), the typed fields hold their text, and no
        member came."""
        if not find_all(self.frame, "heading", landmark):
            raise Failure(f"{when}: the window no longer shows {landmark!r}")
        for name, value in (typed or {}).items():
            got = text(self.field(name))
            if got != value:
                raise Failure(f"{when}: the field {name} holds {got!r}, not {value!r}")
        now = self.members()
        if now != members:
            raise Failure(f"{when}: the members are {now}, expected {members}")


def shown_menu_items():
    """The items of the program's popup menus on the screen, its submenus' included."""
    items = []
    for window in windows():
        try:
            nodes = list(descendants(window)) if window.get_role_name() == "window" else []
            if any(n.get_role_name() == "menu" and "showing" in states(n) for n in nodes):
                items += [label(n) for n in nodes if n.get_role_name() in ("menu item", "menu")]
        except GLib.Error:
            continue
    return items


def check_menu(what, items, needs=()):
    leaving = sorted(LEAVING.intersection(items))
    if leaving:
        raise Failure(f"the web view's menu {what} offers {leaving} (all: {items})")
    missing = sorted(set(needs) - set(items))
    if missing:
        raise Failure(f"the web view's menu {what} lacks {missing} (all: {items})")


def downloaded_workbooks():
    home = os.environ["HOME"]
    return glob.glob(os.path.join(home, "*.xlsx")) + glob.glob(os.path.join(home, "Downloads", "*.xlsx"))


def main():
    db = sys.argv[1]
    w = Window(db)
    things = dropped_things(db, os.path.dirname(db))
    members = w.members()
    source = Source()
    try:
        title = wait_for("the dashboard", lambda: next(iter(find_all(w.frame, "heading", DASHBOARD)), None))
        for what, uri in things.items():
            x, y = w.middle(title)
            source.drag(uri, x, y + 120)
            w.still_the_program(f"{what} dropped on the dashboard", DASHBOARD, members)

        # The menu on the logo picture and on the page: none. A menu that
        # showed would hold the pointer, and the press on the menu after it
        # would not reach the page.
        logo = wait_for("the logo", lambda: next(iter(find_all(w.frame, "image", LOGO)), None))
        seen = w.right_click(*w.middle(logo))
        x, y = w.middle(title)
        seen += w.right_click(x + 300, y + 300)
        try:
            w.press(MEMBERS)
            wait_for(f"the screen {MEMBERS_TITLE}", lambda: find_all(w.frame, "heading", MEMBERS_TITLE))
        except Failure as e:
            raise Failure(f"after the right-clicks on the logo and the page (menus {seen}): {e}") from None
        check_menu("on the logo and the page", seen)
        check_menu(f"in the field {SEARCH}", w.field_menu(SEARCH), EDITING)

        # The Excel export's own download, once its save is refused.
        open(os.path.join(os.path.dirname(db), "exports"), "w").close()
        w.press(OFFERINGS)
        wait_for(f"the screen {OFFERINGS_TITLE}", lambda: find_all(w.frame, "heading", OFFERINGS_TITLE))
        w.press(EXPORT)
        wait_for("the export's notice of the download",
                 lambda: any(DOWNLOADED in text(n) for n in descendants(w.frame)))
        books = wait_for("the downloaded workbook", downloaded_workbooks)
        with open(books[0], "rb") as f:
            if f.read(4) != b"PK\x03\x04":
                raise Failure(f"the downloaded {books[0]} is no workbook")
        w.still_the_program("after the download", OFFERINGS_TITLE, members)

        w.press(ADD_OFFERING)
        heading = wait_for("the dialog's title", lambda: next(iter(find_all(w.frame, "heading", ADD_OFFERING)), None))
        for name, value in TYPED.items():
            w.type_into(name, value)
        for what, uri in things.items():
            source.drag(uri, *w.middle(heading))
            w.still_the_program(f"{what} dropped on the half-filled {ADD_OFFERING}", ADD_OFFERING, members, TYPED)
        run("xdotool", "key", "Escape")
        wait_for(f"the {ADD_OFFERING} dialog to close", lambda: not find_all(w.frame, "heading", ADD_OFFERING))

        # The file the program's own dialog returned is read, and restored.
        backup = os.path.join(os.path.dirname(db), "to-restore.db")
        w.make_backup(backup)
        w.restore_through_dialog(backup)
        if w.members() != members + [BACKED_UP_MEMBER]:
            raise Failure(f"after the restore the members are {w.members()}, expected {members + [BACKED_UP_MEMBER]}")
    finally:
        source.close()


if __name__ == "__main__":
    try:
        main()
    except (Failure, GLib.Error) as e:
        print(f"window_own_page: FAIL: {e}", file=sys.stderr)
        sys.exit(1)
