"""Finding and pressing the real window's elements through the accessibility bus.

The tests that drive selvane-ledger on a private X server import this: the
program's elements (the page's buttons, its table cells, the program's own
dialogs) are found by role and name on the accessibility bus, and pressed with
xdotool where they are on the screen, so no layout is assumed. Every wait is
bounded and polls for what it needs.

Needs the system python3 with GObject introspection for Atspi, and xdotool.
DISPLAY and DBUS_SESSION_BUS_ADDRESS name the X server and the session bus the
program runs on (set before the first call that reads the bus).
"""
import re
import subprocess
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

TITLE = "셀바네(Selvane) 교회재정 프로그램"
APPLICATION = "com.selvane.parish.ledger"
NAMED = f"^{re.escape(TITLE)}$"  # the pattern xdotool finds the program's windows by
BOUND = 30  # seconds any one awaited thing may take
# The program answers the accessibility bus from its main loop (the page's elements from the web engine's), which a
# busy machine may keep from answering within the library's default of 0.8 s.
Atspi.set_timeout(BOUND * 1000, BOUND * 1000)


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
        if app and app.get_name() == APPLICATION:
            return app
    return None


def windows():
    """The program's top-level accessibles (its main frame, its dialogs)."""
    app = program()
    if app is None:
        return []
    try:
        return [w for w in (app.get_child_at_index(k) for k in range(app.get_child_count())) if w]
    except GLib.Error:
        return []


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


def find_all(root, role, named):
    """The elements of `role` under root whose name `named` accepts (a text to equal, or a test)."""
    accepts = named if callable(named) else (lambda text: text == named)
    found = []
    for node in descendants(root):
        try:
            if node.get_role_name() == role and accepts(label(node)):
                found.append(node)
        except GLib.Error:
            continue  # gone while walked
    return found


def text(node):
    """The element's text (a table cell's, a paragraph's), or "" for an element without any."""
    try:
        return Atspi.Text.get_text(node, 0, -1) if "Text" in node.get_interfaces() else ""
    except GLib.Error:
        return ""


def find(root, role, name):
    """An enabled element of `role` named `name` under root, or None."""
    for node in find_all(root, role, name):
        try:
            if "enabled" in states(node):
                return node
        except GLib.Error:
            continue
    return None


def extents(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    return e.x, e.y, e.width, e.height


def settled(node):
    """The element's extents once it has stopped moving (the page scrolls smoothly, a toolbar lays out)."""
    last = [None]

    def still():
        now = extents(node)
        same, last[0] = now == last[0], now
        return now if same else None

    return wait_for("an element to stop moving", lambda: (time.sleep(0.2), still())[1])


def click(x, y):
    run("xdotool", "mousemove", x, y, "click", "1")


class Window:
    """The program's main window: its X id and its accessible frame."""

    def __init__(self):
        ids = wait_for("the main window", lambda: run("xdotool", "search", "--onlyvisible", "--name", NAMED).split())
        self.id = ids[0]
        self.frame = wait_for("the main window's accessible frame",
                              lambda: find(program(), "frame", TITLE) if program() else None)

    def into_view(self, node, name):
        """Brings node into the window's view with the mouse wheel; returns its settled extents."""
        height = extents(self.frame)[3]
        at = settled(node)
        for _ in range(40):
            x, y, w, h = at
            if y >= 0 and y + h <= height:
                return at
            run("xdotool", "mousemove", x + w // 2, height // 2, "click", "5" if y + h > height else "4")
            wait_for(f"{name} to scroll", lambda: extents(node) != at)
            at = settled(node)
        raise Failure(f"{name} stays out of view at {at}")

    def press(self, name, across=0.5, role="push button"):
        """Clicks the enabled element of `role` named `name`, once the page shows it (see press_node)."""
        return self.press_node(wait_for(f"the {role} {name}", lambda: find(self.frame, role, name)),
                               f"the {role} {name}", across)

    def press_node(self, node, what, across=0.5):
        """Brings node into view and clicks it `across` its width (0 to 1), once it has stopped moving. The
        page takes quick presses at one spot for one gesture, which runs once: a test that presses one
        button twice in a row presses it at a spot of its own each time."""
        x, y, w, h = self.into_view(node, what)
        click(x + int(w * across), y + h // 2)
        return node
