#!/usr/bin/env python3
"""The command tour: on a copy of the example, for each kind of editor (none open, ST, IL, FBD, LD, structured
ladder, SFC, a structure, the global variables), every enabled item of every menu of the main frame's menu bar
and of the editor's popup is run as a user runs it (the menu opened by its mnemonic, the item reached by the
arrow keys, Return). What an item opens is closed as a user closes it: a dialog or a message by Escape, full
screen by its own button, a window of its own by its close button (the window manager's delete request); an
editor the item closed is opened again. The tour passes when the IDE lives through every item and its output
holds no crash, program error, sanitizer report or GTK/GLib warning. The items come from the menus the program
shows (its menu record, DRAVONIX_MENU_LOG): a new item is toured without a change here. Every item run is listed
("ran <kind>: <menu> > <item>"), with what it opened.

    command_tour.py <bin folder> <work folder> [kind ...]

Screenshots of each kind's editor and of anything left open are kept in <work folder>/tour-<kind>/."""
import ctypes
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import guidrive as g  # noqa: E402
import graphic_editor_checks as ge  # noqa: E402  (the same arguments: bin folder, work folder)

check = ge.check

# Items not run: the ones that end the program or the project the tour walks (each is run by other checks).
SKIPPED = {("File", "Exit"), ("File", "Close project"), ("Project", "Close project")}
# The frame's own menus act on the project, the panes and the target whatever the editor: toured with no editor
# open and with an ST program; with the other editors only File, Edit and the editor's own menus are toured.
FRAME_MENUS = {"View", "Project", "On-line", "Debug", "Tools", "Window", "Help"}
FRAME_KINDS = {"none", "st"}
# The editor's popup menu: a right click in the middle of the document area (on the grid of the graphic
# editors, in the text of the source editors, on the grid of the lists).
POPUP = "popup"
# the first element of the ladders, the chart's free space, the first row of a structure's members.
POPUP_POINTS = {"ld": (368, 308), "ld2": (352, 248), "sfc": (700, 400), "structure": (340, 114)}
POPUP_POINT = (800, 240)
# Items that close the project before they ask anything (a new project replaces the open one): run with no
# editor open, after all the others, each in a session of its own.
LAST = [("File", "New project..."), ("File", "Import project from target")]


def ld2_starter(text):
    """The example using structured ladder, its Starter an LD2 rung."""
    text = text.replace('useLD2="false"', 'useLD2="true"', 1)
    head = '<program name="Starter" language="LD">'
    start = text.find(head)
    body_at = text.find("<body><![CDATA[", start)
    body_end = text.find("]]></body>", body_at)
    body = ('<LD2>\n<network order="N:1" width="0" height="0" error="false" label="">\n<assignment><input>'
            '<series id="1"><contact id="3" name="startButton"/><contact id="5" name="stopButton" kind="1"/>'
            '</series></input><outputs><coil id="6" name="motorOn"/></outputs></assignment>\n</network>\n</LD2>\n')
    return (text[:start] + '<program name="Starter" language="LD2">' + text[start + len(head):body_at] +
            "<body><![CDATA[" + body + text[body_end:])


# kind: (the project tree's item opened, the project's change, the editor's title, the keys that open it from
# the tree's root: the folders are Programs, Function blocks, Functions, Global variables, TypeDefs, Structures...)
PROGRAM = ("Down", "Right", "Down")
KINDS = {
    "none": (None, None, None, ()),
    "st": ("BeltControl", None, "BeltControl", PROGRAM + ("Return",)),
    "il": ("Lift", None, "Lift", PROGRAM + ("Down", "Return")),
    "fbd": ("Sorter", None, "Sorter", PROGRAM + ("Down", "Down", "Return")),
    "ld": ("Starter", None, "Starter", PROGRAM + ("Down",) * 3 + ("Return",)),
    "ld2": ("Starter", ld2_starter, "Starter", PROGRAM + ("Down",) * 3 + ("Return",)),
    "sfc": ("Stepper", None, "Stepper", PROGRAM + ("Down",) * 4 + ("Return",)),
    "structure": ("Axis", None, "Axis", ("Down",) * 6 + ("Right", "Down", "Return")),
    # The global variables' folder opens its list by a double click (Return expands it).
    "globals": ("Global variables", None, "Global variables", "double click 4"),
}


# ---- closing what a command opened

class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def ask_to_close(window):
    """Sends the window the window manager's delete request (its close button), as no manager runs here."""
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return
    event = _XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(window)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(window), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def other_windows(session):
    """The program's visible top-level windows other than its main window: {window: title}."""
    out = {}
    for w in g.xdo("search", "--onlyvisible", "--pid", session.proc.pid).split():
        if w != session.window:
            out[w] = g.xdo("getwindowname", w)
    return out


def leave_full_screen(session, bar):
    pos, size = g.geometry(bar)
    session.click(pos[0] + size[0] // 2, pos[1] + size[1] - 14)
    return g.wait_for(lambda: not session.alive() or not g.visible_windows("^Full screen$"), 15)


DEBUG = os.environ.get("TOUR_DEBUG")


def say(*what):
    if DEBUG:
        print("   %.2f" % time.monotonic(), *what, flush=True)


def close_what_opened(session, before, ran_id, at):
    """Closes the windows the command left open (not in before), dialogs first by Escape, then by their close
    button; waits until the program is back in its main loop and idle. The titles closed."""
    closed = []
    for attempt in range(12):
        if not session.alive():
            return closed
        extra = {w: t for w, t in other_windows(session).items() if w not in before}
        # A menu or a tooltip of GTK has no title: it goes with the dialog it belongs to.
        named = {w: t for w, t in extra.items() if t}
        say("attempt", attempt, extra)
        if not named:
            if session.wait_log(r"^(idle\t%s|loop\tmain)$" % ran_id, at, 2) or not extra:
                break
        for w, title in named.items():
            if title == "Full screen":
                leave_full_screen(session, w)
            elif attempt < 6:
                # Keys sent to a window are marked synthetic and GTK drops them: the dialog takes the focus,
                # then the key goes as typed.
                g.xdo("windowfocus", "--sync", w)
                g.xdo("key", "Escape")
            else:
                ask_to_close(w)
            closed.append(title)
        g.wait_for(lambda: not session.alive() or all(w not in other_windows(session) for w in named), 3)
    # Back in the main loop, idle.
    session.wait_log(r"^idle\t", at, 10)
    return sorted(set(closed))


# ---- the tour

class Tour:
    def __init__(self, kind):
        self.kind = kind
        self.tree_item, self.edit, self.title, self.keys = KINDS[kind]
        self.session = None
        self.project = None
        self.ran = []
        self.crashes = []
        self.faults = []
        self.sessions = 0

    def start(self):
        """A session on a fresh copy of the example with the kind's editor open; false when it did not come."""
        self.sessions += 1
        self.opened = False
        self.session, self.project = ge.start("tour-%s-%d" % (self.kind, self.sessions), self.edit)
        if not self.session:
            return False
        # The project tree fills once the project is read (a task of its own), when its commands are enabled.
        self.session.wait_commands()
        return self.reopen()

    def reopen(self):
        if not self.tree_item:
            return True
        if self.session.editors()[1].startswith(self.title):
            return True
        # The tree's root clicked, the item reached by keys (or a double click on its row); the editor is then
        # the active one. When that fails on a fresh tree, a walk of the tree by the items' names.
        # Once the tree has changed (folders expanded, where Right moves on to the first child), the item is
        # found by typing its name from the root instead (the tree selects the first item whose name starts so,
        # in open and closed folders alike). When that opens nothing, the tree is most likely hidden (a command of
        # the View menu): a new session, not a walk of the tree that would take minutes to find nothing. (The
        # global variables' folder, a row above every folder the tour expands, is opened by its double click
        # again.)
        s = self.session
        by_name = self.opened and not isinstance(self.keys, str)
        self.opened = True
        s.focus()
        s.click(*ge.TREE_ROOT)
        g.xdo("key", "Home")
        if isinstance(self.keys, str):
            s.click(ge.TREE_ROOT[0], ge.TREE_ROOT[1] + int(self.keys.split()[-1]) * ge.TREE_ROW, repeat=2)
        elif by_name:
            g.xdo("type", "--delay", "20", self.tree_item)
            g.xdo("key", "Return")
        else:
            for key in self.keys:
                g.xdo("key", key)
        if s.wait_editor(self.title, 10):
            return True
        if not by_name:
            return self.walk_tree()
        if DEBUG:
            s.shot("reopen-missed.png")
        return False

    def walk_tree(self):
        """The project tree walked by the items' names (a folder copies none: a short wait for each)."""
        return bool(ge.open_from_tree(self.session, self.tree_item, ge.TREE_ROOT, 0.6))

    def stop(self):
        if self.session:
            if self.session.alive():
                self.session.close()
            else:
                self.session.kill()
            for fault in self.session.faults():
                if "crashed: signal" in fault:
                    continue
                self.faults.append(fault)
            self.session = None

    def close_editors(self, keep=None):
        """Ctrl+F4 until no editor is open (or the one of that title is the active one), a question to save
        answered No."""
        s = self.session
        for _ in range(6):
            if not s.alive() or s.editors()[0] == 0 or (keep and s.editors()[1].startswith(keep)):
                return
            before = other_windows(s)
            at = s.mark()
            s.focus()
            g.xdo("key", "ctrl+F4")
            question = g.wait_for(lambda: s.editors()[0] == 0 or s.wait_log(r"^editors\t", at, 0) or
                                  [w for w in other_windows(s) if w not in before], 10)
            if isinstance(question, list):
                g.xdo("windowactivate", "--sync", question[0])
                g.xdo("key", "alt+n")
                s.wait_log(r"^editors\t", at, 10)

    def menus(self):
        return [label.replace("&", "") for label in self.session.menu_bar() if "&" in label]

    def open(self, title):
        """Opens the menu bar's menu of that title, or for "popup" the editor's popup menu (a right click in
        the middle of its document area): (title, items), or None."""
        s = self.session
        if title != POPUP:
            # A menu's first opening in an instrumented program on a busy machine can take longer than the
            # driver's usual wait: once more, waiting longer, before the menu counts as showing nothing.
            menu = s.open_menu(title)
            if menu is None:
                g.xdo("key", "Escape")
                s.wait_log(r"^idle\t", s.mark(), 5)
                menu = s.open_menu(title, 40)
            return menu
        # Without --sync: a pointer already on the point would make xdotool wait for a move that never comes.
        g.xdo("mousemove", *POPUP_POINTS.get(self.kind, POPUP_POINT))
        menu = None
        for _ in range(2):
            # A first click of the chart's may only select what it hits.
            at = s.mark()
            g.xdo("click", 3)
            menu = s.wait_menu(at, None, 3)
            if menu:
                break
        if DEBUG and not menu:
            s.shot("popup-missed.png")
        return menu

    def items_of(self, title, path):
        """The enabled items of the menu along the path (its submenus' labels): [(label, is submenu)]; the menu
        closed again."""
        s = self.session
        menu = self.open(title)
        depth = 0
        for label in path:
            if menu is None:
                break
            items = [i for i in menu[1] if "e" in i["flags"]]
            target = next((i for i in items if i["label"] == label), None)
            if target is None or not s.highlight(target["id"], items):
                menu = None
                break
            at = s.mark()
            g.xdo("key", "Right")
            # GTK opens a submenu when its item is highlighted; Right moves into it.
            menu = s.last_menu(label) or s.wait_menu(at, label)
            depth += 1
        found = []
        if menu is not None:
            found = [(i["label"], "m" in i["flags"]) for i in menu[1]
                     if "e" in i["flags"] and "s" not in i["flags"] and i["label"]]
        for _ in range(depth + 1):
            g.xdo("key", "Escape")
        s.wait_log(r"^idle\t|^highlight\t-3$", s.mark(), 1)
        return found

    def walk(self, title, path=()):
        if not self.session or not self.session.alive():
            return
        items = self.items_of(title, list(path))
        if not items:
            print("  %s: no enabled item shown" % " > ".join((title,) + path), flush=True)
        for label, submenu in items:
            if submenu:
                self.walk(title, path + (label,))
            elif (title, label) not in SKIPPED and (title, label) not in LAST:
                self.run(title, path + (label,))
            if not self.session and not self.start():
                return

    def run(self, title, path):
        s = self.session
        name = " > ".join((title,) + path)
        before = other_windows(s)
        at = s.mark()
        say("run", name)
        menu = self.open(title)
        say("opened", menu and menu[0])
        ran = None
        if menu is not None:
            ran = s.run_in_menu(menu, path, 10, until=lambda: any(w not in before for w in other_windows(s)))
        else:
            g.xdo("key", "Escape")
        opened = []
        say("ran", ran)
        if ran:
            ran_id = ran.split("\t")[1]
            opened = close_what_opened(s, before, ran_id, at)
        else:
            # Not found any more (the menu changed) or disabled on the way: nothing ran; close what is open.
            for _ in range(3):
                g.xdo("key", "Escape")
        alive = s.alive()
        print("ran %s: %s%s%s (%s)" % (self.kind, name, "" if ran else " (not run)",
                                  (" [closed: %s]" % ", ".join(opened)) if opened else "", time.strftime("%H:%M:%S")), flush=True)
        if ran:
            self.ran.append(name)
        if not alive:
            self.crashes.append(name)
            out = [line for line in s.text_output().splitlines()[-15:]]
            print("  the IDE ended after %s:\n    %s" % (name, "\n    ".join(out)), flush=True)
            self.stop()
            return
        # A command that closed the project (one the tour does not know of): the next item in a new session.
        if not g.xdo("getwindowname", s.window).startswith("conveyor - "):
            print("  the project was closed by %s; a new session" % name, flush=True)
            self.stop()
            return
        # The next item sees the kind's state again: no editor open for "none" (a command may have made a new
        # text file), the kind's editor active for the others (a command may have closed it).
        if not self.tree_item:
            self.close_editors()
        elif not s.editors()[1].startswith(self.title):
            self.close_editors(keep=self.title)
            if not self.reopen():
                print("  %s's editor did not open again; a new session" % self.tree_item, flush=True)
                self.stop()


def tour(kind):
    t = Tour(kind)
    began = time.monotonic()
    if not check(t.start(), "tour %s: the IDE comes up with the example%s" %
                 (kind, " and %s open" % t.tree_item if t.tree_item else "")):
        t.stop()
        return
    t.session.shot("tour-%s.png" % kind)
    for title in t.menus():
        if kind not in FRAME_KINDS and title in FRAME_MENUS:
            continue
        if not t.session and not t.start():
            break
        t.walk(title)
    if t.tree_item and t.session:
        t.walk(POPUP)
    for item in LAST if kind == "none" else []:
        if t.session:
            t.stop()
        if t.start():
            t.run(*item[:1], item[1:])
    if t.session:
        t.session.shot("tour-%s-end.png" % kind)
    t.stop()
    check(len(t.ran) >= 10, "tour %s: %d menu items ran (%.0f s)" % (kind, len(t.ran), time.monotonic() - began))
    check(not t.crashes, "tour %s: the IDE lived through every item%s" %
          (kind, "" if not t.crashes else "; it ended after: " + "; ".join(t.crashes)))
    check(not t.faults, "tour %s: nothing wrong on its output%s" %
          (kind, "" if not t.faults else ": " + " | ".join(t.faults[:4])))


def main():
    os.makedirs(ge.WORK, exist_ok=True)
    for kind in sys.argv[3:] or list(KINDS):
        began = time.monotonic()
        tour(kind)
        print("time %s: %.1f s" % (kind, time.monotonic() - began), flush=True)
    return ge.checks.summary()


if __name__ == "__main__":
    sys.exit(main())
