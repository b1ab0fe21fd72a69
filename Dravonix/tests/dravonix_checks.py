#!/usr/bin/env python3
"""Process checks of dravonix, driven from outside as a user drives it (xdotool keys, window geometry) under an
Xvfb of their own: first start and its default layout (screenshot kept), panes toggled and a moved frame that
survive a restart, the start placement rules, File > Options and Help > About, the example project opened,
its project tree (expand, copy, open, popup; light and dark), the global variables grid and a POU's local variables
pane (insert, typed cells saved, copy, the Delete key and command),
plain text files opened, edited, searched and saved in the edit view, the batch project creation, batch runs
of a missing project, and the registration in the registry hive.

    dravonix_checks.py <bin folder> <work folder>

The screenshots are left in <work folder> (first-start.png, conveyor.png, options.png, text-open.png,
text-find.png, text-new.png, watch-pane.png, file-menu.png, save-as-project.png, new-project.png, new-project-open.png,
tree-light.png, tree-dark.png, tree-menu.png, tree-open.png,
objects-open.png, pou-child.png, resources.png, start-page.png, st-open.png, st-typed.png, st-menu.png,
online-offline.png, online-connected.png, online-downloaded.png, online-live-debug.png, watch-live-1.png,
variables-global.png, variables-pane.png, variables-edited.png, variables-menu.png, types-struct.png, types-enum.png,
types-typedef.png, types-subrange.png, types-new-struct.png, st-live-tip.png, st-quick-watch.png,
il-quick-watch.png, object-browser.png, object-browser-filtered.png, object-browser-question.png,
new-program.png, new-program-refused.png)."""
import configparser
import glob
import os
import re
import shutil
import subprocess
import sys
import time

# The desktop as xdotool sees it, and the waits on a state every check here uses (a window, a settled screenshot
# showing what is expected, a file's text, a line of the program's menu record): no check step waits a fixed time.
from guidrive import (MenuRecord, differing_pixels, file_text, geometry, mtime, screen_changed,  # noqa: F401
                      settled_area, settled_screenshot, visible_windows, wait_file, wait_mtime, xdo)
from guidrive import summary as summary_of

BIN = os.path.abspath(sys.argv[1])
WORK = os.path.abspath(sys.argv[2])
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
DRAVONIX = os.path.join(BIN, "dravonix")
failures = []

PANES = {59425, 59426, 59427, 59428, 59430, 59431, 59432, 59433, 59434, 59435, 59436}
DEFAULT_PANES = {59433, 59426, 59425, 59436}
DEFAULT_BARS = {117, 321, 1005}


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        failures.append(what)


def env_for(config, menu_log=None):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = config
    # A steady caret and no animations: two screenshots of an unchanged window are then the same picture.
    gtk = os.path.join(config, "gtk-3.0")
    if not os.path.exists(os.path.join(gtk, "settings.ini")):
        os.makedirs(gtk, exist_ok=True)
        with open(os.path.join(gtk, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n")
    if menu_log:
        env["DRAVONIX_MENU_LOG"] = menu_log
    env["XDG_RUNTIME_DIR"] = os.path.join(WORK, "run")
    env["NO_AT_BRIDGE"] = "1"
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def wait_for(predicate, seconds=15.0):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


class Ide(MenuRecord):
    """One run of dravonix: started, its main window found, closed as the user closes it (Alt+F4). Its menu
    record (<config>/menus.txt, see guidrive.MenuRecord) tells when a command ran and the program is idle again,
    which menu is open, which editors are."""

    # Every run started, so that one a check leaves behind is ended before the next check looks for windows.
    started = []

    def __init__(self, config, *args, program=DRAVONIX):
        self.menu_log = os.path.join(config, "menus.txt")
        for attempt in range(2):
            open(self.menu_log, "w").close()
            self.proc = subprocess.Popen([program, *args], env=env_for(config, self.menu_log), stdout=subprocess.PIPE,
                                         stderr=subprocess.STDOUT, text=True)
            Ide.started.append(self.proc)
            self.window = wait_for(lambda: (visible_windows("Dravonix$") or [None])[0], 30)
            if self.window is not None:
                return
            # Say why: a run that ended at once left its reason (a crash report among it) in its output.
            code = self.proc.poll()
            print("dravonix %s: no main window after 30 s (%s)" % (" ".join(args), "still running" if code is None
                                                                 else "ended with %d" % code))
            if code is None:
                # A slow start on a loaded machine: a while longer, then give up.
                self.window = wait_for(lambda: (visible_windows("Dravonix$") or [None])[0], 30)
                return
            print(self.proc.stdout.read()[-3000:])
            print("dravonix started once more")

    def keys(self, *keys, pause=0.4):
        # Keys go to the focused window (menus and dialogs are windows of their own).
        xdo("windowfocus", self.window)
        time.sleep(0.2)
        for key in keys:
            xdo("key", key)
            time.sleep(pause)

    def command(self, *keys, seconds=20):
        """Keys that run a menu command (an accelerator, or a menu's Alt+letter and the item's keys): each menu
        the keys open is waited for before the next key (a menu's Alt+letter, a submenu's letter or Right), then
        until the command ran and the program is idle again (or holds a modal dialog). The run line, or None when
        no command ran."""
        xdo("windowfocus", self.window)
        at = self.mark()
        for n, key in enumerate(keys):
            opened = self.mark()
            xdo("key", key)
            if n + 1 < len(keys) and re.match(r"^(alt\+)?[a-z]$|^Right$", key):
                self.wait_log(r"^open\t", opened, 10)
        return self.wait_command(at, seconds)

    def wait_title(self, title, seconds=20):
        return wait_for(lambda: xdo("getwindowname", self.window) == title, seconds)

    def screenshot(self, name):
        path = os.path.join(WORK, name)
        subprocess.run(["import", "-window", "root", path], check=False)
        return path

    def settled(self, name, ready=None, seconds=20):
        """A screenshot once the screen stopped changing and ready(path) holds for it (guidrive's
        settled_screenshot): the path."""
        return settled_screenshot(os.path.join(WORK, name), ready, seconds)

    def close(self):
        # Alt+F4 to the focused frame. Without a window manager a key that arrives while a popup menu is still
        # going away is lost on a loaded machine, so a frame still open after 10 s gets it once more.
        for attempt in range(2):
            if self.window:
                xdo("windowfocus", self.window)
                xdo("key", "--window", self.window, "alt+F4")
            try:
                self.proc.wait(10 if attempt == 0 else 20)
                break
            except subprocess.TimeoutExpired:
                if attempt == 1:
                    self.screenshot("close-timeout.png")
                    self.proc.kill()
                    self.proc.wait()
        self.output = self.proc.stdout.read()
        if self.proc.returncode != 0:
            # A crash report whole (its deepest frames first), else the end of what the run wrote.
            crash = self.output.find("crashed: signal")
            print(self.output[crash:crash + 8000] if crash >= 0 else self.output[-2000:])
        return self.proc.returncode


def profile(config):
    p = configparser.ConfigParser(interpolation=None, strict=False)
    p.optionxform = str
    p.read(os.path.join(config, "dravonix", "Dravonix.ini"))
    return p


def write_settings(config, **values):
    folder = os.path.join(config, "dravonix")
    os.makedirs(folder, exist_ok=True)
    p = profile(config)
    if not p.has_section("Settings"):
        p.add_section("Settings")
    for key, value in values.items():
        p.set("Settings", key, str(value))
    with open(os.path.join(folder, "Dravonix.ini"), "w") as f:
        p.write(f, space_around_delimiters=False)


def shown_records(config, section, prefix):
    """Ids of the panes or bars the stored layout shows (AUI's hidden flag is bit 1 of "state")."""
    p = profile(config)
    shown = set()
    if not p.has_section(section):
        return None
    for _, record in p.items(section):
        fields = dict(f.split("=", 1) for f in record.split(";") if "=" in f)
        if fields.get("name", "").startswith(prefix) and not int(fields.get("state", "2")) & 2:
            shown.add(int(fields["name"][len(prefix):]))
    return shown


def colours(png):
    r = subprocess.run(["convert", png, "-format", "%k", "info:"], capture_output=True, text=True)
    return int(r.stdout.strip() or 0)


def pixels_of(png, rgb):
    """How many pixels of the screenshot have exactly this colour."""
    r = subprocess.run(["convert", png, "-format", "%c", "histogram:info:-"], capture_output=True, text=True)
    key = "(%d,%d,%d)" % rgb
    for line in r.stdout.splitlines():
        if key in line.replace(" ", ""):
            return int(line.split(":")[0])
    return 0


def dark_pixels(png, limit=100):
    """How many pixels of the image are dark (every channel below the limit): text."""
    r = subprocess.run(["convert", png, "-depth", "8", "txt:-"], capture_output=True, text=True)
    count = 0
    for line in r.stdout.splitlines()[1:]:
        m = re.search(r"\((\d+),(\d+),(\d+)", line)
        if m and all(int(c) < limit for c in m.groups()):
            count += 1
    return count


def crop(png, geometry):
    out = png[:-4] + "-crop.png"
    subprocess.run(["convert", png, "-crop", geometry, "+repage", out], check=False)
    return out


def pixel(png, x, y):
    r = subprocess.run(["convert", png, "-format", "%%[pixel:p{%d,%d}]" % (x, y), "info:"], capture_output=True,
                       text=True)
    return r.stdout.strip()


def tab_strip_top(png, origin, x=700, height=600):
    """The top of the editors' tab strip, relative to the frame, or None where the screenshot shows none: the
    first row of the strip's shading (rows that grow lighter one after the other, 12 at least, the longest such
    run) in a column of the editors' area right of their tabs (x from the frame's left)."""
    r = subprocess.run(["convert", png, "-crop", "1x%d+%d+%d" % (height, origin[0] + x, origin[1]), "+repage",
                        "-depth", "8", "txt:-"], capture_output=True, text=True)
    colours = []
    for line in r.stdout.splitlines()[1:]:
        m = re.search(r"#([0-9A-F]{2})([0-9A-F]{2})([0-9A-F]{2})", line)
        colours.append(tuple(int(c, 16) for c in m.groups()) if m else (0, 0, 0))
    best, start = None, 0
    for y in range(1, len(colours) + 1):
        lighter = y < len(colours) and all(0 <= b - a <= 4 for a, b in zip(colours[y - 1], colours[y])) and \
            colours[y] != colours[y - 1]
        if lighter:
            continue
        if y - start >= 12 and (best is None or y - start > best[1]):
            best = (start, y - start)
        start = y
    return best[0] if best else None


def editor_text_top(png, x=600):
    """The top of the active editor's text (or canvas) in a screenshot: the longest white run in a column of the
    editors' area, wherever the docks around the editors put it; the document tab strip lies the 30 pixels above
    it."""
    runs = Screen(png).runs(x, (255, 255, 255))
    return max(runs, key=lambda run: run[1] - run[0])[0] if runs else 74


def fresh(name):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def first_start():
    config = fresh("first")
    ide = Ide(config)
    check(ide.window is not None, "first start: the main window maps")
    shot = ide.settled("first-start.png", lambda png: colours(png) > 50)
    check(colours(shot) > 50, "first start: the screenshot shows a drawn frame")
    check(ide.close() == 0, "first start: Alt+F4 ends the program with 0")
    check(shown_records(config, "BarState_CommandBars-DockBar", "pane") == DEFAULT_PANES,
          "first start: the default layout shows the project, output, operators-and-blocks and library-tree panes")
    check(shown_records(config, "BarState_CommandBars-Bar", "bar") == DEFAULT_BARS,
          "first start: the main, project and debug toolbars show, the graphic editors' bars do not")
    return config


def layout_survives_restart():
    config = fresh("restart")
    write_settings(config, WinPos=1)
    ide = Ide(config)
    ide.command("alt+v", "w")          # View > Watch: opens
    ide.command("alt+v", "o")          # View > Output: closes
    xdo("windowmove", ide.window, "60", "45")
    wait_for(lambda: geometry(ide.window)[0] == (60, 45), 10)
    ide.close()
    shown = shown_records(config, "BarState_CommandBars-DockBar", "pane") or set()
    check(59427 in shown and 59426 not in shown, "toggles: View > Watch opened and View > Output closed are stored")
    s = profile(config)["Settings"]
    check((s.get("Left"), s.get("Top"), s.get("WinPos")) == ("60", "45", "1"),
          "placement: the moved frame's rectangle and show state are stored (%s)" % dict(s))
    ide = Ide(config)
    wait_for(lambda: geometry(ide.window)[0] == (60, 45), 15)
    pos, _ = geometry(ide.window)
    check(pos == (60, 45), "restart: the frame comes back where it was moved (%s)" % (pos,))
    ide.close()
    shown = shown_records(config, "BarState_CommandBars-DockBar", "pane") or set()
    check(59427 in shown and 59426 not in shown, "restart: the toggled panes stay as they were")


def placement_rules():
    # A stored rectangle is applied only with a show state other than 3, inside the screen and not all zeros.
    cases = [
        ("WinPos 3 ignores the stored rectangle", dict(WinPos=3, Left=100, Top=80, Right=900, Bottom=700), False),
        ("an off-screen rectangle keeps the default", dict(WinPos=1, Left=5000, Top=80, Right=5800, Bottom=700), False),
        ("four zeros keep the default", dict(WinPos=1, Left=0, Top=0, Right=0, Bottom=0), False),
        ("a rectangle on the screen is applied", dict(WinPos=1, Left=100, Top=80, Right=900, Bottom=700), True),
    ]
    for what, settings, applied in cases:
        config = fresh("placement")
        write_settings(config, **settings)
        ide = Ide(config)
        expected = ((100, 80), (800, 620)) if applied else ((0, 0), (1200, 820))
        # The frame is placed before it shows; its first idle time (the menu bar in the record) is after that.
        ide.wait_log(r"^bar\t", 0, 30)
        wait_for(lambda: geometry(ide.window) == expected, 10)
        pos, size = geometry(ide.window)
        ide.close()
        if applied:
            check(pos == (100, 80) and size == (800, 620), "placement: %s (%s %s)" % (what, pos, size))
        else:
            check(pos == (0, 0) and size == (1200, 820), "placement: %s (%s %s)" % (what, pos, size))


def options_and_about(config):
    # What scripts/run starts on a desktop: the IDE on a copy of the example project (made afresh here: a copy
    # left by a killed run would ask whether to restore its backup).
    shutil.rmtree(os.path.join(os.path.dirname(BIN), "ide-example"), ignore_errors=True)
    ide = Ide(config, os.path.dirname(BIN), program=os.path.join(ROOT, "Dravonix", "run_ide.sh"))
    check(ide.window is not None, "run_ide.sh (scripts/run with DISPLAY) starts dravonix")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          "run_ide.sh opens the example project")
    ide.command("alt+f", "p")  # File > Options...
    sheet = wait_for(lambda: (visible_windows("^Program options$") or [None])[0], 5)
    check(sheet is not None, "File > Options shows the option sheet")
    if sheet:
        ide.screenshot("options.png")
        xdo("key", "Escape")
        check(wait_for(lambda: not visible_windows("^Program options$"), 5) is not None, "Escape closes the option sheet")
    ide.command("alt+h", "a")  # Help > About
    about = wait_for(lambda: (visible_windows("^About") or [None])[0], 5)
    check(about is not None, "Help > About shows the about box")
    if about:
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^About"), 5)
    check(ide.close() == 0, "the IDE closes after the dialogs")


def example_project():
    config = fresh("conveyor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"))
    check(ide.window is not None, "the example project: the IDE starts with it")
    title = wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
    check(title is not None, "the example project: the title names the project")
    wait_project_tree(ide, "conveyor.png")
    ide.command("F7", seconds=60)  # Project > Compile
    check(ide.close() == 0, "the example project: the IDE closes")


# The project tree's rows in the main window (the project pane's first row, the root, and the row height).
TREE_X, TREE_ROOT_Y, TREE_ROW = 100, 84, 23
# The first row of the operators-and-blocks pane.
LIBRARY_ROW = (42, 636)  # below the pane's toolbar


class Screen:
    """A screenshot's pixels (8-bit RGB), read once, to find drawn things in."""

    def __init__(self, png):
        data = subprocess.run(["convert", png, "-depth", "8", "ppm:-"], capture_output=True).stdout
        head = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", data)
        self.w, self.h = (int(head.group(1)), int(head.group(2))) if head else (0, 0)
        self.data = data[head.end():] if head else b""

    def rgb(self, x, y):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return None
        i = (y * self.w + x) * 3
        return tuple(self.data[i:i + 3])

    def runs(self, x, rgb, longer=0):
        """The column's runs of this colour, (first, last + 1) top to bottom, longer than the given length."""
        found, start = [], None
        for y in range(self.h + 1):
            if y < self.h and self.rgb(x, y) == rgb:
                start = y if start is None else start
            elif start is not None:
                if y - start > longer:
                    found.append((start, y))
                start = None
        return found


# The ladder views' colours: the networks' header column and the rails and wires.
LD_HEADER, LD_FRAME, LD_WIRE = (192, 192, 192), (100, 100, 100), (80, 80, 80)


def ladder_canvas(png, cell=20):
    """Where a ladder view (LD or LD2) draws in a screenshot, found from its pixels wherever the panes put the
    editor: the left of the networks' header column, the top of its first header, the grid's left edge (the
    first canvas pixel right of the header) and the left rail's column and segments, one per network drawn
    (the LD view breaks the rail between networks). None while no header column shows."""
    screen = Screen(png)
    # The header column: the leftmost column with a run of the header's grey several cells long.
    for x in range(screen.w):
        heads = screen.runs(x, LD_HEADER, 4 * cell)
        if heads:
            break
    else:
        return None
    left, top = x, heads[0][0]
    # The grid begins at the first white pixel right of the header, level with its second cell.
    y = top + 2 * cell - 3
    grid = next((g for g in range(left, screen.w) if screen.rgb(g, y) == (255, 255, 255)), None)
    if grid is None:
        return None
    rail = next((r for r in range(grid, min(grid + 3 * cell, screen.w)) if screen.runs(r, LD_WIRE, 2 * cell)),
                None)
    # The canvas's bottom: the pane's border below the header column (past a header's frame and the canvas's
    # light background).
    bottom = heads[-1][1]
    while bottom < screen.h and (screen.rgb(left + 1, bottom) in (LD_HEADER, LD_FRAME) or
                                 min(screen.rgb(left + 1, bottom)) >= 0xB0):
        bottom += 1
    return {"left": left, "top": top, "grid": grid, "cell": cell, "rail": rail, "bottom": bottom,
            "networks": [run[0] for run in screen.runs(rail, LD_WIRE, cell)] if rail is not None else []}


def fbd_grid(png, what):
    """The FBD view's network 1 grid (left, top) in a screenshot: 34 pixels right of the networks' header column's
    left edge (its 33-pixel header), level with the header's top."""
    canvas = ladder_canvas(png)
    check(canvas is not None, "%s: the screenshot %s shows the diagram's network headers (%s)"
          % (what, os.path.basename(png), canvas))
    return (canvas["left"] + 34, canvas["top"]) if canvas else (282, 277)


def ld_view_grid(png):
    """The LD view's network 1 grid (left, top, cell) in a screenshot taken while its top shows."""
    canvas = ladder_canvas(png)
    check(canvas is not None and canvas["networks"], "LD view: the screenshot %s shows the ladder's networks (%s)"
          % (os.path.basename(png), canvas))
    if not canvas or not canvas["networks"]:
        return 288, 319, 20
    return canvas["grid"], canvas["networks"][0], canvas["cell"]


def tree_row(n):
    return str(TREE_ROOT_Y + n * TREE_ROW)


# The selected row's colour in the project tree; the tree's area in a screenshot of the frame at the screen's corner.
TREE_SELECTED, TREE_AREA = (53, 132, 228), "228x420+2+70"


def tree_rows(png):
    """The project tree's rows a screenshot shows, top down: for each row whether it holds text (dark pixels or
    the selection's colour right of the expanders), until the first empty row."""
    screen = Screen(png)
    rows = []
    for n in range(18):
        y = TREE_ROOT_Y + n * TREE_ROW
        # Text and a selection stand out from the row's background (the pane's right end), light or dark look.
        ground = screen.rgb(224, y)
        marked = sum(1 for x in range(60, 200) for dy in (-3, 0, 3)
                     if (lambda c: c is not None and ground is not None and
                         sum(abs(a - b) for a, b in zip(c, ground)) > 200)(screen.rgb(x, y + dy)))
        if marked < 3:
            break
        rows.append(marked)
    return rows


def tree_selected(png):
    """The project tree's selected row in a screenshot (its label's background in a strong blue, the selection's
    colour of the light and the dark look), or None."""
    screen = Screen(png)
    for n in range(18):
        y = TREE_ROOT_Y + n * TREE_ROW
        blue = lambda c: c is not None and (c == TREE_SELECTED or (c[2] > 150 and c[2] - c[0] > 90))
        if sum(1 for x in range(85, 220) if blue(screen.rgb(x, y - 6))) > 10:  # right of the icons
            return n
    return None


def wait_tree(ide, ready, name="tree.png", seconds=20):
    """Until a settled screenshot shows the project tree as ready(png) wants it: the screenshot's path, or None."""
    shot = ide.settled(name, ready, seconds)
    return shot if ready(shot) else None


def wait_project_tree(ide, name="tree.png"):
    """Until the opened project's tree shows its root and its folders (eleven rows)."""
    return wait_tree(ide, lambda png: len(tree_rows(png)) >= 11, name, 30)


def tree_toggled(ide, row, act, name="tree-toggled.png"):
    """Does act() (a click or key that expands or collapses the tree's row) and waits until the rows below it
    show the change (a selection alone changes only the row itself)."""
    before = ide.settled(name[:-4] + "-before.png")
    below = "200x%d+20+%d" % (3 * TREE_ROW, TREE_ROOT_Y + (row + 1) * TREE_ROW - TREE_ROW // 2)
    act()
    return screen_changed(before, os.path.join(WORK, name), below, 50)


def expand_programs(ide):
    """Selects the root with a click, goes down to "Programs" and expands it with the Right key, each step seen
    in the tree."""
    wait_project_tree(ide)
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(0), "click", "1")
    wait_tree(ide, lambda png: tree_selected(png) == 0)
    xdo("key", "Down")
    wait_tree(ide, lambda png: tree_selected(png) == 1)
    tree_toggled(ide, 1, lambda: xdo("key", "Right"))


def open_from_tree(ide, row, title=None, seconds=20):
    """A double click on the tree's row that opens an editor: waits until the record shows one editor more (with
    that title when given); the record's (count, title)."""
    count = ide.editors()[0]
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(row), "click", "--repeat", "2", "--delay", "80",
        "1")
    wait_for(lambda: ide.editors()[0] > count and (title is None or ide.editors()[1].startswith(title)), seconds)
    return ide.editors()


def saved_project(prjfile, since):
    """Until the project file was written again after the modification time since and holds its whole text: the
    text, or None."""
    if wait_mtime(prjfile, since) is None:
        return None
    return wait_file(prjfile, lambda text: "</plcProject>" in text)


def local_vars_shown(png):
    """The local variables pane above the editor shows its grid (white rows). An editor is shown before its
    document has read the POU's variables: the pane is blank till then, and the grid, once there, moves the editor
    a few pixels down. A picture taken before that puts every later click off."""
    area = png[:-4] + "-vars.png"
    subprocess.run(["convert", png, "-crop", "690x150+250+85", "+repage", area], check=False)
    return pixels_of(area, (255, 255, 255)) > 20000


def open_graphic(ide, row, title, shot):
    """Opens "Programs" and its POU on the row by a double click; waits for its editor in the record, for the
    diagram's network headers and for its local variables on the screen: the screenshot's path."""
    expand_programs(ide)
    open_from_tree(ide, row, title)
    return ide.settled(shot, lambda png: ladder_canvas(png) is not None and local_vars_shown(png), 30)


def project_tree():
    """The project tree on a copy of the example: expanded by keys, a POU selected and its name copied with
    Ctrl+C (read back with xclip), a double click opens its editor (title probed), a right click shows its
    popup; screenshots of the tree in the light and in the dark look."""
    for look in ("light", "dark"):
        config = fresh("tree-" + look)
        if look == "dark":
            folder = os.path.join(config, "dravonix")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "Dravonix.ini"), "w") as f:
                f.write("[GraphicSettings]\nDarkTheme=1\n")
        project = os.path.join(config, "conveyor")
        shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
        ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
        check(ide.window is not None, "project tree (%s): the IDE starts with the example" % look)
        title = lambda: xdo("getwindowname", ide.window)
        check(wait_for(lambda: title() == "conveyor - Dravonix", 15) is not None,
              "project tree (%s): the project is open" % look)
        expand_programs(ide)
        xdo("key", "Down")  # BeltControl
        wait_tree(ide, lambda png: tree_selected(png) == 2)
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
        xdo("key", "ctrl+c")
        copied = wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                                 text=True).stdout == "BeltControl", 5)
        check(copied is not None, "project tree (%s): Ctrl+C on a POU copies its name" % look)
        ide.screenshot("tree-%s.png" % look)
        crop(os.path.join(WORK, "tree-%s.png" % look), "260x300+0+50")
        if look == "dark":
            check(ide.close() == 0, "project tree (dark): the IDE closes")
            continue
        # A right click on "Lift" selects it and shows its popup beside the pointer.
        before = os.path.join(WORK, "tree-before-menu.png")
        subprocess.run(["import", "-window", "root", before], check=False)
        pos, _ = geometry(ide.window)
        area = "200x200+%d+%d" % (pos[0] + TREE_X + 5, pos[1] + int(tree_row(3)) + 5)
        at = ide.mark()
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(3), "click", "3")
        ide.wait_log(r"^open\t\d+\tpopup", at, 10)
        menu = ide.settled("tree-menu.png")
        xdo("key", "Escape")
        # The popup gone: the area below the pointer is the tree's again.
        screen_changed(menu, os.path.join(WORK, "tree-menu-closed.png"), area, 5000)
        diff = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(menu, area), "null:"],
                              capture_output=True, text=True).stderr.strip()
        check(diff.split(" ")[0].isdigit() and int(diff.split(" ")[0]) > 5000,
              "project tree: a right click shows the popup (%s pixels changed)" % diff)
        # A double click on "BeltControl" opens its editor: a document tab titled with the POU's name appears
        # in the tab strip (the children's titles are drawn by the frame, not windows of X: probed as pixels).
        strip = "400x28+%d+%d" % (pos[0] + 262, pos[1] + 44)
        closed = ide.screenshot("tree-no-editor.png")
        open_from_tree(ide, 2, "BeltControl")
        opened = ide.settled("tree-open.png")
        tab = subprocess.run(["compare", "-metric", "AE", crop(closed, strip), crop(opened, strip), "null:"],
                             capture_output=True, text=True).stderr.strip()
        check(tab.split(" ")[0].isdigit() and int(tab.split(" ")[0]) > 300,
              "project tree: a double click opens the POU's editor in a tab (%s pixels of the tab strip)" % tab)
        check(title() == "conveyor - Dravonix", "project tree: the frame's title stays the project's")
        check(ide.close() == 0, "project tree: the IDE closes")


def objects_and_resources():
    """The example opened from the command line: a POU's editor lends its local variables to the pane above the
    editors while it is active; View > Resources shows the project's resources and the pane closes; File > Close
    project shows the start page; the IDE closes with 0."""
    config = fresh("objects")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"))
    title = lambda: xdo("getwindowname", ide.window)
    check(wait_for(lambda: title() == "conveyor - Dravonix", 15) is not None, "objects: the example opens")
    before = wait_project_tree(ide, "objects-open.png") or os.path.join(WORK, "objects-open.png")
    caption = pixel(before, 1100, 61)  # the library tree pane's caption
    check(pixel(before, 600, 61) != caption, "objects: no local variables pane without an editor")
    expand_programs(ide)
    open_from_tree(ide, 2, "BeltControl")
    pou = ide.settled("pou-child.png", lambda png: pixel(png, 600, 61) == caption)
    check(pixel(pou, 600, 61) == caption, "a POU's editor shows the local variables pane above the editors")
    ide.command("alt+v", "u")  # View > Resources
    resources = ide.settled("resources.png")
    check(pixel(resources, 600, 61) == caption,
          "View > Resources: its window is active, the local variables pane keeps its place")
    ide.command("alt+f", "l")  # File > Close project
    check(wait_for(lambda: title() == "No name - Dravonix", 10) is not None, "objects: Close project closes it")
    start = ide.settled("start-page.png", lambda png: colours(crop(png, "600x120+250+80")) > 20)
    check(colours(crop(start, "600x120+250+80")) > 20, "Close project shows the start page")
    check(ide.close() == 0, "objects: the IDE closes with 0")


def belt_control_vars(project):
    """The names of BeltControl's local variables with their types, as the saved project file lists them."""
    import xml.etree.ElementTree as ET
    root = ET.parse(os.path.join(project, "conveyor.plcprj")).getroot()
    for pou in root.iter():
        if pou.get("name") == "BeltControl" and pou.find("vars") is not None:
            return [(v.get("name"), v.get("type")) for v in pou.iter("var")]
    return []


def clipboard(*args):
    return subprocess.run(["xclip", "-selection", "clipboard", "-o", *args], capture_output=True, text=True).stdout


# The local variables pane's first data row (Name cell) while a POU's editor is active.
VARS_NAME_X, VARS_ROW0_Y = 330, 101  # the pane stands above the editors only


def past_catalogue_box(ide, shot):
    """A profile without the catalogue gets a box before the frame shows: its OK goes on; then the frame (not
    the box) is the IDE's window, once the project's tree shows."""
    framed = lambda png: pixel(png, 600, 500) not in ("srgb(0,0,0)", "black")
    # The box or the frame, whichever comes: a settled screen with a window of the program on it.
    ide.settled(shot, lambda png: xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)) != "", 30)
    if not framed(ide.screenshot(shot)):
        xdo("mousemove", "205", "114", "click", "1")
    wait_for(lambda: len(visible_windows("Dravonix$")) > 0 and framed(ide.screenshot(shot)), 20)
    ide.window = (visible_windows("Dravonix$") or [ide.window])[0]
    wait_project_tree(ide, shot)


def saved_as(read, expected, seconds=20):
    """Until read() (a saved file's content) answers the expected value (a save written whole); read()'s last
    answer, None while the file could not be read."""
    def now():
        try:
            return read()
        except Exception:  # a file read while it is written
            return None
    wait_for(lambda: now() == expected, seconds)
    return now()


def variables_pane():
    """A POU's local-variables pane on a copy of the example, driven by keys and clicks: Insert adds a row, a
    name and a type typed into its cells reach the project (saved and read back), the editor's tab gets the
    " *" mark, Ctrl+C copies the row; the Delete key removes a row and leaves the clipboard alone, the context
    menu's Delete puts the row on the clipboard ("ClpPlcObj") before removing it."""
    config = fresh("variables")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    check(ide.window is not None, "variables pane: the IDE starts with the example")
    past_catalogue_box(ide, "variables-none.png")
    caption = pixel(ide.screenshot("variables-none.png"), 1100, 61)  # the library tree pane's caption
    # A double click on "Global variables" opens the list's grid in a document tab.
    open_from_tree(ide, 4)
    globals_shot = ide.settled("variables-global.png", lambda png: colours(crop(png, "700x200+250+80")) > 10)
    check(colours(crop(globals_shot, "700x200+250+80")) > 10, "global variables: the list's grid opens")
    tree_toggled(ide, 4, lambda: xdo("mousemove", str(TREE_X), tree_row(4), "click", "--repeat", "2", "--delay",
                                     "80", "1"))  # collapse
    # A double click on "Programs" expands it, one on "BeltControl" opens its editor.
    tree_toggled(ide, 1, lambda: xdo("mousemove", str(TREE_X), tree_row(1), "click", "--repeat", "2", "--delay",
                                     "80", "1"))
    open_from_tree(ide, 2, "BeltControl")
    before = ide.settled("variables-pane.png", lambda png: pixel(png, 600, 61) == caption)
    check(pixel(before, 600, 61) == caption, "variables pane: a POU's editor shows the local variables pane")
    check(colours(crop(before, "800x22+35+72")) > 10, "variables pane: the grid's header is drawn")
    strip = "400x28+262+248"  # the editors' tabs, below the local variables pane
    original = belt_control_vars(project)
    grid = "800x130+35+90"  # the pane's rows
    # Insert on the first row's Name cell, a name, Enter, the Type cell, a type, Enter.
    xdo("mousemove", str(VARS_NAME_X), str(VARS_ROW0_Y), "click", "1")
    clicked = ide.settled("variables-clicked.png")
    xdo("key", "Insert")
    screen_changed(clicked, os.path.join(WORK, "variables-inserted.png"), grid)
    xdo("type", "--delay", "60", "speed")
    # Return takes the name (its editor closed), Right moves to the Type cell: each seen in the rows.
    keys_changed(grid, "Return")
    keys_changed(grid, "Right")
    xdo("type", "--delay", "60", "REAL")
    xdo("key", "Return")
    # The name typed makes the editor's document changed: its title carries the mark.
    ide.wait_editor("BeltControl *")
    edited = ide.settled("variables-edited.png")
    tab = subprocess.run(["compare", "-metric", "AE", crop(before, strip), crop(edited, strip), "null:"],
                         capture_output=True, text=True).stderr.strip()
    check(tab.split(" ")[0].isdigit() and int(tab.split(" ")[0]) > 20,
          "variables pane: the editor's tab shows the modified mark (%s pixels)" % tab)
    xdo("key", "Escape")
    xdo("key", "ctrl+c")
    check(wait_for(lambda: clipboard() == "speed", 5) is not None, "variables pane: Ctrl+C copies the new row")
    check("application/x-qe-ClpPlcObj" in clipboard("-t", "TARGETS"),
          "variables pane: the copy carries the variables' own format")
    ide.command("shift+ctrl+s")  # File > Save project
    saved = saved_as(lambda: belt_control_vars(project), original + [("speed", "REAL")]) or []
    check(saved == original + [("speed", "REAL")], "variables pane: the new variable is saved (%s)" % saved[-1:])
    # The Delete key removes the cursor row without touching the clipboard.
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="marker", text=True, check=False)
    wait_for(lambda: clipboard() == "marker", 5)
    shown = ide.settled("variables-saved.png")
    xdo("key", "Delete")
    screen_changed(shown, os.path.join(WORK, "variables-deleted.png"), grid)
    ide.command("shift+ctrl+s")
    check(saved_as(lambda: belt_control_vars(project), original) == original,
          "variables pane: the Delete key removes the row")
    check(clipboard() == "marker", "variables pane: the Delete key leaves the clipboard unchanged")
    # The context menu's Delete copies the row first.
    xdo("mousemove", str(VARS_NAME_X), str(VARS_ROW0_Y), "click", "1")
    at = ide.mark()
    xdo("click", "3")
    ide.wait_log(r"^open\t\d+\tpopup", at, 10)
    ide.settled("variables-menu.png")
    at = ide.mark()
    xdo("key", "d")
    ide.wait_command(at)
    check(wait_for(lambda: "application/x-qe-ClpPlcObj" in clipboard("-t", "TARGETS"), 5) is not None,
          "variables pane: the Delete command leaves the row on the clipboard")
    ide.command("shift+ctrl+s")
    fewer = saved_as(lambda: len(belt_control_vars(project)), len(original) - 1)
    check(fewer == len(original) - 1, "variables pane: the Delete command removes the row")
    check(ide.close() == 0, "variables pane: the IDE closes")


def type_editors():
    """The type editors on a copy of the example with a subrange and a type definition added: a double click
    in the project tree opens the structure, the enumeration, the type definition and the subrange in tabs;
    Copy in the structure puts the member on the desktop clipboard (its private format and its name); Project >
    New Structure adds a structure, which is saved with the project."""
    config = fresh("types")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("<typedefs></typedefs>", '<typedefs><typedef name="Label" type="STRING[16]"></typedef></typedefs>')
    text = text.replace("<subranges></subranges>",
                        '<subranges><subrange name="Percent" type="INT" min="0" max="100"></subrange></subranges>')
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    check(ide.window is not None, "type editors: the IDE starts with the example")
    past_catalogue_box(ide, "types-none.png")

    def expand(row):
        tree_toggled(ide, row, lambda: xdo("mousemove", str(TREE_X), tree_row(row), "click", "--repeat", "2",
                                           "--delay", "80", "1"))

    def double(row):
        open_from_tree(ide, row)

    empty = ide.settled("types-empty.png")
    grid = "600x80+250+80"
    # Structures (row 6) expands, Axis (row 7) opens.
    expand(6)
    double(7)
    shot = ide.settled("types-struct.png", lambda png: colours(crop(png, grid)) > colours(crop(empty, grid)) + 5)
    check(colours(crop(shot, grid)) > colours(crop(empty, grid)) + 5, "type editors: the structure Axis opens")
    # Copy of the first member: the private format and the name as text.
    # The click selects the member and Ctrl+C copies it, taken in their order; the clipboard is waited for.
    xdo("mousemove", "334", "118", "click", "1")
    xdo("key", "ctrl+c")
    check(wait_for(lambda: clipboard() == "position", 20) is not None, "type editors: Copy puts the member's name")
    check("application/x-qe-ClpPlcStructObj" in clipboard("-t", "TARGETS"),
          "type editors: the copy carries the structure's own format")
    # Enumerations (row 8) expands, BeltMode (row 9) opens; TypeDefs (row 5) then Label (row 6); SubRanges
    # (row 11) then Percent (row 12).
    opened = []
    for folder, item, name in ((8, 9, "enum"), (5, 6, "typedef"), (11, 12, "subrange")):
        before = ide.settled("types-before-%s.png" % name)
        expand(folder)
        double(item)
        after = ide.settled("types-%s.png" % name)
        changed = subprocess.run(["compare", "-metric", "AE", crop(before, "600x80+250+80"),
                                  crop(after, "600x80+250+80"), "null:"], capture_output=True, text=True).stderr
        opened.append(changed.split(" ")[0])
    check(all(n.isdigit() and int(n) > 200 for n in opened),
          "type editors: the enumeration, type definition and subrange open (%s pixels)" % ", ".join(opened))
    # Project > New Structure: a name typed and confirmed adds the structure; the project saved keeps it.
    ide.command("alt+p", "s")  # "New &Structure" holds the menu's only 's'
    dialog = wait_for(lambda: visible_windows("^New Structure$"), 5)
    check(dialog is not None, "type editors: Project > New Structure shows its dialog")
    if dialog:
        ide.screenshot("types-new-struct.png")
        pos, size = geometry(dialog[0])
        if pos and size:
            xdo("mousemove", str(pos[0] + size[0] // 2), str(pos[1] + 20), "click", "1")
        xdo("windowfocus", dialog[0])  # no window manager here: the keyboard follows only an explicit focus
        xdo("type", "--delay", "40", "Pallet")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^New Structure$"), 10)
        ide.command("shift+ctrl+s")
        saved = wait_file(path, lambda text: '<struct name="Pallet"' in text) or file_text(path) or ""
        check('<struct name="Pallet"' in saved, "type editors: the new structure is saved with the project")
    check(ide.close() == 0, "type editors: the IDE closes")
def global_names(project):
    """The names of the project's global variables as the saved project file lists them."""
    import xml.etree.ElementTree as ET
    root = ET.parse(os.path.join(project, "conveyor.plcprj")).getroot()
    return [v.get("name") for kind in ("globalVars", "retainVars", "constantVars") for g in root.iter(kind)
            for v in g if v.tag == "group" for v in v] + \
        [v.get("name") for kind in ("globalVars", "retainVars", "constantVars") for g in root.iter(kind)
         for v in g if v.tag in ("var", "const")]


def new_variable():
    """Project > New variable > Constant on a copy of the example, driven by keys: the dialog shows, a name, a type
    and a value typed into it, OK adds the global variable (saved and read back); a name already used keeps the
    dialog open with its message."""
    config = fresh("newvar")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    check(ide.window is not None, "new variable: the IDE starts with the example")
    past_catalogue_box(ide, "new-variable-none.png")

    def walk(*keys):
        """Keys in an open menu, each Up or Down followed by the item it highlights in the record."""
        for key in keys:
            at = ide.mark()
            xdo("key", key)
            if key in ("Up", "Down"):
                ide.wait_log(r"^highlight\t(?!-3$)", at, 10)
    at = ide.mark()
    xdo("mousemove", "164", "12", "click", "1")  # the Project menu
    ide.wait_log(r"^open\t", at, 10)
    ide.settled("new-variable-menu.png")
    at = ide.mark()
    walk("Up", "Right")  # the last entry, its submenu
    ide.wait_log(r"^open\t", at, 10)
    walk("Down", "Down", "Return")  # "Constant"
    dialog = wait_for(lambda: visible_windows("^New variable$"), 20)
    check(dialog is not None, "new variable: Project > New variable > Constant opens the dialog")
    if dialog is None:
        ide.close()
        return
    ide.settled("new-variable.png")
    xdo("type", "--delay", "40", "beltSpeed")
    xdo("key", "Tab")
    xdo("type", "--delay", "40", "INT")
    xdo("key", "Return")
    # The message (the newest window of the program's name) says the name is used.
    message = lambda: [w for w in visible_windows("^Dravonix$") if w != ide.window]
    boxes = wait_for(message, 10) or []
    ide.settled("new-variable-used.png")
    check(visible_windows("^New variable$") != [], "new variable: a used name keeps the dialog open")
    # The message's OK, then the name edit again.
    if boxes:
        (bx, by), (bw, bh) = geometry(boxes[-1])
        xdo("mousemove", str(bx + bw // 2), str(by + bh - 14), "click", "1")
        wait_for(lambda: not message(), 10)
    (dx, dy), _ = geometry(visible_windows("^New variable$")[0])
    xdo("mousemove", str(dx + 200), str(dy + 22), "click", "1")
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "40", "maxItems")
    xdo("key", "Return")
    check(wait_for(lambda: not visible_windows("^New variable$"), 8) is not None, "new variable: OK closes the dialog")
    tree_toggled(ide, 4, lambda: xdo("mousemove", "31", "176", "click", "1"),  # Global variables expanded
                 "new-variable-tree.png")
    at = ide.mark()
    xdo("mousemove", "19", "12", "click", "1")  # File > Save project
    ide.wait_log(r"^open\t", at, 10)
    walk(*("Down",) * 5 + ("Return",))
    ide.wait_command(at)
    names = lambda: "maxItems" in global_names(project)
    saved_as(names, True)
    ide.settled("new-variable-saved.png")
    check("maxItems" in global_names(project), "new variable: the constant is saved (%s)" % global_names(project))
    xdo("windowfocus", ide.window)  # the keyboard back to the frame (the dialog had it)
    check(ide.close() == 0, "new variable: the IDE closes")


def watch_pane():
    """View > Watch on the example project: the pane with its toolbar and columns, its context menu; the
    stored layout keeps it shown."""
    config = fresh("watch")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          "watch pane: the example project opens")
    wait_project_tree(ide, "watch-pane.png")
    ide.command("alt+v", "w")
    shot = ide.settled("watch-pane.png", lambda png: colours(png) > 50)
    check(colours(shot) > 50, "watch pane: the screenshot shows a drawn frame")
    check(ide.close() == 0, "watch pane: the IDE closes")
    check(59427 in (shown_records(config, "BarState_CommandBars-DockBar", "pane") or set()),
          "watch pane: the stored layout shows it")


def st_editor():
    """The ST editor on a copy of the example: BeltControl opened by a double click in the project tree, a line
    typed (the tab's " *" and the keyword and comment colours probed), Ctrl+S writes the body into the project
    file (an unchanged save writes nothing), which the command-line compiler builds; Ctrl+G goes to a line,
    Ctrl+E deletes it, a right click shows the "TEXT" popup. Screenshots st-open.png, st-typed.png,
    st-menu.png."""
    config = fresh("st-editor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "ST editor: the IDE starts with the example")
    origin = (0, 0)  # the frame fills the screen from its top left corner (no window manager)
    # The project's tree: "Programs" opened by keys, its first POU, BeltControl, selected; Return opens it as a
    # double click does.
    expand_programs(ide)
    xdo("key", "Down")
    closed = wait_tree(ide, lambda png: tree_selected(png) == 2, "st-closed.png") or \
        os.path.join(WORK, "st-closed.png")
    xdo("key", "Return")
    ide.wait_editor("BeltControl")
    # The editor's area (right of the project pane, below the tab strip): the body's text appeared there, and
    # keywords in the light default (0xFF0000 as the profile's BGR: blue).
    area = "500x300+%d+%d" % (origin[0] + 270, origin[1] + 80)
    opened = ide.settled("st-open.png", lambda png: pixels_of(crop(png, area), (0, 0, 255)) > 50)
    changed = subprocess.run(["compare", "-metric", "AE", crop(closed, area), crop(opened, area), "null:"],
                             capture_output=True, text=True).stderr.strip()
    check(changed.split(" ")[0].isdigit() and int(changed.split(" ")[0]) > 2000,
          "ST editor: BeltControl opens from the tree (Return, as a double click) with its body (%s pixels)" % changed)
    check(pixels_of(crop(opened, area), (0, 0, 255)) > 50, "ST editor: keywords are painted in the keyword colour")
    before = os.path.getmtime(prjfile)
    pos = (origin[0] + 262, origin[1] + 90)
    # Ctrl+S on an unchanged body writes nothing (looked at once the keys after it show their effect: the
    # program takes the keys in their order).
    xdo("key", "ctrl+s")
    # A line typed at the start of the body (a click into the text first).
    xdo("mousemove", str(pos[0] + 400), str(pos[1] + 300), "click", "1")
    xdo("key", "ctrl+Home")
    xdo("type", "--delay", "40", "load := load + 1; (* typed *)")
    xdo("key", "Return")
    typed = ide.settled("st-typed.png", lambda png: pixels_of(png, (0, 128, 0)) > 20)
    check(os.path.getmtime(prjfile) == before, "ST editor: an unchanged save keeps the project file")
    strip = "400x28+%d+%d" % (origin[0] + 262, editor_text_top(typed) - 30)
    tab = subprocess.run(["compare", "-metric", "AE", crop(opened, strip), crop(typed, strip), "null:"],
                         capture_output=True, text=True).stderr.strip()
    check(tab.split(" ")[0].isdigit() and int(tab.split(" ")[0]) > 20,
          "ST editor: the tab shows the modified mark after typing (%s pixels)" % tab)
    check(pixels_of(typed, (0, 128, 0)) > 20, "ST editor: the typed comment is painted in the comment colour")
    xdo("key", "ctrl+s")
    wait_file(prjfile, lambda text: "load := load + 1; (* typed *)\n" in text)
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        body = f.read()
    check("load := load + 1; (* typed *)\n" in body, "ST editor: Ctrl+S writes the typed line into the project file")
    check(os.path.getmtime(prjfile) != before, "ST editor: the project file was written")
    # The command-line compiler builds the project as the IDE saved it (its tasks kept, the typed line in).
    build = subprocess.run([os.path.join(BIN, "dravonixc"), prjfile, "/R"], capture_output=True, text=True,
                           timeout=120)
    check("<![CDATA[load := load + 1; (* typed *)\nCASE state OF" in body and build.returncode == 0,
          "ST editor: dravonixc builds the project the IDE saved (exit %d: %s)"
          % (build.returncode, build.stdout.strip().splitlines()[-1:] if build.returncode else ""))
    # Ctrl+G to line 2, Ctrl+E deletes it.
    xdo("key", "ctrl+g")
    dialog = wait_for(lambda: (visible_windows("^Go to line$") or [None])[0], 5)
    check(dialog is not None, "ST editor: Ctrl+G opens the Go to line dialog")
    if dialog:
        xdo("key", "ctrl+a")
        xdo("type", "2")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Go to line$"), 10)
    xdo("key", "ctrl+e")
    at = ide.mark()
    xdo("mousemove", str(pos[0] + 300), str(pos[1] + 100), "click", "3")
    ide.wait_log(r"^open\t\d+\tpopup", at, 10)
    menu = ide.settled("st-menu.png")
    xdo("key", "Escape")
    # The popup gone from the screen before the next key.
    screen_changed(menu, os.path.join(WORK, "st-menu-closed.png"), None, 500)
    xdo("key", "ctrl+s")
    wait_file(prjfile, lambda text: text != body)
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        after = f.read()
    check("load := load + 1; (* typed *)\n" in after and after != body,
          "ST editor: Go to line 2 and Ctrl+E removed that line (saved)")
    check(ide.close() == 0, "ST editor: the IDE closes")


def st_completion():
    """Completion in the example's BeltControl: "accel." opens the list of the ramp's pins below the caret, Down
    and Return insert one; "BeltMode#" lists the enumeration's values. Screenshots completion-open.png and
    completion-enum.png."""
    config = fresh("st-completion")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "completion: the IDE starts with the example")
    wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
    # BeltControl, the first program, opened by keys in the tree (Return as a double click).
    expand_programs(ide)
    xdo("key", "Down")
    wait_tree(ide, lambda png: tree_selected(png) == 2)
    xdo("key", "Return")
    ide.wait_editor("BeltControl")
    # The text's left edge, a little below its top (its keywords drawn).
    opened = ide.settled("completion-opened.png", lambda png: pixels_of(png, (0, 0, 255)) > 50)
    pos = (262, editor_text_top(opened) + 15)
    area = "400x200+%d+%d" % (pos[0], pos[1])
    xdo("mousemove", str(pos[0] + 400), str(pos[1] + 200), "click", "1")
    xdo("key", "ctrl+Home", "End", "Return")
    # The new line below the first: the text below moved down.
    before = screen_changed(opened, os.path.join(WORK, "completion-before.png"), area, 200)
    xdo("type", "--delay", "60", "accel.")
    shown = screen_changed(before, os.path.join(WORK, "completion-open.png"), area, 1500)
    changed = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(shown, area), "null:"],
                             capture_output=True, text=True).stderr.strip()
    # The list's selection bar is the theme's highlight; the rows' names change many pixels below the caret line.
    check(changed.split(" ")[0].isdigit() and int(changed.split(" ")[0]) > 1500,
          "completion: \"accel.\" shows the list below the caret (%s pixels)" % changed)
    xdo("key", "Down", "Down", "Return")
    # The list gone, the pin inserted.
    inserted = screen_changed(shown, os.path.join(WORK, "completion-inserted.png"), area, 1500)
    xdo("type", "--delay", "60", " := 3;")
    xdo("key", "Return")
    xdo("type", "--delay", "60", "mode := BeltMode#")
    screen_changed(inserted, os.path.join(WORK, "completion-enum.png"), area, 2500)
    xdo("key", "Down", "Down", "Return")
    xdo("type", "--delay", "60", ";")
    xdo("key", "ctrl+s")
    wait_file(prjfile, lambda text: "mode := BeltMode#" in text)
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        body = f.read()
    check("accel.stepSize := 3;" in body, "completion: Down, Down, Return inserted \"stepSize\" (saved)")
    check("mode := BeltMode#Running;" in body, "completion: the enumeration's second value was inserted (saved)")
    check(ide.close() == 0, "completion: the IDE closes")


def text_files():
    """A plain file opened through File > Open, edited in the edit view (typing, the frame's Ctrl+Z and Ctrl+Y,
    Edit > Find..., typing over the found word) and saved; a new text file from File > New saved under a name.
    The bytes on disk are the judge: line ends and the code page 1252 byte stay as they were."""
    config = fresh("text")
    path = os.path.join(config, "notes.txt")
    with open(path, "wb") as f:
        f.write(b"alpha\r\nbeta caf\xe9\r\n")
    ide = Ide(config, "/NOWELCOMESCREEN")
    check(ide.window is not None, "text file: the IDE starts")

    def open_dialog(title):
        return wait_for(lambda: (visible_windows("^%s$" % title) or [None])[0], 10)

    def enter_path(dialog, title, name):
        # GTK's file chooser: a typed "/" opens its location field; Return once the field shows the path (the
        # screen settled: its completion done). A completion list still open over the field takes a Return for
        # itself and closes: Return again while the dialog stays, each time once the screen settled.
        ide.settled("text-dialog.png")
        xdo("windowfocus", dialog)
        xdo("type", "--delay", "20", name)
        ide.settled("text-dialog-path.png")
        for _ in range(3):
            xdo("key", "Return")
            if wait_for(lambda: not visible_windows("^%s$" % title), 5):
                return
            ide.settled("text-dialog-path.png")
            if not visible_windows("^%s$" % title):
                return

    def saved_bytes(path, expected):
        return saved_as(lambda: open(path, "rb").read() if os.path.exists(path) else None, expected)

    count = ide.editors()[0]
    ide.command("alt+f", "o")  # File > Open...
    dialog = open_dialog("Open")
    check(dialog is not None, "File > Open shows the file dialog")
    if dialog:
        enter_path(dialog, "Open", path)
        check(wait_for(lambda: not visible_windows("^Open$"), 10) is not None, "the file dialog closes on the path")
    wait_for(lambda: ide.editors()[0] > count, 20)
    shot = ide.settled("text-open.png", lambda png: pixels_of(png, (156, 162, 173)) > 50)
    check(pixels_of(shot, (156, 162, 173)) > 50, "text file: the edit view paints its line numbers")
    # To the end of the text; "gamma" undone by Ctrl+Z, brought back by Ctrl+Y and undone again.
    ide.keys("ctrl+End")
    xdo("type", "--delay", "30", "gamma")
    ide.keys("ctrl+z", "ctrl+y", "ctrl+z")
    xdo("type", "--delay", "30", "delta")
    ide.command("alt+e", "f")  # Edit > Find...
    find = open_dialog("Find")
    check(find is not None, "Edit > Find... shows the find dialog")
    if find:
        xdo("windowfocus", find)
        xdo("type", "--delay", "30", "beta")
        typed = ide.settled("text-find-typed.png")
        # Find Next selects the word. (The toolkit shows a button activated by Return pressed for a moment and
        # clicks it only then: the selection in the text's first lines is waited for, not the button's look, or
        # Escape would cancel the dialog before the click.)
        xdo("key", "Return")
        screen_changed(typed, os.path.join(WORK, "text-find.png"), "400x50+300+83", 20)
        xdo("key", "Escape")
        check(wait_for(lambda: not visible_windows("^Find$"), 5) is not None, "Escape closes the find dialog")
    # No window manager: the keyboard goes back to the frame only when told.
    xdo("windowfocus", ide.window)
    xdo("type", "--delay", "30", "BETA")  # typed over the selection
    ide.command("ctrl+s")
    saved = saved_bytes(path, b"alpha\r\nBETA caf\xe9\r\ndelta")
    check(saved == b"alpha\r\nBETA caf\xe9\r\ndelta",
          "text file: typing, undo, redo, find and save give the expected bytes (%r)" % saved)

    count = ide.editors()[0]
    ide.command("alt+f", "n")  # File > New Text File
    wait_for(lambda: ide.editors()[0] > count, 20)
    xdo("type", "--delay", "30", "new text")
    ide.keys("Return")
    xdo("type", "--delay", "30", "line 2")
    ide.wait_editor(ide.editors()[1].rstrip(" *") + " *")
    ide.settled("text-new.png")
    ide.command("ctrl+s")
    dialog = open_dialog("Save As")
    check(dialog is not None, "saving a new text file asks for its name")
    created = os.path.join(config, "created.txt")
    if dialog:
        enter_path(dialog, "Save As", created)
    saved = saved_bytes(created, b"new text\r\nline 2")
    check(saved == b"new text\r\nline 2", "File > New: the new text is saved with CR LF (%r)" % saved)
    xdo("windowfocus", ide.window)  # the closed dialog took the input focus along (no window manager here)
    check(ide.close() == 0, "text file: the IDE closes after saving")


def project_commands():
    """File menu project commands on a copy of the example: Save As dialog, Close project, New project."""
    config = fresh("projectcmds")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    projects = os.path.join(config, "projects")
    os.makedirs(projects)
    write_settings(config, Lastdir=projects)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    check(ide.window is not None, "project commands: the IDE starts with the example")
    title = lambda: xdo("getwindowname", ide.window)
    check(wait_for(lambda: title() == "conveyor - Dravonix", 15) is not None, "project commands: title of the project")
    # A double click on "BeltControl" in the project tree (under "Programs", expanded first) opens its editor
    # as a document tab in the middle of the frame (the local variables pane then shows above the panes).
    empty = colours(crop(wait_project_tree(ide, "objects-before.png") or ide.screenshot("objects-before.png"),
                         "500x300+260+55"))
    expand_programs(ide)
    open_from_tree(ide, 2, "BeltControl")
    opened = colours(crop(ide.settled("object-open.png",
                                      lambda png: colours(crop(png, "500x300+260+55")) > empty), "500x300+260+55"))
    check(opened > empty, "a double click in the project tree opens the object's editor (%d > %d colours)"
          % (opened, empty))
    at = ide.mark()
    ide.keys("alt+f", pause=0)
    ide.wait_log(r"^open\t", at, 10)
    menu = ide.settled("file-menu.png")
    xdo("key", "Escape")
    # The menu gone: its area shows the frame again.
    screen_changed(menu, os.path.join(WORK, "file-menu-closed.png"), "200x300+0+25", 500)
    ide.command("alt+f", "r")  # File > Save project As...
    dialog = wait_for(lambda: (visible_windows("^Save project as..$") or [None])[0], 5)
    check(dialog is not None, "File > Save project As shows its dialog")
    if dialog:
        ide.screenshot("save-as-project.png")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Save project as..$"), 5)
    ide.command("alt+f", "l")  # File > Close project
    check(wait_for(lambda: title() == "No name - Dravonix", 10) is not None, "File > Close project closes it")
    ide.command("alt+f", "e")  # File > New project...
    dialog = wait_for(lambda: (visible_windows("^New project$") or [None])[0], 5)
    check(dialog is not None, "File > New project shows its dialog")
    if dialog:
        xdo("type", "--delay", "30", "Fresh")
        ide.settled("new-project.png")
        xdo("key", "Return")
        check(wait_for(lambda: title() == "Fresh - Dravonix", 30) is not None,
              "New project creates and opens the project (%s)" % title())
        check(glob.glob(os.path.join(projects, "Fresh", "*.plcprj")) != [], "New project writes its file")
        ide.settled("new-project-open.png", lambda png: len(tree_rows(png)) > 1)
    check(ide.close() == 0, "project commands: the IDE closes with 0")


def batch_new_project():
    config = fresh("batch")
    dest = os.path.join(config, "projects")

    def run(*args, watch=True):
        proc = subprocess.Popen([DRAVONIX, *args], env=env_for(config), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        mapped = False
        while proc.poll() is None:
            if watch and visible_windows("Dravonix$"):
                mapped = True
            time.sleep(0.05)
        return proc.returncode, mapped, proc.stdout.read()

    code, mapped, out = run("/BATCHNEWPRJ:Batch1", "/DESTDIR:" + dest, "/TGT:ArmCortex")
    check(code == 0, "BATCHNEWPRJ with the catalogue's device exits 0 (%s)" % out.strip()[-200:])
    check(not mapped, "BATCHNEWPRJ maps no window")
    projects = glob.glob(os.path.join(dest, "**", "*.plcprj"), recursive=True)
    check(len(projects) == 1, "BATCHNEWPRJ writes one project (%s)" % projects)
    if projects:
        r = subprocess.run([os.path.join(BIN, "dravonixc"), projects[0], "/R"], capture_output=True, text=True,
                           env=env_for(config), timeout=120)
        check(r.returncode == 0, "dravonixc builds the created project (exit %d)" % r.returncode)
    code, mapped, _ = run("/BATCHNEWPRJ:Batch2", "/DESTDIR:" + dest, "/TGT:NoSuchDevice")
    check(code == 1 and not mapped, "BATCHNEWPRJ with an unknown device exits 1 without a window")
    # One empty value: no batch run, the IDE starts.
    ide = Ide(config, "/BATCHNEWPRJ:Batch3", "/DESTDIR:", "/TGT:ArmCortex", "/NOWELCOMESCREEN")
    check(ide.window is not None, "BATCHNEWPRJ with an empty value starts the IDE")
    ide.close()
    missing = os.path.join(config, "missing", "none.plcprj")
    for what, args in (("BATCHDOWNLOAD", ["/BATCHDOWNLOAD", missing]),
                       ("CHANGETARGET", ["/CHANGETARGET", "/TGT:ArmCortex", missing])):
        proc = subprocess.Popen([DRAVONIX, *args], env=env_for(config), stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True)
        try:
            code = proc.wait(30)
        except subprocess.TimeoutExpired:
            proc.kill()
            code = None
        check(code == 1, "%s of a missing project ends with 1 (got %s)" % (what, code))


def registration():
    config = fresh("registry")
    hive = os.path.join(config, "dravonix", "registry.ini")

    def sections():
        p = configparser.ConfigParser(interpolation=None, strict=False)
        p.optionxform = str
        p.read(hive)
        return p

    r = subprocess.run([DRAVONIX, "/RegServer"], env=env_for(config), capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "/RegServer exits 0")
    p = sections()
    command = "HKEY_CLASSES_ROOT\\Ix-Vento.Document\\shell\\open\\command"
    check(p.has_section(command) and p.get(command, "@", fallback="").endswith('"%1"')
          and DRAVONIX in p.get(command, "@", fallback=""), "/RegServer writes the open command of the type id")
    for ext in (".ppjs", ".ppjx", ".plcprj"):
        key = "HKEY_CLASSES_ROOT\\" + ext
        check(p.has_section(key) and p.get(key, "@", fallback="") == "Ix-Vento.Document",
              "/RegServer maps %s to the type id" % ext)
    r = subprocess.run([DRAVONIX, "/UnregServer"], env=env_for(config), capture_output=True, text=True, timeout=30)
    check(r.returncode == 0, "/UnregServer exits 0")
    p = sections()
    left = [s for s in p.sections() if "Ix-Vento" in s or s.endswith((".ppjs", ".ppjx", ".plcprj"))]
    check(not left, "/UnregServer removes the keys (%s left)" % left)


def st_live_values():
    """Live values in the ST editor on the simulated target: the example compiled, connected and downloaded,
    BeltControl opened from the tree and Debug > Live debug mode on; the mouse resting on "cycles" shows the data
    tip with its value (st-live-tip.png), and Quick Watch from the "TEXT" popup on the last line's "cycles" opens
    "Force value" with the value read from the target (copied to the clipboard and read by xclip); the same in the
    IL program Lift for "itemCount" (il-quick-watch.png)."""
    config, path, daemon, folder = online_example("st-live", "ST live values")
    if daemon is None:
        return
    try:
        ide = Ide(config, path, "/NOWELCOMESCREEN")
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "ST live values: the example project opens")
        go_online(ide, os.path.join(folder, "control.sock"))
        # BeltControl from the tree, as the ST editor check opens it.
        open_belt_control(ide)
        live_debug(ide, True, "st-live-debug.png")
        # The mouse on "cycles" of the last line (the caret's line after Ctrl+End; its word found on screen).
        xdo("mousemove", "700", "400", "click", "1")
        xdo("key", "ctrl+End")
        xdo("key", "Home")
        caret = wait_for(lambda: find_caret(ide.settled("st-live-before.png")), 15)
        before = os.path.join(WORK, "st-live-before.png")
        check(caret is not None, "ST live values: the caret stands on the last line")
        if caret:
            area = "260x60+%d+%d" % (caret[0], caret[1] + 12)
            xdo("mousemove", str(caret[0] + 12), str(caret[1] + 6))
            time.sleep(0.2)  # pacing: a second motion on the word, which the tip's timer starts from
            xdo("mousemove", str(caret[0] + 14), str(caret[1] + 7))
            # (The live values keep the screen changing: a screenshot that shows the tip, not a settled one.)
            tip = shot_until(ide, "st-live-tip.png",
                             lambda png: differing_pixels(crop(before, area), crop(png, area)) > 200) or \
                os.path.join(WORK, "st-live-tip.png")
            changed = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(tip, area), "null:"],
                                     capture_output=True, text=True).stderr.strip()
            check(changed.split(" ")[0].isdigit() and int(changed.split(" ")[0]) > 200,
                  "ST live values: the data tip shows beside the mouse (%s pixels)" % changed)
        # Quick Watch on the caret's word from the context menu: "Force value" holds the value read.
        value = quick_watch_value(ide, "st-quick-watch.png")
        check(value is not None, "ST live values: Quick Watch opens the force value dialog")
        check(value is not None and value.isdigit() and int(value) > 0,
              "ST live values: quick watch reads cycles from the running target (%r)" % value)
        # The IL program Lift (the tree's next row): Quick Watch with the caret after "itemCount" on line 6.
        # (The local variables pane stands above the editors only, the tree's rows stay where they are; a first
        # click after the dialog may only activate the frame.)
        for _ in (0, 1):
            xdo("mousemove", str(TREE_X), tree_row(3), "click", "1")
            if wait_tree(ide, lambda png: tree_selected(png) == 3, "st-live-lift.png", 5):
                break
        belt = ide.screenshot("st-live-lift-before.png")
        xdo("key", "Return")
        ide.wait_editor("Lift")
        editor = "500x300+270+80"
        shot_until(ide, "st-live-lift-open.png",
                   lambda png: differing_pixels(crop(belt, editor), crop(png, editor)) > 2000)
        go_to_line(ide, 6)
        xdo("key", "End")
        value = quick_watch_value(ide, "il-quick-watch.png")
        check(value is not None, "IL live values: Quick Watch in Lift opens the force value dialog")
        check(value is not None and value.isdigit(),
              "IL live values: quick watch reads itemCount from the target (%r)" % value)
        live_debug(ide, False, "st-live-debug-off.png")
        ide.close()
    finally:
        daemon.kill()


def quick_watch_value(ide, shot):
    """Quick Watch from the focused editor's context menu (Shift+F10, Q): the value "Force value" shows, copied
    by the clipboard and read by xclip, then the dialog closed; None when the dialog did not open."""
    at = ide.mark()
    xdo("key", "shift+F10")
    ide.wait_log(r"^open\t\d+\t", at, 10)
    xdo("key", "q")
    dialog = wait_for(lambda: (visible_windows("^Force value$") or [None])[0], 10)
    if not dialog:
        ide.screenshot(shot[:-4] + "-missing.png")
        return None
    ide.settled(shot)
    # The clipboard holds a mark of the check's own first: the dialog's copy replaces it.
    mark = "(nothing copied)"
    subprocess.run(["xclip", "-selection", "clipboard"], input=mark, text=True)
    xdo("windowfocus", dialog)
    xdo("key", "ctrl+a")
    xdo("key", "ctrl+c")
    read = lambda: subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                                  text=True).stdout.strip()
    value = wait_for(lambda: (lambda v: v if v != mark else None)(read()), 10)
    xdo("key", "Escape")
    wait_for(lambda: not visible_windows("^Force value$"), 10)
    return value


def find_caret(png):
    """The top left corner of the editor's caret (a black vertical bar 2 px wide, at least 10 px high) in the
    editor's area, or None."""
    r = subprocess.run(["convert", png, "-crop", "900x700+262+80", "+repage", "txt:-"], capture_output=True,
                       text=True)
    dark = set()
    for line in r.stdout.splitlines()[1:]:
        head, _, rest = line.partition(":")
        if "#000000" in rest:
            x, y = head.split(",")
            dark.add((int(x), int(y)))
    for (x, y) in sorted(dark, key=lambda p: (p[1], p[0])):
        if all((x, y + k) in dark and (x + 1, y + k) in dark for k in range(10)) and (x + 2, y + 3) not in dark:
            return (x + 262, y + 80)
    return None


def online_example(name, what):
    """A copy of the example in a fresh configuration, linked to a simulated target of its own: (configuration,
    project file, daemon, daemon folder); the daemon is None when the target did not start."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    daemon, comm, folder = start_daemon(os.path.join(project, "conveyor.imgx"))
    check(comm is not None, "%s: the simulated target starts" % what)
    if comm is None:
        daemon.kill()
        return config, None, None, folder
    path = os.path.join(project, "conveyor.plcprj")
    text = open(path, encoding="utf-8").read().replace("<commSettings></commSettings>",
                                                          "<commSettings>%s</commSettings>" % comm)
    open(path, "w", encoding="utf-8").write(text)
    return config, path, daemon, folder


def start_daemon(image):
    """The simulated target as its own process, with the identity the example's project expects; (process,
    communication string, folder)."""
    import tempfile
    folder = tempfile.mkdtemp(prefix="qesim")
    sock = os.path.join(folder, "link.sock")
    daemon = subprocess.Popen([os.path.join(BIN, "qesimtarget"), "--image", image, "--socket", sock, "--state",
                               os.path.join(folder, "state"), "--control", os.path.join(folder, "control.sock"),
                               "--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    ready = daemon.stdout.readline().startswith("ready")
    return daemon, ("SIM:target=plc1#UNIX:" + sock) if ready else None, folder


def sim_control(path, line):
    """One line to the simulated target's control socket; its answer (a "log" ends with "end")."""
    import socket
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(5)
        s.connect(path)
        s.sendall((line + "\n").encode())
        answer = b""
        while True:
            try:
                chunk = s.recv(4096)
            except socket.timeout:
                break
            if not chunk:
                break
            answer += chunk
            text = answer.decode(errors="replace")
            if (line == "log" and text.endswith("end\n")) or (line != "log" and text.endswith("\n")):
                break
        return answer.decode(errors="replace")


def state_panes(shot, window):
    """The backgrounds of the status bar's mode, code and connection panes (their middles, 3 px from the
    bar's bottom edge)."""
    pos, size = geometry(window)
    right = pos[0] + size[0] - 260  # the text views' four indicator fields
    y = pos[1] + size[1] - 6
    return [pixel(shot, right - 140 * (k - 1) - 70, y) for k in (3, 2, 1)]


def online_commands():
    """On-line on a copy of the example and the simulated target: compile (F7), On-line > Connect shows
    "CONNECTED" in green, Download (F5) puts the code on the target, and the code pane says "SOURCE OK"."""
    config, path, daemon, folder = online_example("online", "on-line")
    if daemon is None:
        return
    control = os.path.join(folder, "control.sock")
    try:
        ide = Ide(config, path, "/NOWELCOMESCREEN")
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "on-line: the example project opens")
        wait_project_tree(ide)
        shot = ide.settled("online-offline.png")
        panes = state_panes(shot, ide.window)
        check(panes[1] == panes[2] and "0,140,0" not in panes[2], "on-line: not connected at first %s" % panes)
        build_example(ide)
        connect_example(ide)
        shot = ide.screenshot("online-connected.png")
        panes = state_panes(shot, ide.window)
        check("(0,140,0)" in panes[2].replace("srgb", "").replace("rgb", ""),
              "on-line: Connect shows CONNECTED on green %s" % panes)
        # A question of the download (reset, code already there) is answered Yes.
        check(download(ide, control), "on-line: the download ends with the code running on the target")
        wait_for(lambda: pane_colour(ide, 1, "online-downloaded.png") == GREEN, 15)
        shot = ide.screenshot("online-downloaded.png")
        panes = state_panes(shot, ide.window)
        check("(0,140,0)" in panes[1].replace("srgb", "").replace("rgb", ""),
              "on-line: after the download the code pane shows SOURCE OK on green %s" % panes)
        # Debug > Live debug mode: debug mode starts with it ("DEBUG MODE", blue on white), and ends with it.
        live_debug(ide, True, "online-live-debug.png")
        shot = ide.screenshot("online-live-debug.png")
        panes = state_panes(shot, ide.window)
        check("(255,255,255)" in panes[0].replace("srgb", "").replace("rgb", ""),
              "on-line: live debug shows DEBUG MODE on white %s" % panes)
        live_debug(ide, False, "online-live-debug-off.png")
        panes = state_panes(ide.screenshot("online-live-debug-off.png"), ide.window)
        check("(255,255,255)" not in panes[0].replace("srgb", "").replace("rgb", ""),
              "on-line: live debug off leaves debug mode %s" % panes)
        # On-line > Halt and Warm restart, each asked and answered Yes, seen in the daemon's access log.
        sim_control(control, "clearlog")
        answer_question(ide, "alt+o", "a")
        wait_for(lambda: "running=0" in sim_control(control, "state"), 15)
        check("running=0" in sim_control(control, "state"), "on-line: Halt stops the application")
        # The IDE sees the halt at its next poll of the target: Warm restart is enabled from then on.
        wait_for(lambda: item_enabled(ide, "alt+o", "On-line", "Warm restart"), 15)
        answer_question(ide, "alt+o", "w")
        started = lambda log: "cmd 257" in log or "cmd 262" in log
        wait_for(lambda: "running=1" in sim_control(control, "state") and started(sim_control(control, "log")), 15)
        log = sim_control(control, "log")
        check("running=1" in sim_control(control, "state") and started(log),
              "on-line: Warm restart starts it again (%s)" % log.replace("\n", " | ")[-200:])
        check(ide.close() == 0, "on-line: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def answer_question(ide, *keys):
    """A menu command (its keys) that asks first: the question's box answered with its default button (Yes), once
    it shows; until it went. True when it showed."""
    before = ide_windows(ide)
    # The box shows from inside the command (no idle time before it is answered): the box is waited for.
    ide.command(*keys, seconds=2)
    box = wait_for(lambda: sorted(ide_windows(ide) - before), 10)
    if box:
        xdo("windowfocus", box[0])
        xdo("key", "Return")
        wait_for(lambda: box[0] not in ide_windows(ide), 10)
    return box is not None


def example_with_target(name):
    """A fresh copy of the example whose communication settings name a simulated target of its own: (config,
    project folder, project file, its text, daemon, communication string or None, daemon folder)."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    daemon, comm, folder = start_daemon(os.path.join(project, "conveyor.imgx"))
    path = os.path.join(project, "conveyor.plcprj")
    text = open(path, encoding="utf-8").read().replace("<commSettings></commSettings>",
                                                          "<commSettings>%s</commSettings>" % comm)
    open(path, "w", encoding="utf-8").write(text)
    return config, project, path, text, daemon, comm, folder


def connected_example(name, edit=None):
    """A copy of the example on a simulated target of its own, opened, built (F7), connected and downloaded
    (F5, its questions answered Yes): (ide, daemon, daemon folder). edit: changes the copy's project text first."""
    config, project, path, text, daemon, comm, folder = example_with_target(name)
    if edit:
        open(path, "w", encoding="utf-8").write(edit(text))
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
    go_online(ide, os.path.join(folder, "control.sock"))
    return ide, daemon, folder


# The status bar panes' backgrounds: CONNECTED and SOURCE OK on green, DEBUG MODE on white.
GREEN, WHITE = "(0,140,0)", "(255,255,255)"


def pane_colour(ide, pane, name):
    """The background of the status bar's pane (0 mode, 1 code, 2 connection) in a screenshot taken now, as
    "(r,g,b)"."""
    return state_panes(ide.screenshot(name), ide.window)[pane].replace("srgb", "").replace("rgb", "")


def shot_until(ide, name, ready, seconds=20):
    """Screenshots until one answers ready(path) true: its path, or None. For a screen that keeps changing (live
    values), where a settled screenshot would wait in vain."""
    return wait_for(lambda: (lambda png: png if ready(png) else None)(ide.screenshot(name)), seconds)


def ide_windows(ide):
    """The visible windows of the IDE's process: its frame, its dialogs and boxes, its debug windows."""
    return set(xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)).split())


def menu_items(ide, key, title):
    """The menu bar's menu the key opens (Alt+letter) as the record lists it once it shows, {label: flags} (e
    enabled, c checked), then closed again with Escape; None when it did not open."""
    xdo("windowfocus", ide.window)
    at = ide.mark()
    xdo("key", key)
    line = ide.wait_log(r"^open\t\d+\t%s$" % re.escape(title), at, 10)
    items = None
    if line:
        serial = line.split("\t")[1]
        # The items follow their open line at once (written in one go).
        items = {p[5]: p[4] for p in (row.split("\t") for row in ide.log()[at:])
                 if len(p) > 5 and p[0] == "item" and p[1] == serial}
    closed = ide.mark()
    xdo("key", "Escape")
    ide.wait_log(r"^highlight\t-3$", closed, 5)
    return items


def item_enabled(ide, key, title, label):
    items = menu_items(ide, key, title)
    return items is not None and "e" in items.get(label, "")


def build_example(ide):
    """Project > Compile (F7) once the opened project shows its tree (pressed again while the command is not yet
    enabled): the run line, or None."""
    wait_project_tree(ide)
    return wait_for(lambda: ide.command("F7", seconds=10), 60)


def connect_example(ide, shot="online-connecting.png"):
    """On-line > Connect: true once the connection pane shows CONNECTED on green."""
    for _ in range(3):
        if ide.command("alt+o", "c"):
            break
        xdo("key", "Escape")  # a menu the keys left open
    return wait_for(lambda: pane_colour(ide, 2, shot) == GREEN, 30) is not None


def download(ide, control=None, seconds=90, runs=True):
    """On-line > Download code (F5) once the menu enables it (the build ended, the target connected), each
    question it asks answered with its default button (Yes), until the download ended: the target committed the
    staged code and runs it (its access log and run state through the control socket when given, else the code
    pane's SOURCE OK on green; runs False: code that stops at once), no box is left and the menu enables the
    download again. True when it did."""
    if not wait_for(lambda: item_enabled(ide, "alt+o", "On-line", "Download code"), 60):
        return False
    if control:
        sim_control(control, "clearlog")
    before = ide_windows(ide)
    if not ide.command("F5"):
        return False

    def ended():
        boxes = {w for w in ide_windows(ide) - before if xdo("getwindowname", w) == "Dravonix"}
        if boxes:
            for box in boxes:
                xdo("windowfocus", box)
                xdo("key", "Return")
            wait_for(lambda: not ide_windows(ide) & boxes, 10)
            return False
        if control:
            if not re.search(r"^cmd (85|206)$", sim_control(control, "log"), re.M) or \
                    (runs and "running=1" not in sim_control(control, "run")):
                return False
        elif pane_colour(ide, 1, "downloading.png") != GREEN:
            return False
        return item_enabled(ide, "alt+o", "On-line", "Download code")
    return wait_for(ended, seconds) is not None


def go_online(ide, control=None):
    """The opened example built (F7), connected and downloaded (F5): true when the download ended."""
    build_example(ide)
    connect_example(ide)
    return download(ide, control)


def live_debug(ide, on, shot):
    """Debug > Live debug mode, until the mode pane shows DEBUG MODE on white (on) or no longer (off)."""
    ide.command("alt+d", "v")
    return wait_for(lambda: (pane_colour(ide, 0, shot) == WHITE) == on, 15) is not None


def insert_new_item(ide, name, *choice, ended=True):
    """Debug > Insert new item: the name typed into its dialog, Return, and the debug windows list that follows
    answered with the keys of the choice (its rows: the watch first, then the debug windows open); until the list
    went and (ended) the command ended. True when both dialogs showed."""
    run = ide.command("alt+d", "i")
    at = ide.mark()
    dialog = wait_for(lambda: (visible_windows("^Add item to watch window$") or [None])[0], 10)
    if not run or not dialog:
        return False
    xdo("windowfocus", dialog)
    xdo("type", name)
    xdo("key", "Return")
    listed = wait_for(lambda: (visible_windows("^Debug windows list$") or [None])[0], 10)
    if not listed:
        return False
    xdo("windowfocus", listed)
    xdo("key", *choice)
    wait_for(lambda: not visible_windows("^Debug windows list$"), 10)
    if ended:
        ide.wait_log(r"^idle\t%s$" % run.split("\t")[1], at, 10)
    return True


def go_to_line(ide, line):
    """Ctrl+G in the focused editor, the line number typed into "Go to line": once the dialog went."""
    xdo("key", "ctrl+g")
    dialog = wait_for(lambda: (visible_windows("^Go to line$") or [None])[0], 10)
    if dialog:
        # Its keys go to it once it has the keyboard (before, Return went to the editor and moved the caret).
        focus_dialog(ide, dialog, "Go to line")
        xdo("key", "ctrl+a")
        xdo("type", str(line))
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Go to line$"), 10)
    return dialog


def open_belt_control(ide, name="belt-control.png"):
    """BeltControl opened from the project tree as a user opens it ("Programs" expanded, its first POU selected,
    Return): once the record shows its editor and its keywords are drawn."""
    expand_programs(ide)
    xdo("key", "Down")
    wait_tree(ide, lambda png: tree_selected(png) == 2)
    xdo("key", "Return")
    ide.wait_editor("BeltControl")
    return ide.settled(name, lambda png: pixels_of(crop(png, "500x300+270+80"), (0, 0, 255)) > 50)


def watch_live():
    """Debug > Insert new item on the downloaded example: the global "cycles" goes to the watch pane
    (the debug windows list answered with its first entry, the watch) without an error box, and its value cell
    changes from one screenshot to the next while the target runs."""
    ide, daemon, folder = connected_example("watchlive")
    try:
        pos, size = geometry(ide.window)
        # The watch pane docks at the frame's top right: its rows below the toolbar and the header.
        area = "%dx%d+%d+%d" % (230, 120, pos[0] + size[0] - 240, pos[1] + 140)
        before = ide.settled("watch-live-before.png")
        ide.command("alt+v", "w")
        empty = crop(screen_changed(before, os.path.join(WORK, "watch-live-empty.png"), area), area)
        shown = ide_windows(ide)
        insert_new_item(ide, "cycles", "Return")  # the debug windows list: the watch
        check(ide_windows(ide) == shown, "watch live: no message box after Insert new item")
        same = lambda a, b: subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                                           text=True).stderr.strip().split(" ")[0] == "0"
        first = wait_for(lambda: (lambda c: c if not same(empty, c) else None)(
            crop(ide.screenshot("watch-live-1.png"), area)), 10)
        check(first is not None, "watch live: the watched row shows in the pane")
        first = first or crop(ide.screenshot("watch-live-1.png"), area)
        second = wait_for(lambda: (lambda c: c if not same(first, c) else None)(
            crop(ide.screenshot("watch-live-2.png"), area)), 10)
        check(second is not None, "watch live: cycles changes while the target runs")
        check(ide.close() == 0, "watch live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def mode_pane_colours(shot, window):
    """(pure red pixels, pure blue pixels) of the status bar's mode pane: HALTED is red on white, DEBUG MODE
    blue on white."""
    pos, size = geometry(window)
    right = pos[0] + size[0] - 260
    area = crop(shot, "130x16+%d+%d" % (right - 140 * 2 - 135, pos[1] + size[1] - 19))
    return pixels_of(area, (255, 0, 0)), pixels_of(area, (0, 0, 255))


def debug_run(ide):
    """Debug > Run once the IDE offers it: after a step it does so only when its poll of the target has seen the
    new halt, which a loaded machine delays (the mode pane shows HALTED from the halt before all along)."""
    wait_for(lambda: item_enabled(ide, "alt+d", "Debug", "Run"), 15)
    return ide.command("alt+d", "u")


def belt_control_line(ide, line):
    """Opens BeltControl's ST editor from the project tree and puts the caret on the line (Go to line)."""
    open_belt_control(ide)
    go_to_line(ide, line)


def debug_live():
    """F12 in BeltControl's ST editor on the downloaded example: a breakpoint at "beltAxis.position := ..."
    starts debug mode and the target halts there (HALTED); Debug > Step (F11) halts at the next line and
    Debug > Run resumes to the breakpoint again. Screenshots debug-halted.png, debug-step.png, debug-run.png."""
    ide, daemon, folder = connected_example("debuglive")
    control = os.path.join(folder, "control.sock")
    try:
        belt_control_line(ide, 26)
        # The pane can pass through the running state once more after the target halted (the IDE polls it), so
        # HALTED is waited for rather than taken from one screenshot.
        halted = lambda name: shot_until(ide, name, lambda png: mode_pane_colours(png, ide.window)[0] > 20, 15)
        xdo("key", "F12")
        red_pixels = mode_pane_colours(halted("debug-halted.png") or ide.screenshot("debug-halted.png"),
                                       ide.window)[0]
        check(red_pixels > 20,
              "debug live: F12 sets a breakpoint and the target halts there (HALTED: %d red)" % red_pixels)
        # Step and Run: the target was told (its access log) and stands halted again.
        told = told_and_halted(ide, control, lambda: xdo("key", "F11"))
        red_pixels = mode_pane_colours(halted("debug-step.png") or ide.screenshot("debug-step.png"), ide.window)[0]
        check(told and red_pixels > 20, "debug live: Step halts again at the next line (%d red)" % red_pixels)
        told = told_and_halted(ide, control, lambda: debug_run(ide))
        red_pixels = mode_pane_colours(halted("debug-run.png") or ide.screenshot("debug-run.png"), ide.window)[0]
        check(told and red_pixels > 20, "debug live: Run resumes to the breakpoint (%d red)" % red_pixels)
        check(ide.close() == 0, "debug live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def told_and_halted(ide, control, act, seconds=15):
    """act() (a debug command that lets the halted task go on) and the wait until the target was told (a command
    or a write in its access log), its task stands halted again and the IDE shows HALTED: true when so."""
    sim_control(control, "clearlog")
    act()

    def halted_again():
        log = sim_control(control, "log")
        return re.search(r"^(cmd|setw|setd|write) ", log, re.M) and "/halted" in sim_control(control, "run") and \
            mode_pane_colours(ide.screenshot("debug-halted-again.png"), ide.window)[0] > 20
    return wait_for(halted_again, seconds) is not None


def trigger_live():
    """F9 in BeltControl's ST editor on the downloaded example: a trigger at line 26 (a line the running task passes
    at every cycle) opens its window, which counts the hits at once, without a captured variable (its counter
    changes, the state box "Triggered" on blue); Start/Stop stops it ("Stop" on red, the counter stands) and starts
    it again (counting anew). "cycles" sent to it (Debug > Inserts new item, the trigger's row of the debug windows list) shows the values captured
    at the hits: the state box "Triggered" (blue) and a value that changes. Debug > Trigger list (Ctrl+I) lists
    the trigger; Remove takes it out and its window goes. Screenshots trigger-window.png, trigger-list.png."""
    ide, daemon, folder = connected_example("triggerlive")
    control = os.path.join(folder, "control.sock")
    try:
        belt_control_line(ide, 26)
        xdo("key", "F9")
        window = wait_for(lambda: (visible_windows("^Trigger n") or [None])[0], 15)
        check(window is not None, "trigger live: F9 opens the trigger's window")
        if window is None:
            ide.screenshot("trigger-none.png")
            return
        trigger_counts(ide, window, control)
        insert_new_item(ide, "cycles", "Down", "Down", "Return")  # the debug windows list: the trigger
        area = "%dx%d+%d+%d" % (geometry(window)[1] + geometry(window)[0])
        triggered = lambda name: pixels_of(crop(ide.screenshot(name), area), (0, 0, 192)) > 200
        wait_for(lambda: triggered("trigger-window.png"), 10)
        first = crop(ide.screenshot("trigger-window.png"), area)
        second = wait_for(lambda: (lambda c: c if differs(first, c) else None)(
            crop(ide.screenshot("trigger-window-2.png"), area)), 10) or \
            crop(ide.screenshot("trigger-window-2.png"), area)
        blue = pixels_of(second, (0, 0, 192))
        check(blue > 200, "trigger live: the state box shows Triggered on blue (%d blue)" % blue)
        check(differs(first, second), "trigger live: the captured cycles and the hit counter change at the hits")
        # "For" stops the trigger; a count of 70000 is refused with a message; "For" 5 started takes five hits,
        # then the list stops the window ("Stop" on red) and cycles stays.
        pos = geometry(window)[0]
        at = lambda x, y: xdo("mousemove", str(pos[0] + x), str(pos[1] + y), "click", "1")
        shown = ide_windows(ide)
        # The count's field (below the counters, which change at every hit) enabled by the check box.
        field = "%dx%d+%d+%d" % (180, 40, pos[0] + 20, pos[1] + 110)
        before = settled_area(field)
        at(157, 98)
        settled_area(field, before, 10)
        at(100, 130)
        xdo("windowfocus", window)
        at(100, 130)
        xdo("key", "ctrl+a")
        xdo("type", "70000")
        at(24, 37)
        box = wait_for(lambda: sorted(ide_windows(ide) - shown), 10)
        check(box is not None, "trigger live: a count of 70000 is refused with a message")
        if box:
            xdo("windowfocus", box[0])
            xdo("key", "Return")
            wait_for(lambda: box[0] not in ide_windows(ide), 10)
        at(100, 130)
        xdo("windowfocus", window)
        at(100, 130)
        xdo("key", "ctrl+a")
        xdo("type", "5")
        at(24, 37)
        stopped = lambda name: pixels_of(crop(ide.screenshot(name), area), (192, 0, 0)) > 200
        wait_for(lambda: stopped("trigger-for5.png"), 15)
        first = crop(ide.screenshot("trigger-for5.png"), area)
        target_went_on(control)
        second = crop(ide.screenshot("trigger-for5-2.png"), area)
        red = pixels_of(second, (192, 0, 0))
        same = not differs(first, second)
        check(red > 200 and same, "trigger live: For 5 stops the trigger after its hits (%d red, %s)" % (red, same))
        ide.command("ctrl+i")
        listed = wait_for(lambda: (visible_windows("^Trigger list$") or [None])[0], 10)
        check(listed is not None, "trigger live: Ctrl+I shows the trigger list")
        ide.screenshot("trigger-list.png")
        if listed:
            xdo("windowfocus", listed)
            xdo("key", "alt+r")  # Remove: the trigger and its window go
            wait_for(lambda: not visible_windows("^Trigger n"), 10)
            xdo("key", "Escape")
            wait_for(lambda: not visible_windows("^Trigger list$"), 10)
            check(not visible_windows("^Trigger n"), "trigger live: removing the trigger closes its window")
        ide.command("alt+d", "k")
        shown = wait_for(lambda: (visible_windows("^Breakpoint list$") or [None])[0], 10)
        check(shown is not None, "trigger live: Debug > Breakpoint list opens")
        if shown:
            xdo("windowfocus", shown)
            xdo("key", "Escape")
            wait_for(lambda: not visible_windows("^Breakpoint list$"), 10)
        check(ide.close() == 0, "trigger live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def target_went_on(control, ms=1500, polls=3, seconds=30):
    """Until the simulated target's clock went on by ms milliseconds and the IDE asked it at least `polls` times
    more (its reads in the access log): time enough, in the IDE's own cycles, for something that must NOT change
    (a stopped counter, a paused plot) to have changed were it still going. True when so."""
    def now():
        m = re.search(r"now=(\d+)", sim_control(control, "run"))
        return int(m.group(1)) if m else 0
    start = now()
    sim_control(control, "clearlog")
    return wait_for(lambda: now() - start >= ms and
                    sum(1 for line in sim_control(control, "log").splitlines() if line.startswith("read ")) >= polls,
                    seconds) is not None


def batch_download():
    """/BATCHDOWNLOAD on a copy of the example: exits 0 with the code running on the simulated target, and 3
    when no target answers; nothing asks."""
    config, project, path, text, daemon, comm, folder = example_with_target("batchdownload")
    try:
        r = subprocess.run([DRAVONIX, path, "/BATCHDOWNLOAD"], env=env_for(config), capture_output=True, timeout=120)
        state = sim_control(os.path.join(folder, "control.sock"), "state")
        check(r.returncode == 0 and "running=1" in state and "codeId=0x00000000" not in state,
              "batch download: exits 0 with the code on the target (%d, %s)" % (r.returncode, state.strip()))
        if r.returncode != 0:
            # What the run wrote (a crash's backtrace among it) goes to the test's output.
            print(r.stdout.decode(errors="replace")[-3000:], r.stderr.decode(errors="replace")[-3000:])
        # The project named relative to the folder the program starts in; a backup an earlier run left asks
        # nothing.
        os.makedirs(os.path.join(project, "Backup"), exist_ok=True)
        shutil.copy(path, os.path.join(project, "Backup", "conveyor.plcprj$"))
        r = subprocess.run([DRAVONIX, os.path.join("conveyor", "conveyor.plcprj"), "/BATCHDOWNLOAD"],
                           env=env_for(config), cwd=config, capture_output=True, timeout=120)
        check(r.returncode == 0, "batch download: a relative project path and a left backup exit 0 (%d)" % r.returncode)
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)
    # A fresh copy whose target is gone.
    shutil.rmtree(project)
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    open(path, "w", encoding="utf-8").write(text)
    try:
        r = subprocess.run([DRAVONIX, path, "/BATCHDOWNLOAD"], env=env_for(config), capture_output=True, timeout=60)
        code = r.returncode
    except subprocess.TimeoutExpired:
        code = None
    check(code == 3, "batch download: exits 3 without a target (%s)" % code)
    # No communication settings at all: no box waits for an answer, the run ends with 3.
    shutil.rmtree(project)
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    try:
        code = subprocess.run([DRAVONIX, path, "/BATCHDOWNLOAD"], env=env_for(config), capture_output=True,
                              timeout=60).returncode
    except subprocess.TimeoutExpired:
        code = None
    check(code == 3, "batch download: exits 3 without communication settings, asking nothing (%s)" % code)


def batch_change_target():
    """/CHANGETARGET on a copy of the example: a device the catalogue lacks exits 5 with the project file as it
    was (cmp); the project's own device refreshes it and exits 0, with a backup beside it; nothing asks."""
    config = fresh("changetarget")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    original = os.path.join(config, "original.plcprj")
    shutil.copy(path, original)

    def run(target):
        try:
            return subprocess.run([DRAVONIX, path, "/CHANGETARGET", "/TGT:" + target], env=env_for(config),
                                  capture_output=True, timeout=90).returncode
        except subprocess.TimeoutExpired:
            return None

    code = run("NoSuchDevice")
    same = subprocess.run(["cmp", "-s", original, path]).returncode == 0
    check(code == 5 and same, "change target: an unknown device exits 5, the project file unchanged (%s, %s)"
          % (code, same))
    code = run("ArmCortex")
    check(code == 0 and os.path.isdir(os.path.join(project, "ChangeTargetBackup")),
          "change target: the project's own device refreshes it and exits 0 (%s)" % code)


def window_commands():
    config = fresh("windows")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"))
    wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
    wait_project_tree(ide, "fullscreen.png")
    _, before = geometry(ide.window)
    ide.command("ctrl+u")  # View > Full screen
    wait_for(lambda: geometry(ide.window)[1] != before, 10)
    _, full = geometry(ide.window)
    ide.settled("fullscreen.png")
    check(full[0] >= before[0] and full[1] > before[1], "Ctrl+U: full screen covers more of the screen")
    bar = wait_for(lambda: (visible_windows("^Full screen$") or [None])[0], 5)
    check(bar is not None, "full screen: the floating bar to leave it shows")
    ide.command("ctrl+u")
    wait_for(lambda: geometry(ide.window)[1] == before, 10)
    _, after = geometry(ide.window)
    check(after == before, "Ctrl+U again: the window has its size back")
    ide.command("alt+t", "c")  # Tools > Custom tools...
    sheet = wait_for(lambda: (visible_windows("^Program options$") or [None])[0], 5)
    check(sheet is not None, "Tools > Custom tools... shows the options sheet")
    if sheet:
        ide.screenshot("custom-tools.png")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Program options$"), 5)
    ide.command("alt+w", "w")  # Window > Windows...
    listed = wait_for(lambda: (visible_windows("^Windows List$") or [None])[0], 5)
    check(listed is not None, "Window > Windows... shows the Windows List")
    if listed:
        ide.screenshot("windows-list.png")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Windows List$"), 5)
    check(ide.close() == 0, "the IDE closes after the window commands")


def example_ide(name, what):
    """A copy of the example opened in dravonix without the start page; the IDE once its title names it."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          what + ": the example opens")
    check(wait_project_tree(ide, name + "-open.png") is not None, what + ": the project tree shows the example")
    return ide


# The object browser's first list row, from the dialog's top.
LIST_FIRST_ROW, NAME_BOX = 286, (150, 143)


def browser_filter(browser, pattern):
    """Types a name pattern into the object browser's name box and refills the list with Enter."""
    xdo("mousemove", "--window", browser, str(NAME_BOX[0]), str(NAME_BOX[1]), "click", "1")
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "40", pattern)
    xdo("key", "Return")


def object_browser():
    """Project > Object Browser on a copy of the example: it opens at its minimum size (screenshot); a pattern
    typed into the name box and Enter refills the list and keeps the dialog open; two rows selected and
    "&Delete objects" ask once and remove both objects, which the browser opened again no longer lists."""
    ide = example_ide("browser", "object browser")
    ide.command("alt+p", "b")
    dialog = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
    check(dialog is not None, "Project > Object Browser opens the object browser")
    if not dialog:
        ide.close()
        return
    _, size = geometry(dialog)
    check(size == (600, 480), "object browser: opens at its minimum size 600 x 480 (%s)" % (size,))
    pos, _ = geometry(dialog)
    rows = "560x150+%d+%d" % (pos[0] + 14, pos[1] + LIST_FIRST_ROW)
    whole = "%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1])
    shot = ide.settled("object-browser.png", lambda png: colours(crop(png, rows)) > 5)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "40", "Cl*")
    xdo("key", "Return")
    filtered = screen_changed(shot, os.path.join(WORK, "object-browser-filtered.png"), rows, 500)
    diff = subprocess.run(["compare", "-metric", "AE", crop(shot, rows), crop(filtered, rows), "null:"],
                          capture_output=True, text=True).stderr.strip()
    check(diff.split(" ")[0].isdigit() and int(diff.split(" ")[0]) > 500,
          "object browser: Enter in the name box refills the list (%s pixels)" % diff)
    check(visible_windows("^Object browser$") != [], "object browser: Enter does not close it")
    # "*t" lists itemCount (a variable) and Lift (a program): the first row clicked, the second added by
    # Shift+Down.
    browser_filter(dialog, "*t")
    listed = screen_changed(filtered, os.path.join(WORK, "object-browser-listed.png"), rows, 50)
    xdo("mousemove", "--window", dialog, "60", str(LIST_FIRST_ROW), "click", "1")
    first = screen_changed(listed, os.path.join(WORK, "object-browser-first.png"), rows, 50)
    xdo("key", "shift+Down")
    screen_changed(first, os.path.join(WORK, "object-browser-selected.png"), rows, 50)
    windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
    xdo("key", "alt+d")
    question = wait_for(lambda: windows_beyond(windows), 10) or []
    ide.settled("object-browser-question.png")
    check(len(question) == 1, "object browser: Delete on two rows asks once")
    if question:
        qpos, qsize = geometry(question[0])
        xdo("mousemove", str(qpos[0] + qsize[0] * 3 // 4), str(qpos[1] + qsize[1] - 12), "click", "1")  # Yes
        wait_for(lambda: not windows_beyond(windows), 10)
    # The list refilled without the deleted rows.
    screen_changed(listed, os.path.join(WORK, "object-browser-deleted.png"), rows, 50)
    xdo("mousemove", "--window", dialog, "40", str(size[1] - 24), "click", "1")  # Close
    wait_for(lambda: not visible_windows("^Object browser$"), 10)
    # The project no longer holds them: the browser opened again lists nothing for "*t" (its name pattern is
    # kept in the profile), as the empty list after the deletion.
    ide.command("alt+p", "b")
    again = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
    check(again is not None, "object browser: opens again")
    # The dialog drawn whole (its buttons and boxes), its list filled by then.
    reopened = ide.settled("object-browser-again.png", lambda png: colours(crop(png, whole)) > 20)
    empty = subprocess.run(["compare", "-metric", "AE", crop(os.path.join(WORK, "object-browser-deleted.png"), rows),
                            crop(reopened, rows), "null:"], capture_output=True, text=True).stderr.strip()
    check(empty.split(" ")[0].isdigit() and int(empty.split(" ")[0]) < 50,
          "object browser: the deleted objects are gone from the project (%s pixels differ)" % empty)
    # The changed project is not saved: the run ends here.
    ide.proc.kill()
    ide.proc.wait()


def new_program():
    """Project > New program on a copy of the example: the dialog (screenshot) refuses a bad name with a message
    and stays open; a good name (Stacker: the example has a Sorter) creates the program, which the object
    browser then lists."""
    ide = example_ide("newpou", "new program")
    ide.command("alt+p", "p")
    dialog = wait_for(lambda: (visible_windows("^New program$") or [None])[0], 10)
    check(dialog is not None, "Project > New program opens its dialog")
    if not dialog:
        ide.proc.kill()
        return
    ide.settled("new-program.png")
    windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
    xdo("type", "--delay", "40", "1bad")
    xdo("key", "Return")
    box = wait_for(lambda: windows_beyond(windows), 10) or []
    ide.settled("new-program-refused.png")
    check(len(box) == 1, "new program: a bad name shows a message")
    xdo("key", "Return")
    wait_for(lambda: not windows_beyond(windows), 10)
    check(visible_windows("^New program$") != [], "new program: the dialog stays open after the message")
    xdo("mousemove", "--window", dialog, "150", "25", "click", "--repeat", "3", "1")
    xdo("type", "--delay", "40", "Stacker")
    xdo("key", "Return")
    check(wait_for(lambda: not visible_windows("^New program$"), 5), "new program: a good name closes the dialog")
    ide.command("alt+p", "b")
    browser = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
    pos, _ = geometry(browser) if browser else ((0, 0), None)
    row = "300x20+%d+%d" % (pos[0] + 14, pos[1] + LIST_FIRST_ROW - 8)
    if browser:
        before = ide.settled("new-program-browser.png", lambda png: colours(crop(png, row)) > 5)
        browser_filter(browser, "Stacker")
        screen_changed(before, os.path.join(WORK, "new-program-listed.png"), row, 20)
    listed = ide.settled("new-program-listed.png", lambda png: colours(crop(png, row)) > 5)
    check(browser is not None and colours(crop(listed, row)) > 5, "new program: the object browser lists it")
    ide.proc.kill()
    ide.proc.wait()


def fbd_editor():
    """The graphic view on a copy of the example: the FBD program Sorter opened by a double click in the project
    tree shows its two networks (headers "0001" and "0002", blocks and wires drawn); a click selects a block, a
    drag moves it, Space enters connection mode where a wire is drawn from a free pin to another, the bottom
    border of a network is dragged lower; Ctrl+S (57603) writes the body, which the command-line compiler builds
    with the moved block and the new wire; Home, Down and Right walk from network 1's header to network 2's first
    object. Screenshots fbd-open.png, fbd-selected.png, fbd-moved.png, fbd-wired.png, fbd-home.png, fbd-down.png,
    fbd-right.png."""
    config = fresh("fbd-editor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "FBD editor: the IDE starts with the example")
    # "Programs" opened, its third POU, Sorter, opened by a double click.
    opened = open_graphic(ide, 4, "Sorter", "fbd-open.png")
    # The grid of network 1 starts right of its 33-pixel header; cells of 10 pixels (the default font).
    (gx, gy), cell = fbd_grid(opened, "FBD editor"), 10
    area = "460x200+%d+%d" % (gx - 40, gy - 10)
    closed_area = subprocess.run(["convert", crop(opened, area), "-format", "%k", "info:"], capture_output=True,
                                 text=True).stdout.strip()
    check(closed_area.isdigit() and int(closed_area) > 4, "FBD editor: Sorter opens in the graphic view (%s colours)"
          % closed_area)
    # A click on the ADD block (grid 14,3, body to the right of its pins) selects it.
    xdo("mousemove", str(gx + 155), str(gy + 32), "click", "1")
    selected = screen_changed(opened, os.path.join(WORK, "fbd-selected.png"), area, 20)
    moved_px = subprocess.run(["compare", "-metric", "AE", crop(opened, area), crop(selected, area), "null:"],
                              capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(moved_px.isdigit() and int(moved_px) > 20, "FBD editor: a click selects the ADD block (%s pixels)" % moved_px)
    # Dragged 4 columns right and 2 rows down.
    # (The pointer's steps paced as a hand moves it; each result waited for on the screen. The press on the
    # place just clicked keeps a hand's half second from the click: closer, the toolkit makes them a double click.)
    time.sleep(0.5)
    xdo("mousemove", str(gx + 155), str(gy + 32), "mousedown", "1")
    time.sleep(0.3)
    for step in range(1, 5):
        xdo("mousemove", str(gx + 155 + step * 10), str(gy + 32 + step * 5))
        time.sleep(0.2)
    xdo("mouseup", "1")
    moved = screen_changed(selected, os.path.join(WORK, "fbd-moved.png"), area, 20)
    # Network 2 (top at gy + 81): its wire selected by a click and deleted, then drawn again in connection mode
    # from count's output (10,2) to total's input (20,2).
    top2 = gy + 81
    net2 = "460x80+%d+%d" % (gx - 40, top2)
    xdo("mousemove", str(gx + 150), str(top2 + 20), "click", "1")
    chosen = screen_changed(moved, os.path.join(WORK, "fbd-wire-selected.png"), net2, 10)
    xdo("key", "Delete")
    unwired = screen_changed(chosen, os.path.join(WORK, "fbd-unwired.png"), net2, 10)
    xdo("key", "space")
    time.sleep(0.3)
    xdo("mousemove", str(gx + 100), str(top2 + 20), "click", "1")
    time.sleep(0.3)
    xdo("mousemove", str(gx + 150), str(top2 + 20))
    time.sleep(0.3)
    xdo("mousemove", str(gx + 200), str(top2 + 20), "click", "1")
    time.sleep(0.3)
    xdo("key", "space")
    wired = screen_changed(unwired, os.path.join(WORK, "fbd-wired.png"), net2, 10)
    # The bottom border of network 1 dragged 4 rows lower.
    xdo("mousemove", str(gx + 300), str(gy + 80), "mousedown", "1")
    time.sleep(0.3)
    xdo("mousemove", str(gx + 300), str(gy + 100))
    time.sleep(0.2)
    xdo("mousemove", str(gx + 300), str(gy + 120))
    time.sleep(0.2)
    xdo("mouseup", "1")
    screen_changed(wired, os.path.join(WORK, "fbd-resized.png"), "460x120+%d+%d" % (gx - 40, gy + 60), 50)
    # (saved_project compares the file's modification time in nanoseconds: a time in seconds differs at once,
    # and the file would be read before the save.)
    before = mtime(prjfile)
    xdo("key", "ctrl+s")
    text = saved_project(prjfile, before) or file_text(prjfile)
    sorter = text[text.find('<program name="Sorter" language="FBD"'):]
    sorter = sorter[:sorter.find("</program>")]
    check(mtime(prjfile) != before, "FBD editor: Ctrl+S writes the project file")
    check('name="ADD"' in sorter and 'x="18" y="5" name="ADD"' in sorter.replace('id="O:0" ', ''),
          "FBD editor: the saved body has the ADD block at its new place (18,5)")
    check('height="12"' in sorter, "FBD editor: the saved body has network 1 four rows higher")
    check(sorter.count("<connection") == 4 and 'points="10,2 20,2"' in sorter,
          "FBD editor: the saved body has the wire drawn again in connection mode")
    build = subprocess.run([os.path.join(BIN, "dravonixc"), prjfile, "/R"], capture_output=True, text=True,
                           timeout=120)
    check(build.returncode == 0, "FBD editor: dravonixc builds the project the IDE saved (exit %d)" % build.returncode)
    # Keys: a click on an empty place of network 1, Home selects its header, Down network 2's (its top is now
    # 121 pixels below network 1's, 12 rows of 10 pixels), Right selects network 2's first object, "count".
    top2 = gy + 121
    header1, header2 = "28x40+%d+%d" % (gx - 31, gy + 3), "28x40+%d+%d" % (gx - 31, top2 + 3)
    first2 = "80x24+%d+%d" % (gx + 30, top2 + 8)
    xdo("mousemove", str(gx + 600), str(gy + 60), "click", "1")
    plain = ide.settled("fbd-keys.png")
    xdo("key", "Home")
    home = screen_changed(plain, os.path.join(WORK, "fbd-home.png"), header1, 50)
    xdo("key", "Down")
    down = screen_changed(home, os.path.join(WORK, "fbd-down.png"), header2, 50)
    xdo("key", "Right")
    right = screen_changed(down, os.path.join(WORK, "fbd-right.png"), first2, 20)

    def changed(a, b, area):
        out = subprocess.run(["compare", "-metric", "AE", crop(a, area), crop(b, area), "null:"],
                             capture_output=True, text=True).stderr.strip().split(" ")[0]
        return int(out) if out.isdigit() else -1
    check(changed(plain, home, header1) > 50, "FBD editor: Home selects network 1's header")
    check(changed(home, down, header1) > 50 and changed(home, down, header2) > 50,
          "FBD editor: Down moves the selected header to network 2")
    check(changed(down, right, header2) > 50 and changed(down, right, first2) > 20,
          "FBD editor: Right selects network 2's first object")
    code = ide.close()
    check(code == 0, "FBD editor: the IDE closes")


def windows_beyond(before):
    """The visible windows that were not among the set before (a message box, a question)."""
    return [w for w in xdo("search", "--onlyvisible", "--class", ".").split() if w not in before]


def focus_window(window, seconds=10):
    """Gives the window the keyboard (no window manager here: the keyboard follows only an explicit focus) and
    waits until the X server says it has it (a toolkit's own dialog, which the menu record does not see)."""
    xdo("windowfocus", window)
    return wait_for(lambda: xdo("getwindowfocus") == str(window), seconds)


def enter_file_path(ide, dialog, path, shot):
    """Types a path into GTK's file chooser (Ctrl+L shows its location field) and takes it with Return once the
    field shows it (the screen settled: its completion done)."""
    before = ide.settled(shot)
    focus_window(dialog)
    xdo("key", "ctrl+l")
    xdo("type", "--delay", "20", path)
    screen_changed(before, os.path.join(WORK, shot[:-4] + "-path.png"), None, 20)
    xdo("key", "Return")


def focus_dialog(ide, dialog, title):
    """Gives the dialog the keyboard (no window manager here: the keyboard follows only an explicit focus) and
    waits until the record's last focus line names a window of that title."""
    xdo("windowfocus", dialog)

    def focused():
        last = [line for line in ide.log() if line.startswith("focus\t")][-1:]
        return last and last[0].split("\t")[2:] == [title]
    return wait_for(focused, 10)


def refuse_then_accept(ide, title, bad, good, shot):
    """A naming dialog: a bad name shows one message and the dialog stays; a good name closes it."""
    dialog = wait_for(lambda: (visible_windows("^%s$" % title) or [None])[0], 10)
    check(dialog is not None, "%s: the dialog opens" % title)
    if not dialog:
        return False
    ide.settled(shot)
    windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "40", bad)
    xdo("key", "Return")
    box = wait_for(lambda: windows_beyond(windows), 10) or []
    check(len(box) == 1, "%s: a bad name shows a message" % title)
    xdo("key", "Return")
    wait_for(lambda: not windows_beyond(windows), 10)
    check(visible_windows("^%s$" % title) != [], "%s: the dialog stays open after the message" % title)
    focus_dialog(ide, dialog, title)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "40", good)
    xdo("key", "Return")
    closed = wait_for(lambda: not visible_windows("^%s$" % title), 5)
    check(closed, "%s: a good name closes the dialog" % title)
    return bool(closed)


def object_dialogs():
    """On a copy of the example: Project > Object commands > New interface is greyed (the example's target has no
    object-oriented extensions): its keys open no dialog; New macro (screenshot) refuses a bad name with a
    message and stays open, a good name creates the macro, which the saved project holds. The object browser's
    "Export to library" on the program Lift opens "Export PLC objects to library" (screenshot); a path typed
    there writes a library that xmllint accepts and that holds Lift, and says so in a notice."""
    ide = example_ide("objdialogs", "object dialogs")
    folder = os.path.join(WORK, "objdialogs", "conveyor")
    # Project > Object commands > New interface: greyed here (its keys run nothing; the submenu's items as the
    # record lists them once it shows).
    xdo("windowfocus", ide.window)
    at = ide.mark()
    xdo("key", "alt+p")
    ide.wait_log(r"^open\t", at, 10)
    at = ide.mark()
    xdo("key", "m")
    ide.wait_log(r"^open\t", at, 10)
    xdo("key", "f")
    xdo("key", "Escape")
    xdo("key", "Escape")
    # The menus closed: the next command's menu opens (the keys taken in their order).
    ide.command("alt+p", "m", "m")  # Project > Object commands > New macro
    check(not visible_windows("^New Interface$"), "new interface: greyed without object-oriented extensions")
    refuse_then_accept(ide, "New macro", "9", "ClampValue", "new-macro.png")
    ide.command("shift+ctrl+s")  # File > Save project
    saved = wait_file(os.path.join(folder, "conveyor.plcprj"), lambda text: '"ClampValue"' in text) or ""
    check('"IConveyor"' not in saved, "new interface: the saved project holds no interface")
    check('"ClampValue"' in saved, "new macro: the saved project holds ClampValue")

    ide.command("alt+p", "b")
    browser = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
    check(browser is not None, "export: the object browser opens")
    if not browser:
        ide.proc.kill()
        ide.proc.wait()
        return
    pos, _ = geometry(browser)
    rows = "560x150+%d+%d" % (pos[0] + 14, pos[1] + LIST_FIRST_ROW)
    listed = ide.settled("export-browser.png", lambda png: colours(crop(png, rows)) > 5)
    browser_filter(browser, "Lift")
    listed = screen_changed(listed, os.path.join(WORK, "export-browser-lift.png"), rows, 50)
    xdo("mousemove", "--window", browser, "60", str(LIST_FIRST_ROW), "click", "1")
    screen_changed(listed, os.path.join(WORK, "export-browser-chosen.png"), rows, 20)
    xdo("key", "alt+e")
    export = wait_for(lambda: (visible_windows("^Export PLC objects to library$") or [None])[0], 10)
    check(export is not None, "export: Export to library opens its dialog")
    if export:
        shown = ide.settled("export-library.png")
        library = os.path.join(WORK, "objdialogs", "lift.plclib")
        focus_dialog(ide, export, "Export PLC objects to library")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "20", library)
        screen_changed(shown, os.path.join(WORK, "export-library-typed.png"), None, 20)
        windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
        xdo("key", "Return")
        notice = wait_for(lambda: [w for w in windows_beyond(windows) if w != export], 20) or []
        ide.settled("export-library-done.png")
        check(len(notice) == 1, "export: the end of the export is announced")
        xdo("key", "Return")
        wait_for(lambda: not set(notice) & set(windows_beyond(windows)), 10)
        wait_file(library, lambda text: "</" in text)
        check(os.path.exists(library), "export: the library file is written")
        if os.path.exists(library):
            lint = subprocess.run(["xmllint", "--noout", library], capture_output=True, text=True)
            check(lint.returncode == 0, "export: xmllint accepts the library (%s)" % lint.stderr.strip()[:200])
            text = open(library, encoding="utf-8", errors="replace").read()
            check('name="Lift"' in text, "export: the library holds the program Lift")


def select_tree_object(ide, name, steps=30):
    """Walks the project tree down from "Programs", opening the folders it passes, until Ctrl+C copies the name.
    Each copy is followed by a key that moves the tree's selection: once the tree's picture shows the move, the
    copy before it was done too."""
    expand_programs(ide)
    left, top = geometry(ide.window)[0]
    size, x, y = TREE_AREA.split("+")
    area = "%s+%d+%d" % (size, int(x) + left, int(y) + top)

    def moved(*keys):
        before = settled_area(area)
        for key in keys:
            xdo("key", key)
        return settled_area(area, before, 10) is not None

    def copied():
        return subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True).stdout

    for _ in range(steps):
        subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
        went = moved("ctrl+c", "Down")
        if copied() == name:
            return moved("Up")
        if not went:
            return False  # the last row
        if copied() == "":
            # A folder: back to it; Right opens a closed one (the selection stays) and enters an open one.
            moved("Up")
            before = tree_selected(ide.settled("tree-walk.png"))
            went = moved("Right")
            if went and tree_selected(ide.settled("tree-walk.png")) == before:
                moved("Right")
            elif not went:
                moved("Down")  # an empty folder
    return False


# The Project menu's mnemonic of "Library manager..."; the cross-reference pane's symbol combo (docked at the
# bottom right) from the frame's right and bottom edges, and its list's first rows from the same edges.
LIBRARY_MANAGER_KEYS, XREF_COMBO, XREF_ROWS = ("i", "l"), (145, 203), (390, 110)  # Project > Librar&ies > &Library manager


def project_tools():
    """Find in project, the refactoring preview, the library manager and the cross-reference pane on a copy of
    the example (its cross reference switched on): Ctrl+Shift+F, a text and Enter fill the output pane's find
    tab and close the dialog; Edit >
    Refactoring on the function block Ramp selected in the tree, a new name and Enter rename it (the tree shows it,
    the saved project file holds it); Project > Library manager opens its dialog; after a compile the cross
    reference pane (dark look) lists the references of a symbol; closing writes the workspace status file."""
    config = fresh("tools")
    folder = os.path.join(config, "dravonix")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Dravonix.ini"), "w") as f:
        f.write("[GraphicSettings]\nDarkTheme=1\n[CrossReference]\nAutoFindSymbols=1\n")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(text.replace('crossReference="false"', 'crossReference="true"', 1))
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          "project tools: the example opens")
    pos, size = geometry(ide.window)
    before = wait_project_tree(ide, "find-before.png") or os.path.join(WORK, "find-before.png")
    bottom = "%dx%d+%d+%d" % (size[0] - 20, 150, pos[0] + 10, pos[1] + size[1] - 190)
    # Find in project.
    ide.command("ctrl+shift+f")
    dialog = wait_for(lambda: (visible_windows("^Find in project$") or [None])[0], 10)
    check(dialog is not None, "Ctrl+Shift+F opens Find in project")
    if dialog:
        ide.settled("find-in-project.png")
        focus_dialog(ide, dialog, "Find in project")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "beltSpeed")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Find in project$"), 5) is not None,
              "find in project: Enter finds and closes the dialog")
        after = screen_changed(before, os.path.join(WORK, "find-results.png"), bottom, 300)
        diff = subprocess.run(["compare", "-metric", "AE", crop(before, bottom), crop(after, bottom), "null:"],
                              capture_output=True, text=True).stderr.strip()
        check(diff.split(" ")[0].isdigit() and int(diff.split(" ")[0]) > 300,
              "find in project: the output pane lists the hits (%s pixels)" % diff)
        with open(os.path.join(config, "dravonix", "Dravonix.ini")) as f:
            check("MRFind0=beltSpeed" in f.read(), "find in project: the text is kept in the profile")
    # Refactoring of the function block Ramp, selected in the tree.
    check(select_tree_object(ide, "Ramp"), "project tools: Ramp selected in the tree")
    windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
    ide.command("alt+e", "o")
    preview = wait_for(lambda: (visible_windows("^Refactoring$") or [None])[0], 10)
    check(preview is not None, "Edit > Refactoring opens the preview")
    if preview:
        ide.settled("refactoring.png")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "Slope")
        xdo("key", "Return")
        # The success message: a window beside the preview's.
        box = wait_for(lambda: [w for w in windows_beyond(windows) if w != preview], 10) or []
        ide.settled("refactoring-done.png")
        check(len(box) >= 1, "refactoring: the success message shows")
        xdo("key", "Return")
        wait_for(lambda: not set(box) & set(windows_beyond(windows)), 10)
        wait_file(path, lambda text: 'name="Slope"' in text)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        check('name="Slope"' in text and 'name="Ramp"' not in text, "refactoring: the saved project holds the new name")
        check(select_tree_object(ide, "Slope"), "refactoring: the tree shows the new name")
    # The library manager.
    ide.command("alt+p", *LIBRARY_MANAGER_KEYS)
    libraries = wait_for(lambda: (visible_windows("^Project library list$") or [None])[0], 10)
    check(libraries is not None, "Project > Library manager opens the project library list")
    if libraries:
        ide.settled("library-list.png")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Project library list$"), 10)
    # The cross reference: compile, show the pane, choose the first symbol.
    ide.command("F7", seconds=60)
    ide.command("alt+v", "c")
    empty = ide.settled("cross-reference-empty.png")
    pos, size = geometry(ide.window)
    xdo("mousemove", "--window", ide.window, str(size[0] - XREF_COMBO[0]), str(size[1] - XREF_COMBO[1]),
        "click", "1")
    # The combo's list drops down over the pane.
    listed = screen_changed(empty, os.path.join(WORK, "cross-reference-list.png"), None, 200)
    xdo("key", "Down")
    screen_changed(listed, os.path.join(WORK, "cross-reference-chosen.png"), None, 20)
    xdo("key", "Return")
    rows = "%dx%d+%d+%d" % (300, 60, pos[0] + size[0] - XREF_ROWS[0], pos[1] + size[1] - XREF_ROWS[1])
    shot = ide.settled("cross-reference.png", lambda png: colours(crop(png, rows)) > 8)
    check(colours(crop(shot, rows)) > 8, "cross reference: the pane lists references (dark look)")
    # Closing writes the workspace status beside the project (the IDE goes before the next check looks for
    # its windows: close kills it when it does not end).
    check(ide.close() == 0, "project tools: the IDE closes")
    status = os.path.join(project, "conveyor.wkpx")
    check(os.path.exists(status) and subprocess.run(["xmllint", "--noout", status]).returncode == 0,
          "project tools: closing writes the workspace status conveyor.wkpx (xmllint accepts it)")


def object_commands():
    """Project > Object commands on a copy of the example: with the program BeltControl selected in the tree, View PLC
    Object properties (Alt+Enter) opens the properties pane on its information page (the page file names Lift;
    screenshot object-properties.png); Duplicate object asks the new name (screenshot new-object-name.png) and
    adds Belt2; Delete object asks before deleting. Full screen's floating bar is wide enough for its whole
    caption (screenshot fullscreen-bar.png)."""
    import tempfile
    ide = example_ide("objects", "object commands")
    expand_programs(ide)
    xdo("key", "Down")  # Programs' first POU
    wait_tree(ide, lambda png: tree_selected(png) == 2)
    page = os.path.join(tempfile.gettempdir(), "htmlObjInfo.html")
    if os.path.exists(page):
        os.remove(page)
    ide.command("alt+Return")
    wait_file(page, lambda text: "</html>" in text.lower())
    ide.settled("object-properties.png")
    text = open(page, encoding="utf-8-sig").read() if os.path.exists(page) else ""
    check("BeltControl" in text and "Program" in text, "View PLC Object properties: the page of the selected program")
    ide.command("alt+p", "m", "u")  # Project > Object commands > Duplicate object
    named = wait_for(lambda: (visible_windows("^New object name$") or [None])[0], 5)
    check(named is not None, "Duplicate object asks the new name")
    if named:
        ide.settled("new-object-name.png")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "Belt2")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^New object name$"), 5), "the new name closes the dialog")
    ide.command("alt+p", "b")  # the object browser lists the duplicate
    browser = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
    if browser:
        pos, _ = geometry(browser)
        row = "300x20+%d+%d" % (pos[0] + 14, pos[1] + LIST_FIRST_ROW - 8)
        before = ide.settled("duplicate-browser.png", lambda png: colours(crop(png, row)) > 5)
        browser_filter(browser, "Belt2")
        listed = screen_changed(before, os.path.join(WORK, "duplicate-listed.png"), row, 20)
        check(colours(crop(listed, row)) > 5, "Duplicate object: the object browser lists Belt2")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Object browser$"), 5)
    # Full screen: the floating bar is as wide as its caption needs.
    ide.command("ctrl+u")
    bar = wait_for(lambda: (visible_windows("^Full screen$") or [None])[0], 5)
    check(bar is not None, "full screen: the floating bar shows")
    if bar:
        pos, size = geometry(bar)
        full = ide.settled("fullscreen-bar-all.png")
        crop(full, "%dx%d+%d+%d" % (size[0] + 20, size[1] + 40, max(pos[0] - 10, 0), max(pos[1] - 30, 0)))
        shutil.copy(full[:-4] + "-crop.png", os.path.join(os.path.dirname(full), "fullscreen-bar.png"))
        check(size[0] >= 120, "full screen: the floating bar is wide enough for its caption (%d pixels)" % size[0])
    ide.command("ctrl+u")
    # The IDE goes before the next check looks for its windows.
    ide.proc.kill()
    ide.proc.wait()


FBD_THIRD_NETWORK = """<network order="N:0" width="200" height="8" error="false" label="">
<functionBlock id="FB:ramp2" x="14" y="3" name="Ramp" instance="ramp2" width="6">
<input name="target"/>
<input name="stepSize"/>
<output name="value"/>
<output name="done"/>
</functionBlock>
<jump id="J:1" x="34" y="6" name="Again"/>
<expression id="X:2" x="10" y="6" name="count &gt; 10"/>
</network>
"""


def open_sorter(name, extra_network=True):
    """A copy of the example (with a third network in Sorter holding a function block, a jump and an expression)
    and the IDE with Sorter open; (ide, project file)."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    if extra_network:
        with open(prjfile, encoding="utf-8") as f:
            text = f.read()
        start = text.find('<program name="Sorter" language="FBD"')
        end = text.find("</FBD>", start)
        text = text[:end] + FBD_THIRD_NETWORK + text[end:]
        text = text.replace('<var name="total" type="DINT" section="local"></var>',
                            '<var name="total" type="DINT" section="local"></var>\n'
                            '\t\t\t\t\t\t<var name="ramp2" type="Ramp" section="local"></var>', 1)
        with open(prjfile, "w", encoding="utf-8") as f:
            f.write(text)
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "%s: the IDE starts with the example" % name)
    open_graphic(ide, 4, "Sorter", name + "-open.png")
    return ide, prjfile


def area_changed(before, after, area):
    """How many pixels of the area differ between two screenshots."""
    out = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(after, area), "null:"],
                         capture_output=True, text=True).stderr.strip().split(" ")[0]
    return int(float(out)) if out.replace(".", "", 1).isdigit() else 0


def saved_sorter(prjfile):
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        text = f.read()
    sorter = text[text.find('<program name="Sorter" language="FBD"'):]
    return sorter[:sorter.find("</program>")]


def dialog_shown(title, shot, seconds=6):
    """The dialog's window once it shows, a screenshot of it drawn (the screen settled) at the shot's name."""
    dialog = wait_for(lambda: (visible_windows("^%s$" % title) or [None])[0], seconds)
    if dialog:
        settled_screenshot(os.path.join(WORK, shot))
    return dialog


def fbd_object_dialogs():
    """The object dialogs on Sorter (a copy with a third network): a double click on the constant "1" opens
    "Constant value", where 16#FF and Return change the block and mark the document modified; a double click on
    network 1's header opens "Network label"; Return on the selected jump opens "Label list"; the ADD block's
    context menu "Properties" opens "FBD object properties", where a click on En/Eno adds the EN/ENO rows; a double
    click on the function block opens its properties too; Return on the expression opens "Expression", and OK on
    the unchanged text leaves the saved document unmodified (its tab without the modified mark, the body saved
    again the same). Ctrl+S writes the new constant, label and EN/ENO.
    Screenshots fbd-dlg-*.png."""
    ide, prjfile = open_sorter("fbd-dialogs")
    opened = ide.settled("fbd-dlg-open.png")
    gx, gy = fbd_grid(opened, "object dialogs")
    top3 = gy + 81 + 61
    # The document tab strip: the 30 pixels above the diagram.
    strip = "400x28+262+%d" % (gy - 30)
    # The constant "1" at (10,4): its box lies left of the grid point.
    xdo("mousemove", str(gx + 94), str(gy + 40), "click", "--repeat", "2", "--delay", "80", "1")
    dialog = dialog_shown("Constant value", "fbd-dlg-constant.png", 20)
    check(dialog is not None, "object dialogs: a double click on a constant opens Constant value")
    if dialog:
        focus_dialog(ide, dialog, "Constant value")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "16#FF")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Constant value$"), 10), "object dialogs: OK closes Constant value")
    # The tab's modified mark drawn.
    constant_set = screen_changed(opened, os.path.join(WORK, "fbd-dlg-constant-set.png"), strip, 20)
    # The frame's title holds only the project; the editor's tab carries the modified mark.
    tab = subprocess.run(["compare", "-metric", "AE", crop(opened, strip), crop(constant_set, strip), "null:"],
                         capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(tab.isdigit() and int(tab) > 20, "object dialogs: the new constant marks the document modified (%s pixels)" % tab)
    # Network 1's header (left of the grid): a double click opens Network label.
    xdo("mousemove", str(gx - 18), str(gy + 20), "click", "--repeat", "2", "--delay", "80", "1")
    dialog = dialog_shown("Network label", "fbd-dlg-netlabel.png", 20)
    check(dialog is not None, "object dialogs: a header double click opens Network label")
    if dialog:
        focus_dialog(ide, dialog, "Network label")
        at = ide.mark()
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "Again")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Network label$"), 10)
        # Back in the main loop: the label taken and drawn.
        ide.wait_log(r"^loop\tmain$", at)
    ide.settled("fbd-dlg-netlabel-set.png")
    # The jump in network 3 at (34,6): selected by a click, Return opens Label list (the view takes them in their
    # order).
    xdo("mousemove", str(gx + 350), str(top3 + 60), "click", "1")
    xdo("key", "Return")
    dialog = dialog_shown("Label list", "fbd-dlg-labels.png", 20)
    check(dialog is not None, "object dialogs: Return on a jump opens Label list")
    if dialog:
        focus_dialog(ide, dialog, "Label list")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Label list$"), 10)
    # The ADD block's context menu (a right click on its body): Properties by its mnemonic.
    at = ide.mark()
    xdo("mousemove", str(gx + 155), str(gy + 32), "click", "3")
    check(ide.wait_log(r"^open\t\d+\tpopup$", at) is not None, "object dialogs: a right click on a block shows its menu")
    ide.settled("fbd-dlg-menu.png")
    xdo("key", "p")
    dialog = dialog_shown("FBD object properties", "fbd-dlg-properties.png", 20)
    check(dialog is not None, "object dialogs: the block's context menu Properties opens FBD object properties")
    if dialog:
        before = os.path.join(WORK, "fbd-dlg-properties.png")
        pos, size = geometry(dialog)
        # En/Eno stands under the instance name, at the left.
        area = "%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1])
        xdo("mousemove", str(pos[0] + 22), str(pos[1] + 52), "click", "1")
        after = screen_changed(before, os.path.join(WORK, "fbd-dlg-properties-eneno.png"), area, 200)
        changed = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(after, area), "null:"],
                                 capture_output=True, text=True).stderr.strip().split(" ")[0]
        check(changed.isdigit() and int(changed) > 200, "object dialogs: En/Eno adds two rows (%s pixels)" % changed)
        focus_dialog(ide, dialog, "FBD object properties")
        at = ide.mark()
        xdo("key", "--window", dialog, "Return")
        check(wait_for(lambda: not visible_windows("^FBD object properties$"), 10),
              "object dialogs: Return closes FBD object properties")
        ide.wait_log(r"^loop\tmain$", at)
    # A double click on the function block ramp2 (network 3, body right of (14,2)).
    xdo("mousemove", str(gx + 175), str(top3 + 35), "click", "--repeat", "2", "--delay", "80", "1")
    dialog = dialog_shown("FBD object properties", "fbd-dlg-fb.png", 20)
    check(dialog is not None, "object dialogs: a double click on a function block opens its properties")
    if dialog:
        focus_dialog(ide, dialog, "FBD object properties")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^FBD object properties$"), 10)
    before = mtime(prjfile)
    ide.command("ctrl+s")
    saved_project(prjfile, before)
    sorter = saved_sorter(prjfile)
    check('name="16#FF"' in sorter, "object dialogs: the saved body has the constant 16#FF")
    check('label="Again' in sorter, "object dialogs: the saved body has network 1's label")
    add = sorter[sorter.find('name="ADD"'):]
    add = add[:add.find("</operator>")]
    check('name="EN"' in add and 'name="ENO"' in add, "object dialogs: the saved ADD block has EN/ENO")
    # Saved: the editor's tab without its modified mark (the frame's title never carries one).
    saved_strip = crop(screen_changed(constant_set, os.path.join(WORK, "fbd-dlg-saved.png"), strip, 20), strip)
    # The expression at (10,6) of network 3: selected, Return, OK on the unchanged text.
    xdo("mousemove", str(gx + 60), str(top3 + 60), "click", "1")
    xdo("key", "Return")
    dialog = dialog_shown("Expression", "fbd-dlg-expression.png", 20)
    check(dialog is not None, "object dialogs: Return on an expression opens Expression")
    if dialog:
        focus_dialog(ide, dialog, "Expression")
        at = ide.mark()
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Expression$"), 10)
        # Back in the main loop: whatever OK changed is drawn by then.
        ide.wait_log(r"^loop\tmain$", at)
    after = crop(ide.settled("fbd-dlg-expression-ok.png"), strip)
    tab = subprocess.run(["compare", "-metric", "AE", saved_strip, after, "null:"],
                         capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(tab == "0", "object dialogs: an unchanged expression leaves the tab without a modified mark (%s pixels)" % tab)
    # Saved once more, the body is the one saved before.
    # (The save runs within the command: done once the program is idle after it.)
    ide.command("ctrl+s")
    check(saved_sorter(prjfile) == sorter, "object dialogs: an unchanged expression leaves the saved body as it was")
    ide.proc.kill()
    ide.proc.wait()


def green_button(png, area, colour="#2A9A3C", least=20):
    """The middle of the run-time pane's start button (its green triangle, 0x2a9a3c; the stop button's red square
    with colour "#C03030") inside the area "WxH+X+Y" of the screenshot, as screen coordinates; None when there is
    none (a disabled tool is drawn grey)."""
    w, rest = area.split("x")
    h, x, y = rest.split("+")
    r = subprocess.run(["convert", png, "-crop", area, "+repage", "txt:-"], capture_output=True, text=True)
    xs, ys = [], []
    for line in r.stdout.splitlines()[1:]:
        if colour in line.upper():
            at = line.split(":")[0].split(",")
            xs.append(int(at[0]))
            ys.append(int(at[1]))
    if len(xs) < least:
        return None
    return int(x) + sum(xs) // len(xs), int(y) + sum(ys) // len(ys)


def runtime_live():
    """View > PLC run-time status on the downloaded example: the monitor starts by itself on the connected target
    and refreshes the task rows every second (the pane changes between two screenshots while the counts grow;
    Start greys, Stop is red). A download while the monitor runs stops it and starts it again once the download
    has ended (the rows refresh afterwards); the user's Stop empties the rows, and a download then leaves the
    monitor stopped. Screenshots runtime-status*.png."""
    ide, daemon, folder = connected_example("runtimelive")
    control = os.path.join(folder, "control.sock")
    same = lambda a, b: not differs(a, b)
    try:
        ide.command("alt+v", "r")
        pos, size = geometry(ide.window)
        whole = "%dx%d+%d+%d" % (size[0], size[1] - 60, pos[0], pos[1] + 40)
        stop = wait_for(lambda: green_button(ide.screenshot("runtime-status.png"), whole, "#C03030"), 10)
        check(stop is not None, "runtime live: the monitor runs by itself (its Stop button is red)")
        if stop is None:
            return
        runtime_tasks_shown(ide)
        # The pane docks in a row of its own above the output, as wide as the frame: its toolbar and task rows.
        area = "%dx%d+%d+%d" % (size[0] - 20, 150, pos[0], stop[1] - 20)
        shot = ide.screenshot("runtime-status.png")
        check(green_button(shot, area, least=6) is None, "runtime live: Start is disabled while the monitor runs")
        first = crop(shot, area)
        check(wait_for(lambda: differs(first, crop(ide.screenshot("runtime-status-2.png"), area)), 8) is not None,
              "runtime live: the figures refresh while the target runs")

        # A download while the monitor runs: stopped for it, started again after it.
        download_again(ide, control)
        shot = ide.screenshot("runtime-status-after-download.png")
        check(green_button(shot, area, "#C03030") is not None and green_button(shot, area, least=6) is None,
              "runtime live: the monitor runs again after a download")
        after = crop(shot, area)
        check(wait_for(lambda: differs(after, crop(ide.screenshot("runtime-status-after-download-2.png"), area)), 8)
              is not None, "runtime live: the figures refresh after the download")

        # Stopped by the user: the rows empty; a download leaves the monitor stopped.
        stop = green_button(shot, area, "#C03030")
        if stop is not None:
            xdo("mousemove", str(stop[0]), str(stop[1]), "click", "1")
        check(wait_for(lambda: green_button(ide.screenshot("runtime-status-stopped.png"), area, least=6) is not None,
                       8) is not None, "runtime live: Stop stops the monitor (Start enabled again)")
        # The pointer leaves the frame: the Stop button's tool tip would change the pane's pixels.
        xdo("mousemove", "1270", "1010")
        stopped = crop(ide.screenshot("runtime-status-stopped.png"), area)
        check(not same(stopped, after), "runtime live: Stop empties the task rows")
        download_again(ide, control)
        settled_area(area)
        shot = ide.screenshot("runtime-status-stopped-download.png")
        check(green_button(shot, area, least=6) is not None,
              "runtime live: a download leaves a stopped monitor stopped")
        quiet = crop(shot, area)
        target_went_on(control, 2500)  # a monitor cycle and more: nothing may change
        check(same(quiet, crop(ide.screenshot("runtime-status-stopped-2.png"), area)),
              "runtime live: nothing refreshes while the monitor is stopped")
        check(ide.close() == 0, "runtime live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def debug_halt_live():
    """Stepping and F12 on the halted line, on the downloaded example (the simulated target's "run" answer shows
    whether the task stands halted): F12 at BeltControl's line 26 halts the task; F11 halts it again at a line
    that follows; Run goes back to the user's breakpoint; F12 there (the caret put back on line 26) resumes the
    task and takes the breakpoint out: the task runs on and does not halt again. Screenshots
    debug-f12-halted-before.png, debug-f12-halted.png."""
    ide, daemon, folder = connected_example("debughalt")
    control = os.path.join(folder, "control.sock")
    halted = lambda: "/halted" in sim_control(control, "run")
    try:
        belt_control_line(ide, 26)
        xdo("key", "F12")
        check(wait_for(halted, 15) is not None, "debug halt: F12 halts the task at the breakpoint")
        wait_for(lambda: mode_pane_colours(ide.screenshot("debug-f12-first.png"), ide.window)[0] > 20, 15)
        check(told_and_halted(ide, control, lambda: xdo("key", "F11")), "debug halt: Step halts the task again")
        check(told_and_halted(ide, control, lambda: debug_run(ide)),
              "debug halt: Run halts at the user's breakpoint again")
        # The caret is put on the line once the IDE took in the new halt (which moves the caret): its mode pane
        # shows HALTED in red and the editor's margin the yellow execution arrow (HALTED may still stand from the
        # step before).
        ide.settled("debug-run-halted.png",
                    lambda png: mode_pane_colours(png, ide.window)[0] > 20 and
                    pixels_of(crop(png, "40x500+235+250"), (255, 255, 0)) > 20)
        go_to_line(ide, 26)
        ide.settled("debug-f12-halted-before.png")
        sim_control(control, "clearlog")
        xdo("key", "F12")
        # The task goes on: the target was told and its task no longer stands halted.
        wait_for(lambda: re.search(r"^(cmd|setw|setd|write) ", sim_control(control, "log"), re.M) and not halted(),
                 15)
        ide.screenshot("debug-f12-halted.png")
        check(not halted(), "debug halt: F12 on the halted line lets the task run on (%s)" % sim_control(control, "run"))
        # Cycles enough for line 26 to be passed many times (it runs at every cycle of the 10 ms task).
        target_went_on(control, 2000)
        check(not halted(), "debug halt: F12 on the halted line took its breakpoint out (no new halt)")
        check(ide.close() == 0, "debug halt: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)

def kalvani_pids(rot):
    """The pids of the simulator instances the running-object table folder lists."""
    pids = []
    for name in os.listdir(rot) if os.path.isdir(rot) else []:
        try:
            text = open(os.path.join(rot, name), encoding="utf-8", errors="replace").read()
        except OSError:
            continue
        if "!KalvaniInstance:" in text:
            pid = text.split("!KalvaniInstance:")[1].split()[0]
            if pid.isdigit():
                pids.append(int(pid))
    return pids


def end_kalvani(pids):
    """Ends the simulator instances by their pids and waits (at most 10 s) until they are gone."""
    for pid in set(pids):
        try:
            os.kill(pid, 15)
        except OSError:
            pass
    def gone():
        for pid in set(pids):
            try:
                os.kill(pid, 0)
                return False
            except OSError:
                pass
        return True
    wait_for(gone, 10)


def simulation_example(name):
    """A copy of the example in a fresh configuration, no simulator instance of an earlier run listed (none may be
    offered): (configuration, project folder, project file, running-object table folder)."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    rot = os.path.join(env_for(config)["XDG_RUNTIME_DIR"], "qe", "rot")
    end_kalvani(kalvani_pids(rot))
    return config, project, os.path.join(project, "conveyor.plcprj"), rot


def simulation_live():
    """On-line > Simulation mode on a copy of the example (its catalogue names the simulator description
    "conveyor_sim.tgsx"): with no simulator running, the workspace dialog "Choose workspace" opens on a new
    workspace in the project folder (screenshot simulation-workspace.png); the name typed and Return make
    "conveyor.WKSX" there, the simulator program Kalvani starts through the broker and the IDE connects to its
    target; F7 and F5 put the program on it (the simulator keeps the committed program and its sources under
    "conveyor.WKSX.state/"; the panes show CONNECTED, SOURCE OK and EDIT MODE (simulation-mode.png). Leaving
    simulation mode disconnects (simulation-menu.png, simulation-left.png). The IDE and Kalvani are ended by
    their pids."""
    config, project, path, rot = simulation_example("simulation")
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    kalvani = []
    try:
        wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
        wait_project_tree(ide)
        ide.command("alt+o", "m", seconds=5)
        chooser = wait_for(lambda: (visible_windows("^Choose workspace$") or [None])[0], 10)
        check(chooser is not None, "simulation: the workspace dialog shows")
        if chooser is None:
            ide.screenshot("simulation-none.png")
            return
        ide.settled("simulation-workspace.png")
        # A new workspace: the name field has the focus, the folder is the project's.
        xdo("windowfocus", chooser)
        xdo("type", "--delay", "60", "conveyor")
        xdo("key", "Return")
        workspace = os.path.join(project, "conveyor.WKSX")
        check(wait_for(lambda: os.path.exists(workspace), 40) is not None, "simulation: the workspace is created")
        kalvani = wait_for(lambda: kalvani_pids(rot), 40) or []
        check(kalvani != [], "simulation: Kalvani runs and is listed in the running-object table")
        # The IDE connects to the simulator's target (the connection pane green) without an error box.
        wait_for(lambda: pane_colour(ide, 2, "simulation-attached.png") == GREEN, 40)
        check(not visible_windows("^Unable|^Dravonix$"), "simulation: no error box")
        ide.screenshot("simulation-attached.png")
        build_example(ide)
        download(ide)
        state_folder = os.path.join(project, "conveyor.WKSX.state")
        wait_for(lambda: os.path.exists(os.path.join(state_folder, "source.state")), 20)
        shot = ide.screenshot("simulation-mode.png")
        panes = state_panes(shot, ide.window)
        state = glob.glob(os.path.join(state_folder, "*"))
        check(state != [], "simulation: the program was downloaded to the simulator (%s)" % state)
        # The simulator takes its sources apart from the code: the build writes the package and the download
        # sends it (it failed while the uploaded image named no source area).
        check(os.path.exists(os.path.join(project, "conveyor.tsc")), "simulation: the build wrote the source package")
        check(os.path.exists(os.path.join(state_folder, "source.state")),
              "simulation: the simulator keeps the downloaded sources")
        # The panes in simulation: connected with the source on the target, the mode pane the edit mode (the
        # simulation has no mode of its own; debug mode would show there as on a target).
        check("0,140,0" in panes[2] and "0,140,0" in panes[1],
              "simulation: CONNECTED and SOURCE OK in green %s" % panes)
        check("0,140,0" not in panes[0] and "0,0,255" not in panes[0], "simulation: EDIT MODE %s" % panes)
        # Leaving: the IDE disconnects, the simulator is let go and the connection pane is no longer green.
        xdo("windowfocus", ide.window)
        at = ide.mark()
        xdo("key", "alt+o")
        ide.wait_log(r"^open\t\d+\tOn-line$", at, 10)
        ide.settled("simulation-menu.png")
        before = ide_windows(ide)
        xdo("key", "m")

        def left():
            # A question of the disconnection, if any, is answered with its default.
            boxes = sorted(ide_windows(ide) - before)
            for box in boxes:
                xdo("windowfocus", box)
                xdo("key", "Return")
                wait_for(lambda: box not in ide_windows(ide), 10)
            panes = state_panes(ide.screenshot("simulation-left.png"), ide.window)
            return not boxes and "0,140,0" not in panes[2] and "0,140,0" not in panes[1]
        wait_for(left, 30)
        shot = ide.screenshot("simulation-left.png")
        panes = state_panes(shot, ide.window)
        check("0,140,0" not in panes[2] and "0,140,0" not in panes[1],
              "simulation: left, the IDE is no longer connected %s" % panes)
        check(not visible_windows("^Unable|^Dravonix$"), "simulation: left without an error box")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()
        end_kalvani(kalvani + kalvani_pids(rot))


def object_properties_dark():
    """View PLC Object properties (Alt+Enter) on BeltControl in the dark look: the properties pane's page is dark
    (its background the dark style sheet's #1e1e1e, its heading #8cc4ff). Screenshot object-properties-dark.png."""
    config = fresh("propsdark")
    folder = os.path.join(config, "dravonix")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Dravonix.ini"), "w") as f:
        f.write("[GraphicSettings]\nDarkTheme=1\n")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "properties (dark): the example opens")
        expand_programs(ide)
        xdo("key", "Down")
        wait_tree(ide, lambda png: tree_selected(png) == 2)
        ide.command("alt+Return")
        # The pane's page shows the program's name in its heading.
        shot = ide.settled("object-properties-dark.png", lambda png: pixels_of(png, (140, 196, 255)) > 20)
        check(pixels_of(shot, (30, 30, 30)) > 5000, "properties (dark): the page's background is dark (%d)"
              % pixels_of(shot, (30, 30, 30)))
        check(pixels_of(shot, (140, 196, 255)) > 20, "properties (dark): the name in the heading colour")
        check(ide.close() == 0, "properties (dark): the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


# The editing checks' waits for a key's or click's effect in an area of the screen.
from guidrive import changed_by, keys_changed  # noqa: E402


def saved_starter(prjfile):
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        text = f.read()
    starter = text[text.find('<program name="Starter" language="LD"'):]
    return starter[:starter.find("</program>")]


def ld_editor():
    """The LD program Starter of a copy of the example, opened by a double click in the project tree, shows its
    rails, contacts and coils in the graphic view; a double click on the contact startButton opens "LD object
    properties" (687), where another declared name (stopButton) and "Negate" (Tab to the contact kinds, Down) are taken by Return; Ctrl+S
    writes the body, which the model reads with the new name and kind 1 and the command-line compiler builds;
    the IDE started again shows the renamed contact. Screenshots ld-open.png, ld-dlg-props.png, ld-edited.png,
    ld-reopened.png."""
    config = fresh("ld-editor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")

    def open_starter(shot):
        ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
        check(ide.window is not None, "LD editor: the IDE starts with the example")
        # "Programs" expanded, its fifth POU, Starter, opened by a double click: its rails and networks drawn.
        return ide, open_graphic(ide, 5, "Starter", shot)

    ide, opened = open_starter("ld-open.png")
    # The grid of network 1 starts right of its header, under the ladder view's toolbar; LD cells are twice the
    # text height (20 pixels).
    gx, gy, cell = ld_view_grid(opened)
    area = "500x160+%d+%d" % (gx - 20, gy)
    colours = subprocess.run(["convert", crop(opened, area), "-format", "%k", "info:"], capture_output=True,
                             text=True).stdout.strip()
    check(colours.isdigit() and int(colours) > 4, "LD editor: Starter opens with its rails and elements (%s colours)"
          % colours)
    # The left rail's line at half a cell from the grid's left edge: a column of ink in the rung's rows.
    rail = subprocess.run(["convert", crop(opened, "1x40+%d+%d" % (gx + cell // 2, gy + 2 * cell)), "-format", "%k",
                           "info:"], capture_output=True, text=True).stdout.strip()
    check(rail == "1", "LD editor: the left rail is one unbroken line (%s colours)" % rail)
    # The contact startButton at (3,3): its body's middle at (3 * cell + cell, 3 * cell).
    xdo("mousemove", str(gx + 4 * cell), str(gy + 3 * cell), "click", "--repeat", "2", "--delay", "80", "1")
    dialog = dialog_shown("LD object properties", "ld-dlg-props.png", 20)
    check(dialog is not None, "LD editor: a double click on a contact opens LD object properties")
    if dialog:
        focus_dialog(ide, dialog, "LD object properties")
        named = ide.settled("ld-dlg-named-before.png")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "stopButton")
        # Tab past "..." to the contact kinds, Down to "Negate" (the keys take their turn in the dialog's queue).
        xdo("key", "Tab", "Tab", "Down")
        screen_changed(named, os.path.join(WORK, "ld-dlg-negate.png"), None, 50)
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^LD object properties$"), 10),
              "LD editor: Return closes LD object properties")
    ide.settled("ld-edited.png")
    before = mtime(prjfile)
    # The view takes the keys again by a click on an empty part of network 2 (the document stays modified).
    xdo("mousemove", str(gx + 300), str(gy + 8 * cell + 40), "click", "1")
    xdo("key", "ctrl+s")
    saved = saved_project(prjfile, before)
    if not saved:
        # The click missed the view's focus: once more, the key after the click's effect.
        print("(LD editor: Ctrl+S wrote nothing; the view clicked again)")
        xdo("mousemove", str(gx + 300), str(gy + 8 * cell + 40), "click", "1")
        settled_screenshot(os.path.join(WORK, "ld-edited-clicked.png"))
        xdo("key", "ctrl+s")
        saved = saved_project(prjfile, before)
    starter = saved_starter(prjfile)
    check(saved, "LD editor: Ctrl+S writes the project file")
    check('id="CN:3" x="3" y="3" name="stopButton" kind="1"' in starter,
          "LD editor: the saved body has the contact renamed and negated (kind 1)")
    ide.proc.kill()
    ide.proc.wait()
    # The model reads the saved body back: the contact by its new name and kind.
    contact = re.search(r'<contact id="CN:3" x="3" y="3" name="([^"]*)"( kind="(\d)")?', starter)
    check(contact is not None and contact.group(1) == "stopButton" and contact.group(3) == "1",
          "LD editor: the saved contact reads back as stopButton, kind 1")
    build = subprocess.run([os.path.join(BIN, "dravonixc"), prjfile, "/R", "/c"], capture_output=True, text=True,
                           timeout=120)
    check(build.returncode == 0, "LD editor: the command-line compiler builds the edited project (exit %d)"
          % build.returncode)
    if build.returncode != 0:
        print(build.stdout[-1500:])
    # The project opened again shows the renamed contact.
    ide, reopened = open_starter("ld-reopened.png")
    differs = subprocess.run(["compare", "-metric", "AE", crop(opened, area), crop(reopened, area), "null:"],
                             capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(differs.isdigit() and int(differs) > 10, "LD editor: reopened, the contact shows its new name and mark "
          "(%s pixels differ)" % differs)


def sfc_editor():
    """The SFC editor on a copy of the example: Stepper (the SFC program) opened by a double click in the project
    tree shows its chart (Init, Fill, two transitions, a jump) under the SFC toolbar, and the "Scheme" menu joins
    the menu bar; toolbar Step then Escape inserts nothing; toolbar Step then a click inserts "Step0"; Ctrl+Z takes
    it away and Ctrl+Y brings it back; a double click on Init's N mark opens the action Reset in an ST editor; a
    double click on the step Fill opens "SFC Action Properties", on the first transition "SFC Transition
    Properties"; Ctrl+S writes the chart (with Step0) into the project file, which dravonixc builds; closed and
    opened again the chart is the same. Screenshots sfc-open.png, sfc-step.png, sfc-undo.png, sfc-action.png,
    sfc-step-dialog.png, sfc-transition-dialog.png, sfc-reopened.png."""
    config = fresh("sfc-editor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "SFC editor: the IDE starts with the example")
    # The chart's grid: network 1 right of its 33-pixel header, level with its top (found in the screenshot),
    # cells of 12 pixels (the default font); the toolbar above; both below the local variables pane, which
    # stands above the editors while a POU's editor is open.
    opened = open_graphic(ide, 6, "Stepper", "sfc-open.png")
    canvas = ladder_canvas(opened)
    (gx, gy), cell = (canvas["left"] + 33, canvas["top"]) if canvas else (281, 321), 12
    chart = "560x220+%d+%d" % (gx - 20, gy)

    def differs(a, b, area):
        out = subprocess.run(["compare", "-metric", "AE", crop(a, area), crop(b, area), "null:"],
                             capture_output=True, text=True).stderr.strip().split(" ")[0]
        return int(out) if out.isdigit() else -1
    check(colours(crop(opened, chart)) > 4, "SFC editor: Stepper opens in the SFC view")
    # The Scheme menu (Alt+S) joins the menu bar while the chart is the active document.
    at = ide.mark()
    xdo("key", "alt+s")
    ide.wait_log(r"^open\t", at, 10)
    menu = ide.settled("sfc-scheme-menu.png")
    xdo("key", "Escape")
    screen_changed(menu, os.path.join(WORK, "sfc-scheme-menu-closed.png"), "300x200+380+25", 300)
    check(differs(opened, menu, "300x200+380+25") > 300, "SFC editor: Alt+S opens the Scheme menu")
    step_tool, free = (270, gy - 23), (gx + 30 * cell, gy + 2 * cell)

    def step_tool_clicked():
        at = ide.mark()
        xdo("mousemove", str(step_tool[0]), str(step_tool[1]), "click", "1")
        return ide.wait_log(r"^run\t", at, 10)
    # Step, then Escape: the click inserts nothing (seen once the next Step tool's click was taken: the
    # program takes the clicks in their order).
    step_tool_clicked()
    xdo("key", "Escape")
    xdo("mousemove", str(free[0]), str(free[1]), "click", "1")
    # Step, then a click: a step named Step0.
    step_tool_clicked()
    escaped = ide.settled("sfc-escaped.png")
    check(differs(opened, escaped, chart) < 30, "SFC editor: Escape after Step inserts nothing")
    xdo("mousemove", str(free[0]), str(free[1]), "click", "1")
    inserted = screen_changed(escaped, os.path.join(WORK, "sfc-step.png"), chart, 200)
    check(differs(escaped, inserted, chart) > 200, "SFC editor: toolbar Step and a click insert a step")
    xdo("key", "ctrl+z")
    undone = screen_changed(inserted, os.path.join(WORK, "sfc-undo.png"), chart, 200)
    check(differs(inserted, undone, chart) > 200, "SFC editor: Ctrl+Z takes the step away")
    xdo("key", "ctrl+y")
    redone = screen_changed(undone, os.path.join(WORK, "sfc-redo.png"), chart, 200)
    check(differs(undone, redone, chart) > 200, "SFC editor: Ctrl+Y brings it back")
    # The step dialog on Fill (11 rows down), the transition dialog on the first transition's condition.
    xdo("mousemove", str(gx + 8 * cell), str(gy + 13 * cell), "click", "--repeat", "2", "--delay", "80", "1")
    step_dialog = dialog_shown("SFC Action Properties", "sfc-step-dialog.png")
    check(step_dialog is not None, "SFC editor: a double click on a step opens its dialog")
    if step_dialog:
        focus_dialog(ide, step_dialog, "SFC Action Properties")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^SFC Action Properties$"), 10)
    xdo("mousemove", str(gx + 10 * cell), str(gy + 8 * cell + 6), "click", "--repeat", "2", "--delay", "80", "1")
    transition_dialog = dialog_shown("SFC Transition Properties", "sfc-transition-dialog.png")
    check(transition_dialog is not None, "SFC editor: a double click on a transition opens its dialog")
    if transition_dialog:
        focus_dialog(ide, transition_dialog, "SFC Transition Properties")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^SFC Transition Properties$"), 10)
    # Ctrl+S writes the chart; the compiler builds the project.
    before = mtime(prjfile)
    focus_window(ide.window)
    xdo("key", "ctrl+s")
    text = saved_project(prjfile, before) or file_text(prjfile)
    stepper = text[text.find('<program name="Stepper" language="SFC"'):]
    stepper = stepper[:stepper.find("</program>")]
    check(mtime(prjfile) != before and 'name="Step0"' in stepper,
          "SFC editor: Ctrl+S writes the chart with the new step")
    build = subprocess.run([os.path.join(BIN, "dravonixc"), prjfile, "/R"], capture_output=True, text=True,
                           timeout=120)
    # The compiler reads the saved chart: the new step, not yet wired, is the one thing it refuses.
    check("Step0 => Unconnected block" in build.stdout and build.stdout.count("error S") == 1,
          "SFC editor: dravonixc reads the saved chart (it names the unwired Step0)")
    saved = ide.settled("sfc-saved.png")
    # The action Reset: a double click on Init's N mark opens it in the ST editor (a second tab).
    count = ide.editors()[0]
    xdo("mousemove", str(gx + 13 * cell + 5), str(gy + 2 * cell + 4), "click", "--repeat", "2", "--delay", "80", "1")
    wait_for(lambda: ide.editors()[0] > count, 20)
    tabs = "600x24+250+%d" % (gy - 71)
    action = screen_changed(saved, os.path.join(WORK, "sfc-action.png"), tabs, 100)
    check(differs(saved, action, tabs) > 100, "SFC editor: a double click on the N mark opens the action's code")
    # Closed and opened again: the same chart.
    xdo("key", "ctrl+F4")
    wait_for(lambda: ide.editors()[0] == count, 20)
    xdo("mousemove", "290", "192", "click", "1")
    ide.wait_editor("Stepper")
    xdo("key", "ctrl+F4")
    wait_for(lambda: ide.editors()[0] == count - 1, 20)
    open_from_tree(ide, 6, "Stepper")
    reopened = ide.settled("sfc-reopened.png", lambda png: colours(crop(png, chart)) > 4)
    check(differs(saved, reopened, chart) < 400, "SFC editor: closed and opened again, the chart is the same")
    ide.proc.kill()
    ide.proc.wait()

def sfc_new_chart():
    """Project > New program with the language SFC on a copy of the example: the new chart opens in the SFC editor
    with its initial step "Init" at (5, 0) and modified (" *" on its tab); screenshot sfc-new.png."""
    ide = example_ide("sfc-new", "new SFC chart")
    dialog = None
    for _ in range(2):  # the menu bar may still be settling right after the open
        ide.command("alt+p", "p")
        dialog = wait_for(lambda: (visible_windows("^New program$") or [None])[0], 10)
        if dialog:
            break
        xdo("key", "Escape")
    check(dialog is not None, "new SFC chart: Project > New program opens its dialog")
    if not dialog:
        ide.proc.kill()
        return
    focus_dialog(ide, dialog, "New program")
    xdo("type", "--delay", "40", "Chart")
    xdo("key", "Tab")
    xdo("key", "Right")
    ide.settled("sfc-new-dialog.png")
    xdo("key", "Return")
    check(wait_for(lambda: not visible_windows("^New program$"), 5), "new SFC chart: the dialog closes")
    ide.wait_editor("Chart")
    # The chart's grid right of its 33-pixel network header, level with its top (found in the screenshot).
    shot = ide.settled("sfc-new.png", lambda png: ladder_canvas(png) is not None)
    canvas = ladder_canvas(shot)
    (gx, gy), cell = (canvas["left"] + 33, canvas["top"]) if canvas else (281, 251), 12
    init = "%dx%d+%d+%d" % (9 * cell, 5 * cell, gx + 5 * cell - 4 * cell, gy)
    check(colours(crop(shot, init)) > 3, "new SFC chart: the initial step stands at (5, 0)")
    ide.proc.kill()
    ide.proc.wait()


def download_again(ide, control):
    """F5 on the connected example, its questions answered Yes; waits until the target runs again."""
    return download(ide, control)


def runtime_error_live():
    """A copy of the example whose BeltControl divides by zero after its loop, built with the division check on and
    downloaded: the target stops at the first cycle; the run-time pane, shown, starts its monitor by itself and
    shows the application's error ("EXEC ERR 257", "Division by 0") instead of "OK", and no task figures.
    Screenshot runtime-status-error-live.png."""
    config, project, path, text, daemon, comm, folder = example_with_target("runtimeerror")
    text = text.replace('checkDivisionByZero="false"', 'checkDivisionByZero="true"')
    text = text.replace("cycles := cycles + 1;]]>", "cycles := cycles + 1;\nload := load / (i - 8);]]>")
    open(path, "w", encoding="utf-8").write(text)
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    try:
        wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
        build_example(ide)
        connect_example(ide)
        # The target stops at the first cycle: the download has ended once the target committed the code.
        download(ide, os.path.join(folder, "control.sock"), runs=False)
        ide.command("alt+v", "r")
        pos, size = geometry(ide.window)
        whole = "%dx%d+%d+%d" % (size[0], size[1] - 60, pos[0], pos[1] + 40)
        stop = wait_for(lambda: green_button(ide.screenshot("runtime-status-error-live.png"), whole, "#C03030"), 10)
        check(stop is not None, "runtime error: the monitor runs by itself")
        if stop is None:
            return
        # The status and description labels right of "Current status:": "EXEC ERR 257" with "Division by 0" has
        # many more dark pixels than "OK" would.
        status = "%dx%d+%d+%d" % (330, 30, stop[0] + 180, stop[1] - 15)
        dark = lambda: dark_pixels(crop(ide.screenshot("runtime-status-error-live.png"), status)) > 150
        check(wait_for(dark, 8) is not None, "runtime error: the status shows the application's error")
        check(ide.close() == 0, "runtime error: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def graphic_trigger_live():
    """Shift+F9 at BeltControl's last line (26) on the downloaded example opens the graphic trigger's window;
    "cycles" sent to it (Debug > Insert new item, the debug windows list's "Graphic trace" row) is sampled by the
    target at every hit and read back when its buffer (set to 100 samples in the settings the first variable
    opens) is full: the plot changes from the empty window. From the window's opening to the IDE's exit the
    toolkit warns of nothing on the output (it once warned of a settings button narrower than its padding).
    Screenshots graphic-trigger-live*.png."""
    ide, daemon, folder = connected_example("graphiclive")
    control = os.path.join(folder, "control.sock")
    try:
        opened = time.time()
        window, area, empty = graphic_trigger(ide, "graphic-trigger-live")
        check(window is not None, "graphic trigger live: Shift+F9 opens the graphic trigger's window")
        if not window:
            return
        # Start (the window's first tool): the target samples at every hit, the window reads the buffer back.
        wpos = geometry(window)[0]
        sim_control(control, "clearlog")
        xdo("mousemove", str(wpos[0] + 24), str(wpos[1] + 37), "click", "1")
        read_out = buffer_read_out(control)
        check(read_out is not None and int(read_out[1]) >= 400,
              "graphic trigger live: the full buffer of 100 samples is read back (%s)" % (read_out,))
        filled = crop(ide.settled("graphic-trigger-live.png"), area)
        differs = subprocess.run(["compare", "-metric", "AE", empty, filled, "null:"], capture_output=True,
                                 text=True).stderr.strip().split(" ")[0]
        check(differs.isdigit() and int(differs) > 2000,
              "graphic trigger live: the window shows the acquisition (%s pixels changed)" % differs)
        check(ide.close() == 0, "graphic trigger live: the IDE closes")
        warnings = toolkit_warnings(ide.output, opened)
        check(not warnings, "graphic trigger live: no toolkit warning while the window was open %s" % warnings[:3])
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def toolkit_warnings(output, since):
    """The GTK, GDK and GLib warnings and criticals in a run's output that were logged at or after since (a time of
    this machine, as time.time() gives it): the toolkit stamps each line with its local time of day
    (HH:MM:SS.mmm). A line without that stamp counts. A run is taken to last less than 12 hours (a day's wrap)."""
    day = 24 * 3600 * 1000
    start = time.localtime(since)
    start_ms = ((start.tm_hour * 60 + start.tm_min) * 60 + start.tm_sec) * 1000 + int(since * 1000) % 1000
    found = []
    for line in output.splitlines():
        if not re.search(r"\b(Gtk|Gdk|GLib|GLib-GObject)-(CRITICAL|WARNING)\b", line):
            continue
        stamp = re.search(r"\*\*: (\d\d):(\d\d):(\d\d)\.(\d\d\d)", line)
        if stamp:
            h, m, sec, ms = (int(g) for g in stamp.groups())
            if (((h * 60 + m) * 60 + sec) * 1000 + ms - start_ms) % day > day // 2:
                continue  # logged before since
        found.append(line)
    return found


def buffer_read_out(control, seconds=60):
    """The graphic trigger's read-out of its sample buffer in the simulated target's access log, once it came (the
    window's polls read a few bytes at a time; the buffer comes in one read of at least 100 bytes):
    (address, length), or None."""
    def longest():
        reads = [line.split() for line in sim_control(control, "log").splitlines() if line.startswith("read ")]
        reads = [r for r in reads if len(r) == 3 and r[2].isdigit()]
        best = max(reads, key=lambda r: int(r[2]), default=None)
        return (best[1], best[2]) if best and int(best[2]) >= 100 else None
    return wait_for(longest, seconds)


def graphic_trigger(ide, prefix):
    """Shift+F9 at BeltControl's line 26 opens a graphic trigger's window; "cycles" sent to it (Debug > Insert new
    item, the debug windows list's "Graphic trace" row) and its settings, which the first variable opens, set to
    a buffer of 100 samples: (the window, its area, a crop of it before Start), (None, None, None) when no window
    opened. Screenshots <prefix>-*.png."""
    belt_control_line(ide, 26)
    before = ide_windows(ide)
    xdo("key", "shift+F9")
    new = wait_for(lambda: sorted(ide_windows(ide) - before), 15)
    ide.settled(prefix + "-open.png")
    if not new:
        return None, None, None
    window = new[-1]
    area = "%dx%d+%d+%d" % (geometry(window)[1] + geometry(window)[0])
    empty = crop(ide.settled(prefix + "-empty.png"), area)
    shown = ide_windows(ide)
    at = ide.mark()
    insert_new_item(ide, "cycles", "Down", "Down", "Return", ended=False)  # Watch, Oscilloscope, Graphic trace
    # Its settings open with the first variable: a buffer of 100 samples (a second of the 10 ms task).
    # (The dialog lies where the window put it: its fields at these points of the dialog.)
    settings = wait_for(lambda: sorted(ide_windows(ide) - shown), 10)
    if not settings:
        return window, area, empty
    ide.settled(prefix + "-settings.png")
    xdo("windowfocus", settings[0])
    left, top = geometry(settings[0])[0]
    for field, value in (((343, 44), "10"), ((343, 77), "100")):  # Horizontal scale, Buffer size
        xdo("mousemove", str(left + field[0]), str(top + field[1]), "click", "1")
        xdo("key", "ctrl+a")
        xdo("type", value)
    xdo("mousemove", str(left + 481), str(top + 494), "click", "1")  # OK
    wait_for(lambda: settings[0] not in ide_windows(ide), 10)
    ide.wait_log(r"^idle\t", at, 10)
    return window, area, empty


def macro_editor():
    """A copy of the example with an IL macro: the project tree's Macros folder expanded by keys and the macro
    opened with Return shows the macro editor (its parameter grid above, its body below) in place of the
    stand-in. Screenshot macro-editor-ide.png."""
    config = fresh("macro-editor")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    text = open(prjfile, encoding="utf-8").read().replace(
        "<macros></macros>", '<macros><macro name="PulseIL" language="IL"><param name="IN" descr="the input"/>'
        '<param name="Q" descr="the output"/><body>LD IN\nST Q</body></macro></macros>')
    open(prjfile, "w", encoding="utf-8").write(text)
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15)
    before = wait_project_tree(ide, "macro-editor-before.png") or os.path.join(WORK, "macro-editor-before.png")
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(0), "click", "1")
    wait_tree(ide, lambda png: tree_selected(png) == 0)
    # Programs, Function blocks, Functions, Global variables, TypeDefs, Structures, Enumerations, SubRanges, Macros
    # (the keys taken in their order, a pacing pause between them); the editor waited for in the record.
    for key in ["Down"] * 9 + ["Right", "Down", "Return"]:
        xdo("key", key)
        time.sleep(0.1)
    ide.wait_editor("PulseIL")
    pos, size = geometry(ide.window)
    area = "%dx%d+%d+%d" % (560, 300, pos[0] + 240, pos[1] + 60)
    shot = ide.settled("macro-editor-ide.png", lambda png: pixels_of(crop(png, area), (0, 0, 255)) > 10)
    changed = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(shot, area), "null:"],
                             capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(changed.isdigit() and int(changed) > 3000, "macro editor: Return on the macro opens its editor (%s)" % changed)
    check(pixels_of(crop(shot, area), (0, 0, 255)) > 10, "macro editor: the IL body is coloured (LD, ST in blue)")
    check(ide.close() == 0, "macro editor: the IDE closes")


def oscilloscope_live():
    """View > Oscilloscope on the downloaded example (the pane docks at the right, 360 pixels wide): the frame stays
    still before a variable is added; "cycles" dragged from the project tree (Global variables > Automatic
    variables > Counters) onto the plot becomes a track sampled at every watch cycle and draws its rising curve
    (blue) within seconds, the curve moving on; "beltAxis.position" sent to it (Debug > Insert new item, the
    debug windows list's "Oscilloscope" row) draws a second one (red); "Show all values" keeps the counter's line in
    the plot, and the toolbar's overflow arrow reaches the buttons the pane folds away (vertical zoom, stop, pause,
    re-start): Pause holds the plot. Screenshots oscilloscope-live*.png."""
    ide, daemon, folder = connected_example("scopelive")
    control = os.path.join(folder, "control.sock")
    same = lambda a, b: not differs(a, b)
    try:
        pos, size = geometry(ide.window)
        area = "%dx%d+%d+%d" % (size[0], size[1] - 60, pos[0], pos[1] + 40)
        # View > Oscilloscope by its mnemonic (unique in the View menu): once the pane shows.
        before = ide.settled("oscilloscope-live-before.png")
        ide.command("alt+v", "s")
        screen_changed(before, os.path.join(WORK, "oscilloscope-live-empty.png"), area, 2000)
        # The plot, left of the track list.
        plot, centre = area_of(ide, -310, -420, 150, 150)
        # The track list right of the plot (a dropped variable's row).
        tracks, _ = area_of(ide, -115, -440, 110, 50)
        # Compared from the frame's state once the pane's first paint is followed by the tool bars' states (a loaded
        # machine set those a moment after, and that was taken for movement).
        settled = ide.settled("oscilloscope-live-empty-settled.png")
        still = crop(settled, area)
        no_tracks = crop(shutil.copy(settled, os.path.join(WORK, "oscilloscope-live-no-tracks.png")), tracks)
        target_went_on(control)
        check(same(still, crop(ide.screenshot("oscilloscope-live-empty-2.png"), area)),
              "oscilloscope live: nothing moves before a variable is added")
        for x, row in ((31, 4), (46, 5), (61, 7)):  # Global variables, Automatic variables, Counters
            tree_toggled(ide, row, lambda: xdo("mousemove", str(x), tree_row(row), "click", "1"),
                         "oscilloscope-live-tree.png")
        # A drag whose press or moves a loaded machine lost (the plot then stays empty, and the track list too) is
        # made again, at most twice, and said.
        blue = lambda: pixels_of(crop(ide.screenshot("oscilloscope-live.png"), plot), (0, 0, 255)) > 20
        for attempt in range(3):
            if attempt:
                print("(oscilloscope live: the drop left no track; dragged again)", flush=True)
            drag((120, int(tree_row(8))), (centre[0] + 75, centre[1] + 75))
            curve = wait_for(blue, 15)
            if curve or not same(no_tracks, crop(ide.screenshot("oscilloscope-live-dropped.png"), tracks)):
                break
        check(curve is not None, "oscilloscope live: cycles dropped on the plot draws its curve")
        first = crop(ide.screenshot("oscilloscope-live-1.png"), area)
        check(wait_for(lambda: differs(first, crop(ide.screenshot("oscilloscope-live-2.png"), area)), 10) is not None,
              "oscilloscope live: the track follows the running program")
        insert_new_item(ide, "beltAxis.position", "Down", "Return")  # the debug windows list: Watch, Oscilloscope
        second = wait_for(lambda: pixels_of(crop(ide.screenshot("oscilloscope-live-two.png"), plot), (220, 0, 0)) > 10,
                          15)
        check(second is not None, "oscilloscope live: beltAxis.position draws a second curve")
        # The pane's toolbar: the fourth button, "Show all values".
        xdo("mousemove", str(pos[0] + size[0] - 228), str(pos[1] + 354), "click", "1")
        check(wait_for(lambda: pixels_of(crop(ide.screenshot("oscilloscope-live-all.png"), plot), (0, 0, 255)) > 20,
                       10) is not None,
              "oscilloscope live: after Show all values the counter's line (blue) lies in the plot")
        # The pane folds the rest of the toolbar (vertical zoom, stop, pause, re-start) into its overflow arrow.
        at = ide.mark()
        xdo("mousemove", str(pos[0] + size[0] - 22), str(pos[1] + 354), "click", "1")
        ide.wait_log(r"^open\t", at, 10)
        ide.screenshot("oscilloscope-live-overflow.png")
        # Its "Pause acquisition" entry (the fifth, after the vertical zoom's three and Stop): the plot stands still.
        for _ in range(5):
            moved = ide.mark()
            xdo("key", "Down")
            ide.wait_log(r"^highlight\t(?!-3$)", moved, 5)
        at = ide.mark()
        xdo("key", "Return")
        ide.wait_log(r"^run\t", at, 10)
        ide.wait_log(r"^idle\t", at, 10)
        paused = crop(ide.screenshot("oscilloscope-live-paused.png"), area)
        target_went_on(control)
        check(same(paused, crop(ide.screenshot("oscilloscope-live-paused-2.png"), area)),
              "oscilloscope live: Pause acquisition from the toolbar's overflow holds the plot")
        check(ide.close() == 0, "oscilloscope live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def peek(control, address, length):
    """The simulated target's memory (the control socket's "peek"): the bytes as a hex text, None on failure."""
    answer = sim_control(control, "peek 0x%08X %d" % (address, length)).split()
    return answer[1] if len(answer) == 2 and answer[0] == "ok" else None


def int16_at(control, address):
    text = peek(control, address, 2)
    return int.from_bytes(bytes.fromhex(text), "little", signed=True) if text else None


def area_of(ide, left, top, width, height):
    """An area "WxH+X+Y" of the screen from offsets to the frame's top left corner (negative: from its right
    edge or its bottom)."""
    pos, size = geometry(ide.window)
    x = pos[0] + (left if left >= 0 else size[0] + left)
    y = pos[1] + (top if top >= 0 else size[1] + top)
    return "%dx%d+%d+%d" % (width, height, x, y), (x, y)


def differs(a, b):
    return subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                          text=True).stderr.strip().split(" ")[0] not in ("0", "")


def new_windows(ide, before):
    return [w for w in xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)).split() if w not in before]


# beltSpeed (INT) at the start of the example's data area (its symbol file names 0x20000000).
BELT_SPEED = 0x20000000
# The watch pane docks at the top right: its first row (the symbol cell) and its value cell from the frame's right.
WATCH_ROW, WATCH_VALUE = (-200, 148), (-80, 148)


def watch_write_live():
    """The watch pane on the downloaded example, against the simulated target as its own process: "beltSpeed"
    (Debug > Insert new item) is written from its row by keys (typing on the row opens its Value cell): the
    daemon's memory holds the new value and Quick Watch in BeltControl's editor reads it. Force value (the row's
    menu) holds it: a value the test writes into the daemon's memory is overwritten, the cell shows orange; the
    same menu entry releases it and the value written stays. "3.7" is refused with a message and nothing is
    written. Screenshots watch-write*.png."""
    ide, daemon, folder = connected_example("watchwrite")
    control = os.path.join(folder, "control.sock")
    try:
        before = ide.settled("watch-write-before.png")
        ide.command("alt+v", "w")
        cell, _ = area_of(ide, WATCH_VALUE[0] - 30, WATCH_VALUE[1] - 8, 80, 16)
        empty = crop(screen_changed(before, os.path.join(WORK, "watch-write-empty.png"), None, 500), cell)
        insert_new_item(ide, "beltSpeed", "Return")  # the debug windows list: the watch
        check(wait_for(lambda: int16_at(control, BELT_SPEED) == 20, 10) is not None, "watch write: beltSpeed is 20")
        # Typing on the row (the symbol cell selected) opens the value cell with what was typed; Return writes.
        _, row = area_of(ide, WATCH_ROW[0], WATCH_ROW[1], 1, 1)
        xdo("mousemove", str(row[0]), str(row[1]), "click", "1")
        ide.keys("4", "5", "Return", pause=0.3)
        check(wait_for(lambda: int16_at(control, BELT_SPEED) == 45, 10) is not None,
              "watch write: 45 typed on beltSpeed's row is in the target's memory (%s)" % int16_at(control, BELT_SPEED))
        ide.screenshot("watch-write.png")

        # A value of the wrong type: refused with a message box, nothing written.
        before = set(xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)).split())
        ide.keys("F2", "ctrl+a", "3", "period", "7", "Return", pause=0.3)
        box = wait_for(lambda: new_windows(ide, before), 10)
        check(box is not None, "watch write: 3.7 for an INT is refused with a message")
        ide.screenshot("watch-write-refused.png")
        if box:
            xdo("key", "Return")
            wait_for(lambda: not new_windows(ide, before), 5)
        check(int16_at(control, BELT_SPEED) == 45, "watch write: the refused value wrote nothing (%s)" %
              int16_at(control, BELT_SPEED))

        # Force value from the row's menu (Shift+F10 on the list, "o"): written again whenever it changes.
        xdo("mousemove", str(row[0]), str(row[1]), "click", "1")
        popup_command(ide, "o")
        forced = wait_for(lambda: pixels_of(crop(ide.screenshot("watch-write-forced.png"), cell), (255, 214, 170)) > 50, 10)
        check(forced is not None, "watch write: the forced value's cell shows orange")
        sim_control(control, "poke 0x%08X 0100" % BELT_SPEED)
        check(wait_for(lambda: int16_at(control, BELT_SPEED) == 45, 10) is not None,
              "watch write: the forced value is written again over a change (%s)" % int16_at(control, BELT_SPEED))
        # Released (the cell no longer orange): a change stays (the cell shows it once the watch has read it).
        popup_command(ide, "o")
        wait_for(lambda: pixels_of(crop(ide.screenshot("watch-write-released.png"), cell), (255, 214, 170)) == 0, 10)
        shown = crop(ide.screenshot("watch-write-released.png"), cell)
        sim_control(control, "poke 0x%08X 0100" % BELT_SPEED)
        wait_for(lambda: differs(shown, crop(ide.screenshot("watch-write-released-2.png"), cell)), 10)
        check(int16_at(control, BELT_SPEED) == 1 and
              pixels_of(crop(ide.screenshot("watch-write-released-3.png"), cell), (255, 214, 170)) == 0,
              "watch write: released, a change stays and the cell is no longer orange (%s)" %
              int16_at(control, BELT_SPEED))

        # The editor reads what the target holds: Quick Watch on "beltSpeed" (BeltControl's line 4).
        ide.keys("F2", "ctrl+a", "4", "5", "Return", pause=0.3)
        wait_for(lambda: int16_at(control, BELT_SPEED) == 45, 10)
        belt_control_line(ide, 4)
        live_debug(ide, True, "watch-write-live.png")  # Live debug mode: Quick Watch reads the target
        xdo("key", "End")
        for _ in range(4):
            xdo("key", "ctrl+Left")
        value = quick_watch_value(ide, "watch-write-quick-watch.png")
        if value is None:
            xdo("key", "Escape")
        check(value == "45", "watch write: the editor's Quick Watch reads the written value (%r)" % value)
        live_debug(ide, False, "watch-write-live-off.png")
        check(ide.close() == 0, "watch write: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def popup_command(ide, key):
    """Shift+F10 (the focused window's context menu), once the record shows the menu its key: until the command
    ran and the program is idle again (the run line, or None)."""
    at = ide.mark()
    xdo("key", "shift+F10")
    ide.wait_log(r"^open\t\d+\t", at, 10)
    xdo("key", key)
    return ide.wait_command(at, 10)


def drag(start, end, steps=10):
    """A drag with the left button, in steps (the toolkit starts a drag after the pointer moved a little)."""
    xdo("mousemove", str(start[0]), str(start[1]), "mousedown", "1")
    time.sleep(0.3)
    for k in range(1, steps + 1):
        xdo("mousemove", str(start[0] + (end[0] - start[0]) * k // steps),
            str(start[1] + (end[1] - start[1]) * k // steps))
        time.sleep(0.08)
    time.sleep(0.3)
    xdo("mouseup", "1")


def trigger_counts(ide, window, control):
    """The trigger's window counts hits without a captured variable; its Start/Stop stops and starts it."""
    pos, size = geometry(window)
    counter = "110x22+%d+%d" % (pos[0] + size[0] - 230, pos[1] + 26)
    state = "78x22+%d+%d" % (pos[0] + size[0] - 98, pos[1] + 26)
    first = crop(ide.screenshot("trigger-count.png"), counter)
    check(wait_for(lambda: differs(first, crop(ide.screenshot("trigger-count-2.png"), counter)), 8) is not None,
          "trigger count: the hit counter advances while the task runs, no variable captured")
    check(wait_for(lambda: pixels_of(crop(ide.screenshot("trigger-count-3.png"), state), (0, 0, 192)) > 200, 8)
          is not None, "trigger count: the state box shows Triggered on blue")
    start_stop = (pos[0] + 24, pos[1] + 37)
    xdo("mousemove", str(start_stop[0]), str(start_stop[1]), "click", "1")
    check(wait_for(lambda: pixels_of(crop(ide.screenshot("trigger-count-stop.png"), state), (192, 0, 0)) > 200, 8)
          is not None, "trigger count: Start/Stop stops it (Stop on red)")
    stopped = crop(ide.screenshot("trigger-count-stop-1.png"), counter)
    target_went_on(control)  # a few watch cycles: a stopped trigger's counter stands
    check(not differs(stopped, crop(ide.screenshot("trigger-count-stop-2.png"), counter)),
          "trigger count: the counter stands while stopped")
    xdo("mousemove", str(start_stop[0]), str(start_stop[1]), "click", "1")
    again = crop(ide.screenshot("trigger-count-again.png"), counter)
    check(wait_for(lambda: differs(again, crop(ide.screenshot("trigger-count-again-2.png"), counter)), 8)
          is not None, "trigger count: started again, it counts again")


def runtime_tasks_shown(ide):
    """The run-time pane's rows (above the output row: Fast, then Slow) show period, count and maximum time, and
    the counts advance."""
    rows = {}
    for name, top in (("Fast", -346), ("Slow", -323)):
        for column, left, width in (("period", 240, 90), ("count", 440, 90), ("max", 540, 90)):
            rows[(name, column)] = area_of(ide, left, top, width, 18)[0]
    def filled():
        shot = ide.screenshot("runtime-monitor.png")
        return all(dark_pixels(crop(shot, area)) > 5 for area in rows.values())
    check(wait_for(filled, 10) is not None, "runtime live: Fast and Slow show period, count and maximum time")
    shot = ide.screenshot("runtime-monitor-1.png")
    slow, fast = crop(shot, rows[("Slow", "count")]), crop(shot, rows[("Fast", "count")])
    check(wait_for(lambda: differs(slow, crop(ide.screenshot("runtime-monitor-2.png"), rows[("Slow", "count")])),
                   8) is not None, "runtime live: the Slow task's count advances")
    check(wait_for(lambda: differs(fast, crop(ide.screenshot("runtime-monitor-3.png"), rows[("Fast", "count")])),
                   8) is not None, "runtime live: the Fast task's count advances")


def broker_sockets(env):
    """The broker sockets in the runtime folder: {pid: path}."""
    folder = os.path.join(env["XDG_RUNTIME_DIR"], "qe")
    found = {}
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        m = re.match(r"broker-(\d+)\.sock$", name)
        if m:
            found[int(m.group(1))] = os.path.join(folder, name)
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
        return open("/proc/%d/stat" % pid).read().split()[2] != "Z"
    except OSError:
        return False


def simulation_started(ide, rot):
    """On-line > Simulation mode on the open example, a new workspace "leftovers" made in the "Choose workspace"
    dialog (or the running instance taken): the pids of the simulator instances once one is listed."""
    # A loaded machine can lose the first keys while the frame is still settling: the menu is asked again when
    # neither the workspace dialog nor a simulator came of it.
    chooser = None
    for attempt in range(3):
        if attempt:
            xdo("key", "Escape")
        ide.command("alt+o", "m")
        chooser = wait_for(lambda: (visible_windows("^Choose workspace$") or [None])[0] or kalvani_pids(rot), 10)
        if chooser:
            break
    if chooser and not isinstance(chooser, list):
        # A new workspace: the name field has the focus, the folder is the project's.
        xdo("windowfocus", chooser)
        xdo("type", "--delay", "60", "leftovers")
        xdo("key", "Return")
    pids = wait_for(lambda: kalvani_pids(rot), 40) or []
    if not pids:
        ide.screenshot("simulation-not-started.png")
    return pids


def close_saving(ide):
    """Alt+F4, its save question (simulation mode keeps the workspace in the project) answered Yes; the exit code."""
    before = set(xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)).split())
    xdo("windowfocus", ide.window)
    xdo("key", "--window", ide.window, "alt+F4")
    if wait_for(lambda: ide.proc.poll() is not None or new_windows(ide, before), 15) and ide.proc.poll() is None:
        xdo("key", "Return")
    return ide.close()


def simulator_leaves_nothing():
    """The simulator started for the IDE (On-line > Simulation mode: Kalvani through the broker) ends with it: when
    the IDE exits normally, and when it is killed; neither leaves its broker socket behind, and a killed IDE's
    socket is swept away when the next one starts."""
    config, project, path, rot = simulation_example("leftovers")
    env = env_for(config)
    kalvani = []
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    try:
        ide.wait_title("conveyor - Dravonix", 60)
        kalvani = simulation_started(ide, rot)
        check(kalvani != [], "leftovers: simulation mode starts Kalvani")
        ide_pid = ide.proc.pid
        check(close_saving(ide) == 0, "leftovers: the IDE closes")
        check(wait_for(lambda: not any(alive(p) for p in kalvani), 15) is not None,
              "leftovers: Kalvani ends with the IDE that started it")
        sockets = broker_sockets(env)
        check(ide_pid not in sockets and not any(p in sockets for p in kalvani),
              "leftovers: neither leaves its broker socket (%s)" % sorted(sockets))

        # Killed: Kalvani ends all the same; the IDE's socket goes when the next IDE starts.
        ide = Ide(config, path, "/NOWELCOMESCREEN")
        ide.wait_title("conveyor - Dravonix", 60)
        kalvani = simulation_started(ide, rot)
        check(kalvani != [], "leftovers: simulation mode starts Kalvani again")
        killed = ide.proc.pid
        ide.proc.kill()
        ide.proc.wait()
        check(wait_for(lambda: not any(alive(p) for p in kalvani), 15) is not None,
              "leftovers: Kalvani ends when the IDE that started it is killed")
        check(killed in broker_sockets(env), "leftovers: the killed IDE's socket is still there")
        ide = Ide(config, path, "/NOWELCOMESCREEN")
        ide.wait_title("conveyor - Dravonix", 60)
        check(wait_for(lambda: killed not in broker_sockets(env), 15) is not None,
              "leftovers: the next IDE sweeps the killed one's socket away (%s)" % sorted(broker_sockets(env)))
        # The project was not closed properly: its backup is offered first (answered with the default).
        if wait_for(lambda: len(xdo("search", "--onlyvisible", "--pid", str(ide.proc.pid)).split()) > 1, 5):
            xdo("key", "Return")
        check(close_saving(ide) == 0, "leftovers: the last IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()
        end_kalvani(kalvani + kalvani_pids(rot))


def fbd_view_menus():
    """The graphic view's "GRID" context menu on Sorter: a right click on a free point of network 1 shows it
    beside the click with Insert/Move mode ticked; Down three times and Return choose Watch mode, so that the
    next right click shows the tick on Watch mode; Insert/Move mode is chosen back the same way. Screenshots
    fbd-grid-menu.png, fbd-grid-menu-watch.png."""
    ide, _ = open_sorter("fbd-menus", extra_network=False)
    gx, gy = fbd_grid(ide.settled("fbd-grid-open.png"), "FBD menus")
    x, y = gx + 420, gy + 50
    xdo("mousemove", str(x), str(y))
    plain = ide.settled("fbd-grid-plain.png")
    area = "170x100+%d+%d" % (x + 4, y + 4)
    differ = lambda a, b: subprocess.run(["compare", "-metric", "AE", crop(a, area), crop(b, area), "null:"],
                                         capture_output=True, text=True).stderr.strip().split(" ")[0]

    def popup(name):
        """A right click at the point: the grid's menu, once the record shows it, pictured drawn."""
        at = ide.mark()
        xdo("mousemove", str(x), str(y), "click", "3")
        ide.wait_log(r"^open\t\d+\tpopup$", at)
        return screen_changed(plain, os.path.join(WORK, name), area, 300)

    def choose(*keys):
        """Keys that walk the open menu and run its item: until the command ran and the program is idle again."""
        at = ide.mark()
        xdo("key", *keys)
        return ide.wait_command(at)
    menu = popup("fbd-grid-menu.png")
    shown = differ(plain, menu)
    check(shown.isdigit() and int(shown) > 300, "FBD menus: a right click on the grid shows its menu (%s pixels)"
          % shown)
    choose("Down", "Down", "Down", "Return")
    watch = popup("fbd-grid-menu-watch.png")
    moved = differ(menu, watch)
    check(moved.isdigit() and int(moved) > 20, "FBD menus: Watch mode is ticked after it was chosen (%s pixels)"
          % moved)
    choose("Down", "Return")
    check(ide.close() == 0, "FBD menus: the IDE closes")


def fbd_view_commands():
    """The graphic view's commands on Sorter: a right click on an empty grid shows the grid's menu (modes and the
    clipboard); Delete with network 2's header selected removes it and Ctrl+S saves one network; Edit > Undo
    brings it back; the header's menu New network > Top adds an empty first network. Screenshots fbd-cmd-*.png."""
    ide, prjfile = open_sorter("fbd-commands", extra_network=False)
    opened = ide.settled("fbd-cmd-open.png")
    gx, gy = fbd_grid(opened, "FBD commands")
    networks = lambda: saved_sorter(prjfile).count("<network ")
    # The diagram's two networks, where the commands below show their effect.
    diagram = "600x250+%d+%d" % (gx - 40, gy)

    def saved(what):
        """Ctrl+S: until the command ran and the whole project file is written again."""
        before = mtime(prjfile)
        ide.command("ctrl+s")
        if saved_project(prjfile, before) is None:
            print("(view commands: Ctrl+S after %s wrote nothing)" % what)

    def popup(x, y):
        """A right click: the popup waited for in the menu record; the record's mark before it."""
        at = ide.mark()
        xdo("mousemove", str(x), str(y), "click", "3")
        ide.wait_log(r"^open\t\d+\tpopup$", at)
        return at
    check(networks() == 2, "view commands: Sorter starts with two networks")
    # The grid's menu on an empty place of network 1.
    area = "260x220+%d+%d" % (gx + 420, gy + 60)
    menu_drawn = lambda png: (pixels_of(crop(png, area), (255, 255, 255)) > 8000 or
                              pixels_of(crop(png, area), (246, 245, 244)) > 8000)
    popup(gx + 420, gy + 60)
    menu = ide.settled("fbd-cmd-grid-menu.png", menu_drawn)
    check(menu_drawn(menu), "view commands: a right click on the grid shows its menu")
    xdo("key", "Escape")
    screen_changed(menu, os.path.join(WORK, "fbd-cmd-grid-menu-closed.png"), area, 1000)
    # Network 2's header: a click selects it, Delete removes the network.
    changed_by(diagram, lambda: xdo("mousemove", str(gx - 18), str(gy + 81 + 20), "click", "1"))
    keys_changed(diagram, "Delete")
    ide.settled("fbd-cmd-deleted.png")
    saved("Delete")
    check(networks() == 1, "view commands: Delete on a selected header removes the network (%d)" % networks())
    # Edit > Undo (the menu's first entry), Ctrl+Z once more if it missed.
    ide.command("alt+e", "u")
    saved("Edit > Undo")
    if networks() != 2:
        xdo("mousemove", str(gx + 420), str(gy + 60), "click", "1")
        ide.command("ctrl+z")
        saved("Ctrl+Z")
    check(networks() == 2, "view commands: Edit > Undo brings the network back (%d)" % networks())
    # The header's menu: New network > Top (the submenu waited for in the record, then its item's command).
    at = popup(gx - 18, gy + 20)
    ide.settled("fbd-cmd-net-menu.png")
    xdo("key", "n")
    ide.wait_log(r"^open\t\d+\t(?!popup$)", at)
    at = ide.mark()
    xdo("key", "t")
    ide.wait_command(at)
    saved("New network > Top")
    body = saved_sorter(prjfile)
    first = body[body.find("<network "):]
    first = first[:first.find(">") + 1] if first[:first.find(">") + 1].endswith("/>") else first[:first.find("</network>")]
    check(networks() == 3 and "<operator" not in first and "<variable" not in first,
          "view commands: New network > Top adds an empty first network (%d)" % networks())
    ide.proc.kill()
    ide.proc.wait()


def fbd_graphic_options():
    """File > Options > "Graphic Editor" with Sorter open: font size 14 and OK enlarge the open diagram and write
    FontDim=140; the stored face "Arial", which this screen lacks, is kept. Screenshots options-graphic-editor*.png."""
    ide, prjfile = open_sorter("fbd-options", extra_network=False)
    opened = ide.settled("fbd-options-open.png")
    gx, gy = fbd_grid(opened, "FBD options")
    # File > Options > Graphic Editor: the font size.
    view_area = "600x300+%d+%d" % (gx, gy)
    shown = crop(opened, view_area)
    # File > Options: the command runs the sheet (a modal dialog); the sheet's window waited for.
    ide.command("alt+f", "p", seconds=30)
    sheet = wait_for(lambda: (visible_windows("^Program options$") or [None])[0], 30)
    check(sheet is not None, "view commands: File > Options shows the sheet")
    if sheet:
        focus_dialog(ide, sheet, "Program options")
        pos, size = geometry(sheet)
        whole = "%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1])
        general = ide.settled("options-general.png")
        # The fourth tab, "Graphic Editor" (after "General", "Text Editors" and "Language").
        xdo("mousemove", str(pos[0] + 366), str(pos[1] + 24), "click", "1")
        page = screen_changed(general, os.path.join(WORK, "options-graphic-editor.png"), whole, 500)
        # Font size: the combo's list opened by a click (a popup of the toolkit's own, seen on the screen), four
        # entries down from "8" to "14" and Return (taken in their order), the list closed again; then OK.
        xdo("mousemove", str(pos[0] + 127), str(pos[1] + 110), "click", "1")
        listed = screen_changed(page, os.path.join(WORK, "options-graphic-editor-list.png"), None, 200)
        xdo("key", "Down", "Down", "Down", "Down", "Return")
        screen_changed(listed, os.path.join(WORK, "options-graphic-editor-14.png"), None, 200)
        # OK, from the sheet's bottom right corner (the sheet's width follows its widest page).
        xdo("mousemove", str(pos[0] + size[0] - 52), str(pos[1] + size[1] - 23), "click", "1")
        check(wait_for(lambda: not visible_windows("^Program options$"), 10) is not None, "view commands: OK closes the sheet")
        after = crop(screen_changed(opened, os.path.join(WORK, "fbd-cmd-after-options.png"), view_area, 500),
                     view_area)
        changed = subprocess.run(["compare", "-metric", "AE", shown, after, "null:"], capture_output=True,
                                 text=True).stderr.strip().split(" ")[0]
        check(changed.isdigit() and int(changed) > 500, "view commands: the open diagram takes the new font (%s pixels)" % changed)
        stored = profile(os.path.dirname(os.path.dirname(prjfile)))
        dim = stored.get("GraphicSettings", "FontDim", fallback="")
        check(dim == "140", "view commands: OK stores FontDim=140 (%r)" % dim)
        face = stored.get("GraphicSettings", "FontName", fallback="")
        check(face == "Arial", "view commands: the stored face the screen lacks is kept (%r)" % face)
    ide.proc.kill()
    ide.proc.wait()


def graphic_trigger_read_error():
    """The graphic trigger of graphic_trigger_live takes its 100 samples of "cycles" once; then the simulated
    target refuses every read of the sample buffer (a fail-block fault on the address the read-out used, found in
    the target's access log) and Start again ends in the "Acquisition data error" message, the plot emptied.
    Screenshots graphic-trigger-error*.png."""
    ide, daemon, folder = connected_example("graphicerror")
    control = os.path.join(folder, "control.sock")
    try:
        window, area, empty = graphic_trigger(ide, "graphic-trigger-error")
        check(window is not None, "graphic trigger error: Shift+F9 opens the graphic trigger's window")
        if not window:
            return
        sim_control(control, "clearlog")
        wpos = geometry(window)[0]
        xdo("mousemove", str(wpos[0] + 24), str(wpos[1] + 37), "click", "1")  # Start
        # The first acquisition is read back in one block once the buffer is full (the window's polls read a few
        # bytes at a time meanwhile).
        read_out = buffer_read_out(control)
        ide.settled("graphic-trigger-error-first.png")
        check(read_out is not None, "graphic trigger error: the first acquisition read the target's memory (%s)"
              % (read_out,))
        if not read_out:
            return
        address = read_out[0]
        check(sim_control(control, "fault fail-block %s 0" % address).startswith("ok"),
              "graphic trigger error: the target refuses the buffer's reads from now on")
        shown = ide_windows(ide)
        xdo("mousemove", str(wpos[0] + 24), str(wpos[1] + 37), "click", "1")  # Start again
        boxes = wait_for(lambda: sorted(ide_windows(ide) - shown), 20) or []
        ide.settled("graphic-trigger-error.png")
        names = [xdo("getwindowname", w).strip() for w in boxes]
        check(len(boxes) > 0, "graphic trigger error: the refused read ends in a message (%s)" % names)
        for w in boxes:
            xdo("windowfocus", w)
            xdo("key", "Return")
            wait_for(lambda: w not in ide_windows(ide), 10)
        # The IDE still answers: the main window's File menu opens.
        xdo("windowfocus", ide.window)
        at = ide.mark()
        xdo("key", "alt+f")
        check(ide.wait_log(r"^open\t\d+\tFile$", at, 15) is not None,
              "graphic trigger error: the IDE still answers (its File menu opens)")
        ide.settled("graphic-trigger-error-menu.png")
        at = ide.mark()
        xdo("key", "Escape")
        ide.wait_log(r"^highlight\t-3$", at, 5)
        check(ide.close() == 0, "graphic trigger error: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


class Ld2Diagram:
    """Where the LD2 view draws Starter's rung in a screenshot: points given as offsets from the rung's left end
    (the branch's left edge, level with the rung's wire), at the default size; the area of the picture compared
    between the steps (from above the rung to the canvas's bottom)."""

    def __init__(self, png):
        canvas = ladder_canvas(png)
        self.found = canvas is not None and bool(canvas["networks"])
        check(self.found, "LD2 view: the screenshot %s shows the rung (%s)" % (os.path.basename(png), canvas))
        self.x, self.y = (canvas["rail"], canvas["networks"][0]) if self.found else (290, 319)
        bottom = canvas["bottom"] if self.found else self.y + 250
        self.area = "630x%d+%d+%d" % (min(330, bottom - (self.y - 49)), self.x - 20, self.y - 49)

    def at(self, dx, dy=1):
        return str(self.x + dx), str(self.y + dy)


# The right dot of the rung's parallel branch (startButton over motorOn) at the default size, reopened.
LD2_BRANCH_DOT = (253, 1)
# stopButton's and startButton's contacts, the contact Shift+C puts after stopButton, and the empty grid below.
LD2_STOP, LD2_START, LD2_NEW, LD2_EMPTY = (189, 1), (63, 1), (314, 1), (441, 85)


def open_ld2_starter(ide):
    """Once the example's title shows: Programs expanded in the project tree and Starter opened by a double click,
    its editor in the record and its network's header drawn."""
    wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 30)
    open_graphic(ide, 5, "Starter", "ld2-starter.png")


def ld2_view():
    """A copy of the example using structured ladder (useLD2), its program Starter turned into an LD2 body (a
    parallel branch of startButton and motorOn in series with the negated stopButton, driving motorOn): a double
    click in the project tree opens it in the LD2 view, which draws the rung (contacts, coil, rails and dots).
    Screenshot ld2-open.png."""
    config = fresh("ld2-view")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    with open(prjfile, encoding="utf-8") as f:
        text = f.read()
    text = text.replace('useLD2="false"', 'useLD2="true"', 1)
    start = text.find('<program name="Starter" language="LD">')
    body_at = text.find("<body><![CDATA[", start)
    body_end = text.find("]]></body>", body_at)
    body = ('<LD2>\n<network order="N:1" width="0" height="0" error="false" label="">\n<assignment><input>'
            '<series id="1"><parallel id="2"><contact id="3" name="startButton"/><contact id="4" name="motorOn"/>'
            '</parallel><contact id="5" name="stopButton" kind="1"/></series></input><outputs>'
            '<coil id="6" name="motorOn"/></outputs></assignment>\n</network>\n</LD2>\n')
    text = (text[:start] + '<program name="Starter" language="LD2">' +
            text[start + len('<program name="Starter" language="LD">'):body_at] + "<body><![CDATA[" + body +
            text[body_end:])
    with open(prjfile, "w", encoding="utf-8") as f:
        f.write(text)
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "LD2 view: the IDE starts with the LD2 copy of the example")
    if ide.window is None:
        return
    open_ld2_starter(ide)
    # The network area right of the tree: the drawn rung brings several colours (wires, symbols, texts).
    def drawn():
        shot = ide.screenshot("ld2-open.png")
        canvas = ladder_canvas(shot)
        if not canvas or not canvas["networks"]:
            return None
        area = "600x%d+%d+%d" % (canvas["bottom"] - canvas["top"], canvas["grid"] - 10, canvas["top"])
        out = subprocess.run(["convert", crop(shot, area), "-format", "%k", "info:"],
                             capture_output=True, text=True).stdout.strip()
        return out if out.isdigit() and int(out) > 4 else None
    colours = wait_for(drawn, 12)
    check(colours is not None, "LD2 view: Starter opens with its rung drawn (%s colours)" % colours)
    standin = subprocess.run(["xdotool", "search", "--name", "editor is not part of this version"],
                             capture_output=True, text=True).stdout.strip()
    check(not standin, "LD2 view: no stand-in pane instead of the diagram")
    ld2_view_edit(ide, prjfile, config)


def ld2_view_edit(ide, prjfile, config):
    """The LD2 view driven as a user drives it, on the opened Starter: a click selects the negated stopButton,
    Shift+C puts a contact after it, the contact popup of startButton negates it (its mnemonic), Home + Ctrl+C copies
    the network (offered on the desktop clipboard as "ClpLD2Obj", read by xclip) and Ctrl+V pastes it after the
    current one; Ctrl+Z takes the paste back and Ctrl+Y brings it again (each changes the picture); Ctrl+S saves and
    the saved body holds both networks and the edits; reopened, the body is drawn again. Screenshots
    ld2-popup.png, ld2-edited.png, ld2-reopen.png."""
    started = time.time()
    diagram = Ld2Diagram(os.path.join(WORK, "ld2-open.png"))
    area = diagram.area

    def picture(name):
        return crop(ide.settled(name), area)

    def changed_from(before, name, seconds=20):
        def differs():
            now = picture(name)
            out = subprocess.run(["compare", "-metric", "AE", before, now, "null:"], capture_output=True, text=True)
            value = (out.stderr or "0").split()[0]
            try:
                return now if float(value) > 20 else None
            except ValueError:
                return None
        return wait_for(differs, seconds)

    # stopButton's contact (the diagram at the default size); a click selects it and focuses the grid.
    changed_by(area, lambda: xdo("mousemove", *diagram.at(*LD2_STOP), "click", "1"))
    before = picture("ld2-before.png")
    xdo("key", "shift+c")
    after_contact = changed_from(before, "ld2-contact.png")
    check(after_contact is not None, "LD2 view: Shift+C on a selected contact puts a new contact in the picture")
    # The contact popup on startButton: "&Negate contact" by its mnemonic.
    at = ide.mark()
    xdo("mousemove", *diagram.at(*LD2_START), "click", "3")
    check(ide.wait_log(r"^open\t\d+\tpopup$", at) is not None, "LD2 view: a right click on a contact shows its popup")
    ide.settled("ld2-popup.png")
    xdo("key", "n")
    negated = changed_from(after_contact or before, "ld2-negated.png")
    check(negated is not None, "LD2 view: the contact popup's Negate contact changes the picture")
    # The network copied by its header (Home), on the desktop clipboard, pasted after it.
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
    # Home selects the header; Ctrl+C follows it in the view's queue; the clipboard is waited for.
    xdo("key", "Home", "ctrl+c")
    targets = wait_for(lambda: "ClpLD2Obj" in subprocess.run(
        ["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], capture_output=True, text=True).stdout, 20)
    check(bool(targets), "LD2 view: Ctrl+C offers the network on the desktop clipboard as ClpLD2Obj (xclip)")
    base = picture("ld2-copied.png")
    xdo("key", "ctrl+v")
    pasted = changed_from(base, "ld2-pasted.png")
    check(pasted is not None, "LD2 view: Ctrl+V pastes the copied network")
    xdo("key", "ctrl+z")
    undone = changed_from(pasted or base, "ld2-undone.png")
    check(undone is not None, "LD2 view: Ctrl+Z takes the paste back")
    xdo("key", "ctrl+y")
    redone = changed_from(undone or base, "ld2-edited.png")
    check(redone is not None, "LD2 view: Ctrl+Y brings it again")
    # The new contact of network 1 dragged onto startButton: moved into that branch (the count stays).
    xdo("mousemove", *diagram.at(*LD2_NEW), "mousedown", "1")
    for x in (300, 270, 210, 150, 110, 90):
        xdo("mousemove", *diagram.at(x))
        time.sleep(0.1)
    time.sleep(0.3)
    xdo("mouseup", "1")
    changed_from(redone or base, "ld2-dragged.png")
    xdo("key", "ctrl+s")

    def moved(body):
        # Network 1: the "?" contact now in series with startButton inside the parallel branch.
        first = body[:body.find("</network>")]
        return 'name="?"' in first[first.find("<parallel"):first.find("</parallel>")]

    def saved_body():
        with open(prjfile, encoding="utf-8") as f:
            text = f.read()
        start = text.find('<program name="Starter" language="LD2">')
        body = text[text.find("<body><![CDATA[", start):text.find("]]></body>", start)]
        return body if body.count("<network") == 2 else None
    body = wait_for(saved_body, 20)
    check(body is not None, "LD2 view: Ctrl+S saves both networks")
    if body:
        check(moved(body), "LD2 view: a contact dragged onto startButton moved into its branch (saved body)")
        check(body.count('kind="1"') == 4 and body.count("<contact") == 8,
              "LD2 view: the saved networks hold the negated startButton and the new contact (%d contacts)"
              % body.count("<contact"))
    # A click on the empty grid ends the header's selection: the picture as it opens again.
    changed_by(area, lambda: xdo("mousemove", *diagram.at(*LD2_EMPTY), "click", "1"))
    edited = picture("ld2-edited.png")
    # Closed as the user closes it (a killed run would leave the backup question for the next start).
    ide.close()
    again = Ide(config, prjfile, "/NOWELCOMESCREEN")
    if again.window is None:
        check(False, "LD2 view: the IDE starts again")
        return
    open_ld2_starter(again)

    # The reopened body looks as it did when saved: both networks, the negated contacts, the new one.
    def drawn():
        shot = crop(again.settled("ld2-reopen.png"), area)
        out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", edited, shot, "null:"],
                             capture_output=True, text=True)
        try:
            return float((out.stderr or "x").split()[0]) < 3000
        except ValueError:
            return False
    check(wait_for(drawn, 30), "LD2 view: the saved body opens again as it was saved (compared with ld2-edited.png)")
    ld2_view_comment(again, prjfile, picture, changed_from)
    again.proc.kill()
    again.proc.wait()
    print("ld2_view_edit: %.1f s" % (time.time() - started))


def ld2_view_comment(ide, prjfile, picture, changed_from):
    """On the reopened Starter: the pointer over the branch's right dot highlights that junction; a click on the empty
    grid, then Shift+M opens "Edit comment" for the network (empty), the typed text taken with OK is drawn above
    the rung and Ctrl+S saves it in the body. Screenshots ld2-hover.png, ld2-comment-dialog.png, ld2-comment.png."""
    diagram = Ld2Diagram(os.path.join(WORK, "ld2-reopen.png"))
    xdo("mousemove", *diagram.at(*LD2_EMPTY), "click", "1")
    plain = picture("ld2-plain.png")
    xdo("mousemove", *diagram.at(*LD2_BRANCH_DOT))
    hovered = changed_from(plain, "ld2-hover.png")
    check(hovered is not None, "LD2 view: the pointer over the branch's dot highlights the junction")
    # A click on the empty grid ends the highlight: the picture is the plain one again.
    # The click and Shift+M take their turn in the view's queue.
    xdo("mousemove", *diagram.at(*LD2_EMPTY), "click", "1")
    xdo("key", "shift+m")
    dialog = dialog_shown("Edit comment", "ld2-comment-dialog.png", 20)
    check(dialog is not None, "LD2 view: Shift+M with nothing selected opens Edit comment for the network")
    if not dialog:
        return
    focus_dialog(ide, dialog, "Edit comment")
    xdo("type", "--delay", "30", "fills the belt")
    pos, size = geometry(dialog)
    # OK is the right one of the dialog's buttons.
    xdo("mousemove", str(pos[0] + size[0] - 50), str(pos[1] + size[1] - 24), "click", "1")
    check(wait_for(lambda: not visible_windows("^Edit comment$"), 10), "LD2 view: OK closes Edit comment")
    commented = changed_from(plain, "ld2-comment.png")
    check(commented is not None, "LD2 view: the network's new comment is drawn")
    xdo("key", "ctrl+s")

    def saved():
        with open(prjfile, encoding="utf-8") as f:
            text = f.read()
        start = text.find('<program name="Starter" language="LD2">')
        return "fills the belt" in text[start:text.find("</program>", start)]
    check(wait_for(saved, 20), "LD2 view: Ctrl+S saves the network's comment with the body")


def tall_stepper_body(steps):
    """Stepper's chart made tall: Init, Fill and S2 ... S<n-2>, then Last, one under the other (11 rows apart, far
    above the 32 767 pixels a window may have), each behind a transition; the action Count runs in Fill and in
    Last, the jump after Last goes back to Init."""
    out = ['<SFC>', '<network order="N:1" width="60" height="%d" error="false" label="">' % (11 * steps + 12)]
    wires = []
    names = ["Init", "Fill"] + ["S%d" % i for i in range(2, steps - 1)] + ["Last"]
    for k, name in enumerate(names):
        y = 11 * k
        action = {"Init": ' actionN="Reset" initial="true"', "Fill": ' actionN="Count"', "Last": ' actionN="Count"'}
        step_in = '<input name="I0" wire="%d"/>' % (2 * k) if k else ""
        out.append('<step name="%s" x="10"%s%s>%s<output name="O1" wire="%d"/></step>'
                   % (name, ' y="%d"' % y if y else "", action.get(name, ""), step_in, 2 * k + 1))
        out.append('<transition name="%d" x="10" y="%d"><input name="I0" wire="%d" column="10">'
                   '<condition text="fillCount &gt;= 10" expression="true"/></input>'
                   '<output name="O1" wire="%d" column="10"/></transition>' % (k + 1, y + 7, 2 * k + 1, 2 * k + 2))
        wires.append('<connection number="%d" points="10,%d 10,%d" from="ACT:%s" fromKind="2" fromPin="O1" '
                     'to="TR:%d" toKind="1" toPin="I0"/>' % (2 * k + 1, y + 5, y + 7, name, k + 1))
        target = ("ACT:%s" % names[k + 1], "I0") if k + 1 < len(names) else ("J:1", "I0")
        wires.append('<connection number="%d" points="10,%d 10,%d" from="TR:%d" fromKind="2" fromPin="O1" '
                     'to="%s" toKind="1" toPin="%s"/>' % (2 * k + 2, y + 10, y + 11, k + 1, target[0], target[1]))
    out.append('<jump name="1" x="10" y="%d" target="Init"><input name="I0" wire="%d"/></jump>'
               % (11 * len(names), 2 * len(names)))
    out += wires
    out += ['</network>', '<code kind="initialStep" name="Reset" language="ST"><![CDATA[fillCount := 0;]]]]><![CDATA[></code>',
            '<code kind="step" name="Count" language="ST"><![CDATA[fillCount := fillCount + 1;]]]]><![CDATA[></code>',
            '</SFC>', '']
    return "\n".join(out)


def sfc_tall_chart():
    """A chart taller than a window may be (400 steps, about 53 000 pixels) and the step question of an action's
    editor: on a copy of the example whose Stepper is that tall, with the action Count in Fill and in the last
    step Last, Stepper opens from the project tree and shows its chart; a double click on Fill's N mark opens
    Count in its editor; Window > "Show Step in Chart" asks in "Associations code" which of the two steps, and
    the second (Last, at the chart's end) comes back selected in the chart, scrolled there and drawn.
    Screenshots sfc-tall-open.png, sfc-assoc.png, sfc-tall-end.png."""
    started = time.time()
    config = fresh("sfc-tall")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    with open(prjfile, encoding="utf-8") as f:
        text = f.read()
    head = text.find('<program name="Stepper" language="SFC">')
    begin = text.find("<![CDATA[<SFC>", head) + len("<![CDATA[")
    end = text.find("</SFC>", begin)
    end = text.find("]]></body>", end)
    text = text[:begin] + tall_stepper_body(400) + text[end:]
    with open(prjfile, "w", encoding="utf-8") as f:
        f.write(text)
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "SFC tall chart: the IDE starts with the example")
    # The chart's grid below the local variables pane, which stands above the editors while a POU's editor is
    # open: right of its 33-pixel network header, level with its top (found in the screenshot).
    try:
        opened = open_graphic(ide, 6, "Stepper", "sfc-tall-open.png")
        canvas = ladder_canvas(opened)
        (gx, gy), cell = (canvas["left"] + 33, canvas["top"]) if canvas else (281, 321), 12
        chart = "560x220+%d+%d" % (gx - 20, gy)
        check(colours(crop(opened, chart)) > 4, "SFC tall chart: Stepper opens with its chart drawn")
        # Count in its editor: a double click on Fill's N mark (11 rows under Init's).
        count = ide.editors()[0]
        xdo("mousemove", str(gx + 13 * cell + 5), str(gy + 13 * cell + 4), "click", "--repeat", "2", "--delay", "80",
            "1")
        wait_for(lambda: ide.editors()[0] > count, 20)
        ide.command("alt+w", "p")
        dialog = dialog_shown("Associations code", "sfc-assoc.png")
        check(dialog is not None, "SFC tall chart: Window > Show Step in Chart asks which step (Associations code)")
        if dialog:
            focus_dialog(ide, dialog, "Associations code")
            # The list: Fill, Last; the second line chosen (the keys taken in their order).
            xdo("key", "Down")
            xdo("key", "Down")
            ide.settled("sfc-assoc-chosen.png")
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^Associations code$"), 5)
        # The chart active again, scrolled to the chosen step and drawn.
        ide.wait_editor("Stepper")
        shot = ide.settled("sfc-tall-end.png", lambda png: colours(crop(png, chart)) > 4 and
                           differing_pixels(crop(opened, chart), crop(png, chart)) > 200, 30)
        check(colours(crop(shot, chart)) > 4, "SFC tall chart: the chart's end is drawn (%d colours)"
              % colours(crop(shot, chart)))
        differs = subprocess.run(["compare", "-metric", "AE", crop(os.path.join(WORK, "sfc-tall-open.png"), chart),
                                  crop(shot, chart), "null:"], capture_output=True, text=True).stderr.split(" ")[0]
        check(differs.isdigit() and int(differs) > 200, "SFC tall chart: the chart scrolled to the chosen step (%s)"
              % differs)
    finally:
        ide.proc.kill()
        ide.proc.wait()
        print("sfc_tall_chart: %.1f s" % (time.time() - started))


# The operators-and-blocks pane in the default layout (screen points): the "Target variables" tab, the list's
# first row and the row height, the toolbar's list tool.
LIBPANE_VARS_TAB, LIBPANE_ROW, LIBPANE_ROW_STEP, LIBPANE_LIST_TOOL = (340, 779), (42, 636), 23, (16, 609)


def library_pane():
    """The "Operators and blocks" pane on a copy of the example whose target declares two variables in the group
    "Inputs" and a function: the tabs "Target variables" and "Target blocks" beside the operators; on the target
    variables the popup "LIBRARY1" copies the first row's name (xclip gives "inputs"), "View folder" shows the
    folder "Inputs", a double click opens it ("..", inputs, status), "View details" shows the columns (screenshot
    library-pane-details.png), the toolbar's list tool returns to the list; at exit the profile keeps "LibView" 3
    and "LibViewFolder" 1. The operators' list, wider than the pane, shows its scroll bar and the wheel scrolls it
    sideways (library-pane-scrolled.png)."""
    started = time.time()
    config = fresh("libpane")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    text = open(prjfile, encoding="utf-8").read()
    anchor = 'fullXml="false"><![CDATA['
    text = text.replace(anchor, anchor + 'VAR_GLOBAL\n{G:"Inputs"}\n\tinputs AT %IB0.0 : ARRAY[0..63] OF BYTE;\n'
                        '\tstatus AT %IB64.0 : BYTE;\nEND_VAR\nFUNCTION TgtScale : INT\nVAR_INPUT\n\tx : INT;\n'
                        'END_VAR\nEND_FUNCTION\n', 1)
    open(prjfile, "w", encoding="utf-8").write(text)
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "library pane: the example opens")

        def at(point):
            return str(point[0]), str(point[1])

        # The operators' columns overflow the pane: the scroll bar stands below the rows (its slider's grey at the
        # strip's left), and the wheel turned over the rows scrolls them sideways (the slider leaves the left).
        slider, left = (126, 129, 130), "28x8+8+756"
        bar = lambda png: pixels_of(crop(png, left), slider)
        wait_project_tree(ide, "library-pane-open.png")
        shot = ide.settled("library-pane-tabs.png", lambda png: bar(png) > 100)
        before = bar(shot)
        check(before > 100, "library pane: the overflowing operators show their scroll bar (%d pixels)" % before)
        xdo("mousemove", *at(LIBPANE_ROW), "click", "5")
        after = bar(ide.settled("library-pane-scrolled.png", lambda png: bar(png) < before // 2))
        check(after < before // 2, "library pane: the wheel scrolls the operators sideways (%d pixels)" % after)
        xdo("click", "4")
        shown = ide.settled("library-pane-back.png", lambda png: bar(png) >= before // 2)

        def popup(point, key):
            # A right click that comes while the last popup is still going away on a loaded machine opens none:
            # it is clicked again when no popup opened.
            for _ in range(3):
                mark = ide.mark()
                xdo("mousemove", *at(point), "click", "3")
                if ide.wait_log(r"^open\t\d+\tpopup", mark, 8):
                    break
            mark = ide.mark()
            xdo("key", key)
            ide.wait_command(mark)

        def clicked(point, name, *click):
            xdo("mousemove", *at(point), "click", *click)
            return screen_changed(shown, os.path.join(WORK, name), None, 20)

        def copied_name(point):
            subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
            popup(point, "c")
            wait_for(lambda: clipboard().strip() != "", 4)
            return clipboard().strip()

        # The target variables' tab.
        shown = clicked(LIBPANE_VARS_TAB, "library-pane-vars.png", "1")
        shown = clicked(LIBPANE_ROW, "library-pane-vars-row.png", "1")
        name = copied_name(LIBPANE_ROW)
        check(name == "inputs", "library pane: Copy (name) on the target variables' first row gives inputs (%r)" % name)
        # Folder mode: the group's folder first; a double click opens it.
        shown = ide.settled("library-pane-rows.png")
        popup(LIBPANE_ROW, "f")
        shown = screen_changed(shown, os.path.join(WORK, "library-pane-folders.png"), None, 20)
        shown = clicked(LIBPANE_ROW, "library-pane-opened.png", "--repeat", "2", "--delay", "80", "1")
        second = (LIBPANE_ROW[0], LIBPANE_ROW[1] + LIBPANE_ROW_STEP)
        shown = clicked(second, "library-pane-second.png", "1")
        name = copied_name(second)
        check(name == "inputs", "library pane: inside the folder Inputs the row after .. is inputs (%r)" % name)
        shown = ide.settled("library-pane-list-before.png")
        popup(second, "d")
        shown = details = screen_changed(shown, os.path.join(WORK, "library-pane-details.png"), None, 20)
        clicked(LIBPANE_LIST_TOOL, "library-pane-list.png", "1")
        check(ide.close() == 0, "library pane: the IDE closes")
        p = profile(config)
        check(p.get("Settings", "LibView", fallback="") == "3" and p.get("Settings", "LibViewFolder", fallback="") == "1",
              "library pane: the profile keeps the list view and folder mode (%s, %s)"
              % (p.get("Settings", "LibView", fallback=None), p.get("Settings", "LibViewFolder", fallback=None)))
    finally:
        ide.proc.kill()
        ide.proc.wait()
        print("library_pane: %.1f s" % (time.time() - started))


def folder_tree_task_drop():
    """The user-folder tree: the SFC program Stepper, which no task runs, dragged onto the task "Fast" under
    "Tasks" is run by it (the task's item shows it, the saved project lists it under the task) and stays where it
    was in the folders; then Ctrl-clicks select two groups: F2 and Delete do nothing to them, Ctrl+Shift+S still
    saves."""
    import xml.etree.ElementTree as ET
    started = time.time()
    config = fresh("foldertask")
    path = folder_project(config)
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "task drop: the example with folders opens")
        # Rows: root, Definitions, Drives, BeltControl, Clamp, Lift, Ramp, Sorter, Starter, Stepper (9), Belt,
        # Counters, Ungrouped_vars, Tasks (13); Right opens Tasks: Fast (14), Slow (15).
        wait_tree(ide, lambda png: len(tree_rows(png)) >= 14, "folder-tree-task.png", 30)
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(13), "click", "1")
        wait_tree(ide, lambda png: tree_selected(png) == 13, "folder-tree-task.png")
        tree_toggled(ide, 13, lambda: xdo("key", "Right"), "folder-tree-tasks.png")
        opened = ide.settled("folder-tree-tasks.png")
        xdo("mousemove", "--window", ide.window, str(TREE_X - 30), tree_row(9))
        xdo("mousedown", "1")
        for step in range(1, 9):
            y = int(tree_row(9)) + step * (int(tree_row(14)) - int(tree_row(9))) // 8
            xdo("mousemove", "--window", ide.window, str(TREE_X - 30), str(y))
            time.sleep(0.08)
        xdo("mouseup", "1")
        # The task's item shows the program it runs now.
        screen_changed(opened, os.path.join(WORK, "folder-tree-task-drop.png"), TREE_AREA, 20)

        def fast_programs():
            try:
                task = ET.parse(path).getroot().find("sources/main/tasks/task[@name='Fast']")
            except ET.ParseError:
                return []
            return [] if task is None else [p.get("name") for p in task.findall("program")]

        # Two groups selected with Ctrl: F2 and Delete act on neither (the file keeps both).
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(10), "click", "1")
        one = wait_tree(ide, lambda png: tree_selected(png) == 10, "folder-tree-one-selected.png")
        xdo("keydown", "ctrl")
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(11), "click", "1")
        xdo("keyup", "ctrl")
        row = "200x%d+20+%d" % (TREE_ROW, TREE_ROOT_Y + 11 * TREE_ROW - TREE_ROW // 2)
        screen_changed(one or os.path.join(WORK, "folder-tree-one-selected.png"),
                       os.path.join(WORK, "folder-tree-two-selected.png"), row, 20)
        for key in ("F2", "Delete"):
            xdo("key", key)
        # The save's command comes after both keys were taken (the keys in their order).
        ide.command("shift+ctrl+s")
        ide.settled("folder-tree-two-keys.png")
        saved = wait_for(lambda: "Stepper" in fast_programs(), 8)
        check(saved is not None, "task drop: the saved project runs Stepper in Fast (%s)" % fast_programs())
        root = ET.parse(path).getroot().find("sources/workspace/root")
        names = [child.get("name") for child in root] if root is not None else []
        check("Stepper" not in saved_folders(path).get("Drives", []) and "Stepper" in names,
              "task drop: Stepper keeps its place under the root (%s)" % names)
        groups = [g.get("name") for g in ET.parse(path).getroot().iter("group")]
        check("Belt" in groups and "Counters" in groups, "task drop: both selected groups are still there (%s)" % groups)
    finally:
        ide.proc.kill()
        ide.proc.wait()
        print("folder_tree_task_drop: %.1f s" % (time.time() - started))


def end_left_ides():
    """Ends the IDEs a check left running (a later check would find their windows first)."""
    for proc in Ide.started:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    # Their windows go with their connections to the X server (a moment after the processes).
    wait_for(lambda: not any(xdo("search", "--onlyvisible", "--pid", proc.pid) for proc in Ide.started), 10)
    Ide.started.clear()


def sfc_live():
    """The SFC chart's live display on the simulated target: a copy of the example with Stepper in the task Slow,
    built, connected and downloaded; Stepper opened from the project tree and Debug > Live debug mode on: the
    active step (Fill for ten cycles of 100 ms, Init for one) takes the running style's colour, which the chart
    showed nowhere before; off again, the colour goes. Screenshots sfc-live-off.png, sfc-live.png."""
    started = time.time()

    def with_stepper(text):
        return text.replace('<program name="Starter"></program>',
                            '<program name="Starter"></program>\n\t\t\t\t\t<program name="Stepper"></program>', 1)
    ide, daemon, folder = connected_example("sfc-live", with_stepper)
    try:
        chart = "560x300+261+251"
        expand_programs(ide)
        open_from_tree(ide, 6, "Stepper")
        ide.settled("sfc-live-off.png", lambda png: colours(crop(png, chart)) > 4)
        # The running style's colour (pure red or pure blue, by the colour settings' byte order) in the chart.
        live_pixels = lambda shot: sum(pixels_of(crop(shot, chart), rgb) for rgb in ((255, 0, 0), (0, 0, 255)))
        off = live_pixels(os.path.join(WORK, "sfc-live-off.png"))
        check(colours(crop(os.path.join(WORK, "sfc-live-off.png"), chart)) > 4, "SFC live: Stepper opens in the SFC view")
        live_debug(ide, True, "sfc-live-mode.png")
        shots = []
        wait_for(lambda: shots.append(live_pixels(ide.screenshot("sfc-live.png" if not shots else
                                                                 "sfc-live-%d.png" % min(len(shots), 5))))
                 or max(shots) > off + 40, 15)
        check(max(shots) > off + 40, "SFC live: the active step shows in the running colour (%d before, %s live)"
              % (off, shots[-6:]))
        live_debug(ide, False, "sfc-live-mode-off.png")
        wait_for(lambda: live_pixels(ide.screenshot("sfc-live-ended.png")) <= off + 10, 10)
        after = live_pixels(ide.screenshot("sfc-live-ended.png"))
        check(after <= off + 10, "SFC live: live mode off takes the colour away (%d)" % after)
        if xdo("getactivewindow") != ide.window:
            xdo("key", "Return")
        check(ide.close() == 0, "SFC live: the IDE closes")
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)
        print("sfc_live: %.1f s" % (time.time() - started))


def fbd_view_scheme():
    """The FBD view's own menu and toolbars on Sorter: while the editor is active the menu bar carries "Scheme" and
    the frame shows the FBD editor and network toolbars (fbd-view-open.png, fbd-scheme-menu.png). In network 2 the
    constant command (Shift+K) and a click place a constant, the variable command (Shift+V), a click and "Output"
    in "Var type" a variable box; in connection mode (Space) a click on the constant's pin and one on the
    variable's pin wire them; the variable is named "total" in its dialog. Ctrl+S saves; the saved body holds the
    constant wired to the variable, and the compiler reads it back (F7: the listing loads 0 and stores it into
    total). Two undos and a redo give back the body with the blocks but without the wire. Screenshots
    fbd-view-open.png, fbd-scheme-menu.png, fbd-scheme-wired.png."""
    ide, prjfile = open_sorter("fbd-scheme", extra_network=False)
    opened = ide.settled("fbd-view-open.png", lambda png: ladder_canvas(png) is not None)
    gx, gy = fbd_grid(opened, "FBD view")
    top2 = gy + 81
    net2 = "520x100+%d+%d" % (gx - 40, top2)
    at = ide.mark()
    xdo("key", "alt+s")
    ide.wait_log(r"^open\t", at, 10)
    menu = ide.settled("fbd-scheme-menu.png")
    area = "220x200+%d+%d" % (0, 40)
    changed = subprocess.run(["compare", "-metric", "AE", crop(opened, "1280x260+0+30"), crop(menu, "1280x260+0+30"),
                              "null:"], capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(changed.isdigit() and int(changed) > 500, "FBD view: Alt+S opens the Scheme menu (%s pixels)" % changed)
    xdo("key", "Escape")
    xdo("key", "Escape")
    # The menu gone from the screen before the clicks.
    shown = screen_changed(menu, os.path.join(WORK, "fbd-scheme-menu-closed.png"), "1280x260+0+30", 500)
    # A constant at (30,4) of network 2: the network made current by a click, Shift+K, a click on the point (the
    # program takes them in their order; the constant seen drawn). The two clicks on one place stand half a
    # second apart as a hand's do: closer, the toolkit makes them a double click.
    xdo("mousemove", str(gx + 300), str(top2 + 40), "click", "1")
    xdo("key", "shift+k")
    time.sleep(0.5)
    xdo("mousemove", str(gx + 300), str(top2 + 40), "click", "1")
    shown = screen_changed(shown, os.path.join(WORK, "fbd-scheme-constant.png"), net2, 20)
    # A variable at (40,4): Shift+V, a click, "Output" in Var type.
    xdo("key", "shift+v")
    xdo("mousemove", str(gx + 400), str(top2 + 40), "click", "1")
    kind = wait_for(lambda: (visible_windows("^Var type$") or [None])[0], 6)
    check(kind is not None, "FBD view: the variable command asks Var type")
    if kind:
        focus_dialog(ide, kind, "Var type")
        pos, size = geometry(kind)
        asked = ide.settled("fbd-scheme-vartype.png")
        # "Output", right of "Input".
        xdo("mousemove", str(pos[0] + 98), str(pos[1] + 24), "click", "1")
        screen_changed(asked, os.path.join(WORK, "fbd-scheme-vartype-output.png"),
                       "%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1]), 5)
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Var type$"), 5)
        shown = screen_changed(shown, os.path.join(WORK, "fbd-scheme-variable.png"), net2, 20)
    # The new variable "?" named "total" in its dialog (a double click on its box right of the point).
    xdo("mousemove", str(gx + 425), str(top2 + 40), "click", "--repeat", "2", "--delay", "80", "1")
    dialog = dialog_shown("Variable property", "fbd-scheme-varname.png")
    check(dialog is not None, "FBD view: a double click on the new variable opens Variable property")
    if dialog:
        focus_dialog(ide, dialog, "Variable property")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "total")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Variable property$"), 5)
        shown = screen_changed(shown, os.path.join(WORK, "fbd-scheme-named.png"), net2, 20)
    since = mtime(prjfile)
    xdo("key", "ctrl+s")
    saved_project(prjfile, since)
    body = saved_sorter(prjfile)
    net2_body = body[body.find("<network ", body.find("<network ") + 1):]
    check("<constant " in net2_body and net2_body.count("<variable ") == 3,
          "FBD view: the constant and the variable are placed in network 2")
    # Connection mode: the constant's output pin (30,4) to the variable's input pin (40,4).
    shown = ide.settled("fbd-scheme-unwired.png")
    xdo("key", "space")
    time.sleep(0.3)
    xdo("mousemove", str(gx + 300), str(top2 + 40), "click", "1")
    time.sleep(0.3)
    xdo("mousemove", str(gx + 400), str(top2 + 40), "click", "1")
    time.sleep(0.3)
    xdo("key", "space")
    screen_changed(shown, os.path.join(WORK, "fbd-scheme-wired.png"), net2, 10)
    since = mtime(prjfile)
    xdo("key", "ctrl+s")
    saved_project(prjfile, since)
    body = saved_sorter(prjfile)
    net2_body = body[body.find("<network ", body.find("<network ") + 1):]
    constant = re.search(r'<constant id="([^"]+)"', net2_body)
    wired = constant is not None and re.search(r'<connection [^>]*from="%s"[^>]*to="V:' % constant.group(1),
                                               net2_body)
    check(wired is not None, "FBD view: connection mode wires the constant to the variable")
    # The compiler reads the saved body back: F7 builds the project without errors.
    listing = os.path.join(os.path.dirname(prjfile), "conveyor.lst")
    ide.command("F7", seconds=60)
    wait_file(listing, lambda text: "; PROGRAM SORTER" in text, 60)
    ide.settled("fbd-scheme-compiled.png")
    text = ""
    if os.path.exists(listing):
        with open(listing, encoding="utf-8", errors="replace") as f:
            text = f.read()
    sorter = text[text.find("; PROGRAM SORTER"):]
    sorter = sorter[:sorter.find("; PROGRAM ", 10)] if sorter.find("; PROGRAM ", 10) > 0 else sorter[:4000]
    check(re.search(r"LD\s+0\s*\n(?:[^;].*\n)*; \d+: ST\s+total", sorter) is not None,
          "FBD view: the compiled listing loads the constant and stores it into total")
    # Find (Ctrl+F) "count" in the compiled POU, network 2 current: the first hit makes network 1 current (its header
    # highlighted); Find next (F3) goes on through the hits.
    head1 = "40x70+%d+%d" % (gx - 42, gy - 5)
    xdo("mousemove", str(gx + 700), str(top2 + 40), "click", "1")
    unfound = ide.settled("fbd-scheme-unfound.png")
    xdo("key", "ctrl+f")
    find = dialog_shown("Find", "fbd-scheme-find-dialog.png")
    check(find is not None, "FBD view: Ctrl+F opens the find dialog")
    if find:
        focus_dialog(ide, find, "Find")
        xdo("type", "--delay", "30", "count")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Find$"), 5)
        first = screen_changed(unfound, os.path.join(WORK, "fbd-scheme-find.png"), head1, 40)
        moved1 = area_changed(unfound, first, head1)
        check(moved1 > 40, "FBD view: Find makes network 1, the first hit's, current (%d pixels)" % moved1)
        ide.command("F3")
        ide.settled("fbd-scheme-findnext.png")
    # Two undos and a redo: the wire gone again, the blocks kept (the keys taken in their order before the save).
    since = mtime(prjfile)
    focus_window(ide.window)
    for key in ("ctrl+z", "ctrl+z", "ctrl+y", "ctrl+s"):
        xdo("key", key)
    saved_project(prjfile, since)
    body = saved_sorter(prjfile)
    net2_body = body[body.find("<network ", body.find("<network ") + 1):]
    check("<constant " in net2_body and "from=\"%s\"" % (constant.group(1) if constant else "?") not in net2_body,
          "FBD view: two undos and a redo leave the blocks without the wire")
    # The global itemCount (network 1, left of the ADD block) selected: Scheme > Object properties shows its PLC
    # object in the properties pane.
    before = ide.settled("fbd-scheme-before-itemcount.png")
    xdo("mousemove", str(gx + 70), str(gy + 30), "click", "1")
    plain = screen_changed(before, os.path.join(WORK, "fbd-scheme-itemcount.png"),
                           "460x80+%d+%d" % (gx - 40, gy), 20)
    ide.command("alt+s", "r")
    props = ide.settled("fbd-scheme-objprops.png", lambda png: area_changed(plain, png, "220x170+962+195") > 2000)
    shown = area_changed(plain, props, "220x170+962+195")
    check(shown > 2000, "FBD view: Object properties shows the variable's properties (%d pixels)" % shown)
    ide.proc.kill()
    ide.proc.wait()


def fbd_live_values():
    """Live values in the FBD view on the simulated target: the example compiled, connected and downloaded, Sorter
    opened from the tree and Debug > Live debug mode on; the variable boxes of the visible networks show values
    beside them (fbd-live.png against fbd-live-before.png); "total" selected and Enter open "Force value" for the
    watched variable (fbd-live-force.png); switched off the values go (fbd-live-off.png)."""
    config, path, daemon, folder = online_example("fbd-live", "FBD live values")
    if daemon is None:
        return
    try:
        ide = Ide(config, path, "/NOWELCOMESCREEN")
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "FBD live values: the example project opens")
        go_online(ide, os.path.join(folder, "control.sock"))
        # Sorter from the tree, as open_sorter opens it: once its diagram's headers show.
        before = open_graphic(ide, 4, "Sorter", "fbd-live-before.png")
        gx, gy = fbd_grid(before, "FBD live")
        top2 = gy + 81
        # Right of the written boxes "count" (24,3) and "total" (20,2 of network 2) the values stand.
        area = "360x130+%d+%d" % (gx + 200, gy + 10)
        pixels = lambda png: differing_pixels(crop(before, area), crop(png, area))
        live_debug(ide, True, "fbd-live-mode.png")
        live = shot_until(ide, "fbd-live.png", lambda png: pixels(png) > 60) or ide.screenshot("fbd-live.png")
        changed = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(live, area), "null:"],
                                 capture_output=True, text=True).stderr.strip().split(" ")[0]
        check(changed.isdigit() and int(changed) > 60,
              "FBD live values: values show beside the variable boxes (%s pixels)" % changed)
        # "total" in network 2 selected, Enter: the force value dialog of its watch item.
        xdo("mousemove", str(gx + 215), str(top2 + 20), "click", "1")
        xdo("key", "Return")
        # (A screenshot once it shows: the live values behind keep the screen from settling.)
        force = wait_for(lambda: (visible_windows("^Force value$") or [None])[0], 10)
        if force:
            ide.screenshot("fbd-live-force.png")
        check(force is not None, "FBD live values: Enter on a watched variable opens Force value")
        if force:
            xdo("windowfocus", force)
            xdo("key", "Escape")
            wait_for(lambda: not visible_windows("^Force value$"), 10)
        live_debug(ide, False, "fbd-live-mode-off.png")
        limit = int(changed) if changed.isdigit() else 0
        off = shot_until(ide, "fbd-live-off.png", lambda png: pixels(png) < limit) or ide.screenshot("fbd-live-off.png")
        gone = subprocess.run(["compare", "-metric", "AE", crop(before, area), crop(off, area), "null:"],
                              capture_output=True, text=True).stderr.strip().split(" ")[0]
        check(gone.isdigit() and int(gone) < int(changed if changed.isdigit() else 0),
              "FBD live values: switched off the values go (%s pixels left)" % gone)
        ide.proc.kill()
        ide.proc.wait()
    finally:
        daemon.kill()


def folder_project(config, libraries=()):
    """A copy of the example that arranges its objects in user folders (one folder "Drives"), linking the
    libraries given."""
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace('useCustomWorkspace="false"', 'useCustomWorkspace="true"', 1)
    links = "".join('<lib name="%s" link="true"></lib>' % library for library in libraries)
    text = text.replace("<libraries></libraries>", "<libraries>%s</libraries>" % links, 1)
    text = text.replace("<aux></aux>", '<aux></aux><workspace><root nextID="2"><folder name="Drives" id="1">'
                        '</folder></root></workspace>', 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def saved_folders(path):
    """The saved folder arrangement: folder name -> names of the elements in it."""
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot().find("sources/workspace")
    if root is None:
        return {}
    return {folder.get("name"): [child.get("name") for child in folder]
            for folder in root.iter("folder")}


def folder_tree():
    """The user-folder tree on a copy of the example that uses folders: F2 on the folder "Drives", a new name
    and Enter rename it; the program Lift dragged onto it moves there; Ctrl+S saves the arrangement into the
    project file (Shift+Ctrl+S); after a restart the folder holds Lift (expanded by keys, the name copied with Ctrl+C); the
    folder's popup opens Folder Properties; the library tree pane shows the linked library's folder."""
    config = fresh("folders")
    library = os.path.join(ROOT, "QeScreenHub", "tests", "data", "preproc", "Motion.pll")
    path = folder_project(config, [library])
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          "folder tree: the example with folders opens")
    wait_tree(ide, lambda png: len(tree_rows(png)) >= 6, "folder-tree.png", 30)
    # Rows: the root, "Definitions", "Drives", then the objects by name (BeltControl, Clamp, Lift, ...).
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(2), "click", "1")
    chosen = wait_tree(ide, lambda png: tree_selected(png) == 2, "folder-tree-chosen.png")
    xdo("key", "F2")
    # The label's edit box over the row.
    row = "200x%d+20+%d" % (TREE_ROW, TREE_ROOT_Y + 2 * TREE_ROW - TREE_ROW // 2)
    editing = screen_changed(chosen or os.path.join(WORK, "folder-tree-chosen.png"),
                             os.path.join(WORK, "folder-tree-editing.png"), row, 20)
    xdo("key", "ctrl+a")
    xdo("type", "--delay", "30", "Motors")
    xdo("key", "Return")
    renamed = screen_changed(editing, os.path.join(WORK, "folder-tree-renamed.png"), row, 20)
    # A drag of Lift onto the folder (the pointer's steps paced as a hand moves it).
    xdo("mousemove", "--window", ide.window, str(TREE_X - 30), tree_row(5))
    xdo("mousedown", "1")
    for step in range(1, 9):
        y = int(tree_row(5)) - step * (int(tree_row(5)) - int(tree_row(2))) // 8
        xdo("mousemove", "--window", ide.window, str(TREE_X - 30), str(y))
        time.sleep(0.08)
    xdo("mouseup", "1")
    # Lift leaves its row below the folder.
    below = "200x%d+20+%d" % (4 * TREE_ROW, TREE_ROOT_Y + 3 * TREE_ROW - TREE_ROW // 2)
    screen_changed(renamed, os.path.join(WORK, "folder-tree-moved.png"), below, 50)
    ide.command("shift+ctrl+s")  # File > Save project
    saved = wait_for(lambda: "Lift" in saved_folders(path).get("Motors", []), 8)
    check(saved is not None, "folder tree: the renamed folder holds Lift in the saved project (%s)" % saved_folders(path))
    check("Drives" not in saved_folders(path), "folder tree: the old folder name is gone from the file")
    check(ide.close() == 0, "folder tree: the IDE closes")

    ide = Ide(config, path, "/NOWELCOMESCREEN")
    check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
          "folder tree: the project opens again")
    wait_tree(ide, lambda png: len(tree_rows(png)) >= 6, "folder-tree-again.png", 30)
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(2), "click", "1")
    wait_tree(ide, lambda png: tree_selected(png) == 2, "folder-tree-again.png")
    # "+" expands the folder unless the restored session has it expanded already (Right would then step in).
    # The keys reach the tree in their order: the copy below comes after them.
    for key in ("plus", "Down"):
        xdo("key", key)
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
    xdo("key", "ctrl+c")
    copied = wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                             text=True).stdout == "Lift", 5)
    check(copied is not None, "folder tree: after a restart Lift is the first item of the folder")
    ide.settled("folder-tree-reopened.png")
    # The folder's popup: Add, Rename, Delete, Edit Folder properties.
    at = ide.mark()
    xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(2), "click", "3")
    ide.wait_log(r"^open\t\d+\tpopup", at, 10)
    for _ in range(4):
        at = ide.mark()
        xdo("key", "Down")
        ide.wait_log(r"^highlight\t(?!-3$)", at, 5)
    xdo("key", "Return")
    dialog = wait_for(lambda: (visible_windows("^Folder Properties$") or [None])[0], 8)
    check(dialog is not None, "folder tree: the folder's popup opens Folder Properties")
    if dialog:
        ide.settled("folder-properties.png")
        focus_dialog(ide, dialog, "Folder Properties")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Folder Properties$"), 10)
    # The library tree pane (shown by default, right): the library's root folder opens with Right.
    pos, size = geometry(ide.window)
    pane = "250x300+%d+%d" % (pos[0] + size[0] - 250, pos[1] + 100)
    closed = ide.settled("library-tree-closed.png")
    xdo("mousemove", "--window", ide.window, str(size[0] - 150), "148", "click", "1")
    chosen = screen_changed(closed, os.path.join(WORK, "library-tree-chosen.png"), pane, 20)
    xdo("key", "Right")
    opened = screen_changed(chosen, os.path.join(WORK, "library-tree.png"), pane, 300)
    diff = subprocess.run(["compare", "-metric", "AE", crop(closed, pane), crop(opened, pane), "null:"],
                          capture_output=True, text=True).stderr.strip()
    check(diff.split(" ")[0].isdigit() and int(diff.split(" ")[0]) > 300,
          "folder tree: the library tree opens the library's folder (%s pixels)" % diff)
    check(ide.close() == 0, "folder tree: the IDE closes again")


# The object browser's first list row, from the dialog's top edge (the controls above the list keep their size).
BROWSER_FIRST_ROW_FROM_TOP = 286


def library_import_and_properties():
    """With the merge rules on (automatic rename) Project > Libraries > Import whole library, the library's path
    typed into the file dialog, imports a text library whose Ramp clashes with the example's: Ramp_0 and Motor
    join the project, the notice names the merge log written beside the project. Alt+Shift+Enter on the
    function block Ramp opens "Object properties (Function block)" (screenshot); resized with xdotool it
    reopens at that size. Then Project > Libraries > Import objects with a library whose flagB overlaps the
    project's flagA in a data block (rule "ask"): a double click in the object browser opens "Select address"
    (screenshot), index 0 is refused with the warning, index 5 is taken and saved."""
    started = time.time()
    config = fresh("objimport")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    folder = os.path.join(config, "dravonix")
    os.makedirs(folder, exist_ok=True)
    p = configparser.ConfigParser(interpolation=None)
    p.optionxform = str
    p["Import merge"] = {"enabled": "1", "diff_type_obj_exists": "autorename", "other_plc_obj_exists": "autorename",
                         "variable_exists": "autorename", "variable_overlaps": "ask"}
    # A data block of the target with flagA at its first byte; the library's flagB wants the same place.
    prj_file = os.path.join(project, "conveyor.plcprj")
    text = open(prj_file, encoding="utf-8").read()
    text = text.replace('<var name="cycles" type="DINT"></var>',
                        '<var name="cycles" type="DINT"></var><var name="flagA" type="BYTE" address="%MB60000.0"/>', 1)
    text = text.replace("END_CONFIGURATION\n]]></target>", "END_CONFIGURATION\nVAR_GLOBAL\n\tsysBytes AT %MB60000.0 : "
                        "ARRAY[0..63] OF BYTE; {DE:\"Memory bytes\"}\nEND_VAR\n]]></target>", 1)
    open(prj_file, "w", encoding="utf-8").write(text)
    flags = os.path.join(config, "flags.pll")
    with open(flags, "w") as f:
        f.write("VAR_GLOBAL\n\tflagB AT %MB60000.0 : BYTE;\nEND_VAR\n")
    with open(os.path.join(folder, "Dravonix.ini"), "w") as f:
        p.write(f, space_around_delimiters=False)
    library = os.path.join(config, "motors.pll")
    with open(library, "w") as f:
        f.write("FUNCTION_BLOCK Ramp\nVAR_INPUT\n\tx : INT;\nEND_VAR\n{CODE:ST}\nx := x;\nEND_FUNCTION_BLOCK\n"
                "FUNCTION_BLOCK Motor\nVAR_INPUT\n\trun : BOOL;\nEND_VAR\n{CODE:ST}\nrun := run;\nEND_FUNCTION_BLOCK\n")
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "library import: the example opens")
        # The command wants the project pane selected: the tree's root clicked once the tree is filled (the
        # menu tried again if the first click came before it).
        wait_project_tree(ide, "library-import-open.png")
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(0), "click", "1")
        wait_tree(ide, lambda png: tree_selected(png) == 0)
        ide.command("alt+p", "i", "w")  # Project > Librar&ies > Import &whole library...
        dialog = wait_for(lambda: (visible_windows("^Import Objects$") or [None])[0], 10)
        check(dialog is not None, "library import: the file dialog opens")
        if not dialog:
            return
        windows = set(xdo("search", "--onlyvisible", "--class", ".").split())
        enter_file_path(ide, dialog, library, "library-import-dialog.png")
        wait_for(lambda: glob.glob(os.path.join(project, "conveyor_merge_*.log")) or None, 10)
        # The notice: a window of its own once the file dialog is gone.
        notice = wait_for(lambda: not visible_windows("^Import Objects$") and
                          [w for w in windows_beyond(windows) if w != dialog], 20) or []
        ide.settled("library-import-notice.png")
        logs = glob.glob(os.path.join(project, "conveyor_merge_*.log"))
        check(len(logs) == 1, "library import: the merge log lies beside the project (%s)" % logs)
        if logs:
            text = open(logs[0], encoding="utf-8").read()
            check(re.search(r"conveyor_merge_\d{8}_\d{6}\.log$", logs[0]) is not None,
                  "library import: the log is named after the date and time")
            check("Function block Ramp_0" in text and "|______|Function block Motor" in text,
                  "library import: the log shows Ramp_0 renamed and Motor added")
        xdo("key", "Return")  # the notice (377)
        wait_for(lambda: not set(notice) & set(windows_beyond(windows)), 10)
        ide.command("shift+ctrl+s")
        saved = wait_file(os.path.join(project, "conveyor.plcprj"), lambda text: 'name="Motor"' in text) or ""
        check('name="Ramp_0"' in saved and 'name="Motor"' in saved,
              "library import: the saved project holds Ramp_0 and Motor")

        check(select_tree_object(ide, "Ramp"), "properties: Ramp selected in the tree")
        def open_properties():
            xdo("key", "alt+shift+Return")
            return wait_for(lambda: (visible_windows("^Object properties \\(Function block\\)$") or [None])[0], 10)
        props = open_properties()
        check(props is not None, "properties: Alt+Shift+Enter opens the function block's properties")
        if not props:
            return
        ide.settled("object-properties-fb.png")
        first = geometry(props)[1]
        xdo("windowsize", props, "720", "620")
        wait_for(lambda: geometry(props)[1] != first, 10)
        ide.settled("object-properties-fb-sized.png")
        size = geometry(props)[1]
        focus_dialog(ide, props, "Object properties (Function block)")
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Object properties"), 5)
        props = open_properties()
        check(props is not None, "properties: the dialog opens again")
        if props:
            ide.settled("object-properties-fb-resized.png")
            again = geometry(props)[1]
            check(again == size, "properties: reopened at the size it was given (%s, %s)" % (size, again))
            focus_dialog(ide, props, "Object properties (Function block)")
            xdo("key", "Escape")
            wait_for(lambda: not visible_windows("^Object properties"), 5)

        # Import objects from a library whose flagB overlaps flagA under "ask": the Select address dialog. An
        # overlapping index is refused (the warning, the dialog stays), a free one is taken.
        ide.command("alt+p", "i", "i")  # Project > Librar&ies > &Import objects...
        dialog = wait_for(lambda: (visible_windows("^Import Objects$") or [None])[0], 10)
        check(dialog is not None, "select address: the file dialog opens")
        if not dialog:
            return
        enter_file_path(ide, dialog, flags, "import-objects-dialog.png")
        browser = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 10)
        check(browser is not None, "select address: the object browser lists the library")
        if not browser:
            return
        # flagB, the library's only object, is the list's first row: a double click imports it.
        (bx, by), (bw, bh) = geometry(browser)
        first_row = "300x20+%d+%d" % (bx + 14, by + BROWSER_FIRST_ROW_FROM_TOP - 8)
        ide.settled("import-objects-browser.png", lambda png: colours(crop(png, first_row)) > 5)
        xdo("mousemove", str(bx + 60), str(by + BROWSER_FIRST_ROW_FROM_TOP), "click", "--repeat", "2", "1")
        address = wait_for(lambda: (visible_windows("^Select address$") or [None])[0], 10)
        check(address is not None, "select address: the overlap opens Select address")
        if not address:
            return
        ide.settled("select-address.png")
        focus_dialog(ide, address, "Select address")
        xdo("key", "ctrl+a")
        xdo("type", "0")
        xdo("key", "Return")
        warning = wait_for(lambda: (visible_windows("^Warning$") or [None])[0], 8)
        check(warning is not None, "select address: an overlapping index shows the warning")
        if warning:
            ide.settled("select-address-overlap.png")
            focus_window(warning)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^Warning$"), 5)
        check(visible_windows("^Select address$") != [], "select address: the dialog stays open after the warning")
        focus_dialog(ide, address, "Select address")
        xdo("key", "ctrl+a")
        xdo("type", "5")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Select address$"), 8) is not None,
              "select address: a free index closes the dialog")
        notice = wait_for(lambda: (visible_windows("^Dravonix$") or [None])[0], 8)  # the notice (377)
        at = ide.mark()
        if notice:
            focus_window(notice)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^Dravonix$"), 5)
        # One double click imports once: the browser is all that is left (a second import asked to save first),
        # once the program is idle in its main loop again.
        ide.wait_log(r"^loop\tmain$", at, 10)
        check(not visible_windows("^Dravonix$"), "select address: the double click imported once (no second question)")
        browser = (visible_windows("^Object browser$") or [None])[0]
        if browser:
            xdo("windowfocus", browser)
            xdo("key", "Escape")
        check(wait_for(lambda: not visible_windows("^Object browser$"), 5) is not None,
              "select address: Escape closes the object browser")
        logs = sorted(glob.glob(os.path.join(project, "conveyor_merge_*.log")), key=os.path.getmtime)
        check(logs and "|Variable flagA: %MB60000.0( desc:  )|Variable flagB: %MB60000.5( desc:  )|" in
              open(logs[-1], encoding="utf-8").read(), "select address: the merge log shows flagB moved to index 5")
        ide.settled("select-address-after.png")
        # The browser closed, the keys go to the main frame again (no window manager gives it the focus back):
        # the project pane clicked, then Save project.
        focus_window(ide.window)
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(0), "click", "1")
        wait_tree(ide, lambda png: tree_selected(png) == 0)
        xdo("key", "shift+ctrl+s")
        def saved_flag():
            saved = open(prj_file, encoding="utf-8", errors="replace").read()
            return re.search(r'<var name="flagB"[^>]*address="%MB60000\.5"', saved)
        found = wait_for(saved_flag, 8)
        check(found is not None, "select address: the saved project holds flagB at %MB60000.5")
    finally:
        ide.proc.kill()
        ide.proc.wait()
        print("library_import_and_properties: %.1f s" % (time.time() - started))


def project_option_dialogs():
    """Project > Options on a copy of the example: the seven pages one after the other (Ctrl+Page Down), then on
    Build output a PLC application name with a slash is refused by OK (the sheet stays open, the warning icon
    shows) and Escape leaves the project as it was; Project > Download options opens at the Download page;
    Project > Tasks configuration shows the target's tasks in the grid; the project then stays unmodified (Save
    project leaves its file as it was); File > Options shows the program options
    from "General" to "Merge". Screenshots prjopt-*.png, tasks-configuration.png and program-options-*.png."""
    ide = example_ide("prjoptions", "project options")
    prjfile = os.path.join(WORK, "prjoptions", "conveyor", "conveyor.plcprj")
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        unchanged = f.read()
    title = "Project options"
    ide.command("alt+p", "o")
    sheet = dialog_shown(title, "prjopt-general.png")
    check(sheet is not None, "Project > Options shows the project options")
    if sheet:
        # The tabs, clicked as a user does (offsets from the sheet's left edge at the default size); each click
        # waited for until the sheet shows another page.
        (sx, sy), (sw, sh) = geometry(sheet)
        area = "%dx%d+%d+%d" % (sw, sh, sx, sy)
        shown = os.path.join(WORK, "prjopt-general.png")

        def click(x, y, name, least=100):
            xdo("mousemove", str(sx + x), str(sy + y), "click", "1")
            return screen_changed(shown, os.path.join(WORK, name), area, least)
        tabs = {"code": 164, "output": 290, "download": 393, "debug": 479, "events": 572, "crossref": 698}
        for page, x in tabs.items():
            shown = click(x, 24, "prjopt-%s.png" % page)
        shown = before = click(tabs["output"], 24, "prjopt-output-before.png")
        shown = click(29, 90, "prjopt-output-checked.png", 5)  # Create downloadable target files
        shown = click(248, 178, "prjopt-output-field.png", 5)  # PLC application
        focus_dialog(ide, sheet, title)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "30", "plant/app.bin")
        typed = screen_changed(shown, os.path.join(WORK, "prjopt-typed-name.png"), area, 20)
        xdo("key", "Return")
        # The warning icon beside the field.
        shot = screen_changed(typed, os.path.join(WORK, "prjopt-bad-name.png"), area, 20)
        check(visible_windows("^%s$" % title) != [], "project options: OK refuses a PLC application name with '/'")
        xdo("key", "Escape")
        check(wait_for(lambda: not visible_windows("^%s$" % title), 5) is not None, "project options: Escape closes")
    ide.command("alt+p", "w")
    sheet = dialog_shown(title, "prjopt-download-options.png")
    check(sheet is not None, "Project > Download options shows the project options")
    if sheet:
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^%s$" % title), 5)
    ide.command("alt+p", "n")
    tasks = dialog_shown("Tasks configuration", "tasks-configuration.png")
    check(tasks is not None, "Project > Tasks configuration shows its dialog")
    if tasks:
        xdo("key", "Escape")
        wait_for(lambda: not visible_windows("^Tasks configuration$"), 5)
    # Unmodified, the project has nothing to save: File > Save project (enabled only for a modified project)
    # leaves the file as it was, without the refused name.
    before = os.path.getmtime(prjfile)
    focus_window(ide.window)
    xdo("key", "shift+ctrl+s")
    # A layout that is not the default (View > Output closed), for "Reset bars positions" below to undo. The
    # command runs after the save key was taken (the keys in their order): a save would have been written.
    ide.command("alt+v", "o")
    with open(prjfile, encoding="utf-8", errors="replace") as f:
        saved = f.read()
    check(os.path.getmtime(prjfile) == before and "plant/app.bin" not in saved and saved == unchanged,
          "project options: the cancelled dialogs leave the project unmodified (Save project writes nothing)")
    # File > Options: the program options open at "General", then the last page, "Merge".
    ide.command("alt+f", "p")
    sheet = wait_for(lambda: (visible_windows("^Program options$") or [None])[0], 30)
    check(sheet is not None, "File > Options shows the program options")
    if sheet:
        focus_dialog(ide, sheet, "Program options")
        general = ide.settled("program-options-general.png")
        # "Reset bars positions" (Alt+R) asks first; OK drops the stored layout and keeps this run from saving it.
        xdo("key", "alt+r")
        ask = wait_for(lambda: ([w for w in visible_windows("^Program options$") if w != sheet] or [None])[0], 10)
        check(ask is not None, "program options: Reset bars positions asks before resetting")
        if ask:
            focus_window(ask)
            ide.settled("program-options-reset-bars.png")
            xdo("key", "--window", ask, "Return")
            check(wait_for(lambda: visible_windows("^Program options$") == [sheet], 5) is not None,
                  "program options: OK closes the question")
            focus_window(sheet)
            general = ide.settled("program-options-general.png")
        # The last tab, "Merge", clicked (offset from the sheet's left edge at the default size).
        (sx, sy), (sw, sh) = geometry(sheet)
        xdo("mousemove", str(sx + 575), str(sy + 24), "click", "1")
        screen_changed(general, os.path.join(WORK, "program-options-merge.png"), "%dx%d+%d+%d" % (sw, sh, sx, sy), 100)
        xdo("key", "Escape")
        check(wait_for(lambda: not visible_windows("^Program options$"), 5) is not None, "program options: Escape closes")
    # Closed as the user closes it, the IDE stores no layout after the reset; the next start shows the default
    # panes (stored again by that run's close).
    config = os.path.dirname(os.path.dirname(ide.proc.args[1]))
    check(ide.close() == 0, "reset bars: the IDE closes")
    check(not [s for s in profile(config).sections() if "_CommandBars-" in s],
          "reset bars: the profile keeps no stored layout (%s)" % profile(config).sections())
    ide = Ide(config)
    try:
        ide.wait_log(r"^bar\t", 0, 30)
        ide.settled("reset-bars-next-start.png", lambda png: colours(png) > 50)
        check(ide.close() == 0, "reset bars: the next start closes")
        shown = shown_records(config, "BarState_CommandBars-DockBar", "pane")
        check(shown == DEFAULT_PANES, "reset bars: the next start shows the default panes (%s)" % shown)
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def preview_pictured_and_closed(ide, shot):
    """Waits for the print preview frame, pictures it and closes it (Escape, else Alt+F4); whether it showed."""
    preview = wait_for(lambda: (visible_windows("Print Preview$") or [None])[0], 15)
    if preview:
        # The page drawn in the frame: many colours in its middle.
        (px, py), (pw, ph) = geometry(preview)
        middle = "%dx%d+%d+%d" % (pw // 2, ph // 2, px + pw // 4, py + ph // 4)
        ide.settled(shot, lambda png: colours(crop(png, middle)) > 5)
        focus_window(preview)
        xdo("key", "--window", preview, "Escape")
        if wait_for(lambda: not visible_windows("Print Preview$"), 5) is None:
            xdo("key", "--window", preview, "alt+F4")
    return preview is not None


def printed_to_pdf(ide, docs, seconds, shot=None):
    """Waits for the print dialog, pictures it if asked and double-clicks the file printer's row, which prints at
    once; then waits for a PDF in docs. Returns (whether the dialog showed, the PDF's path or None)."""
    dialog = wait_for(lambda: (visible_windows("^Print$") or [None])[0], 15)
    if dialog:
        # The printers' list filled: the file printer's row shows its text.
        # The designer's runs have no settled() of their own: guidrive's serves them.
        settled_screenshot(os.path.join(WORK, shot or "print-dialog.png"),
                           lambda png: colours(crop(png, "240x20+300+228")) > 5)
        xdo("mousemove", "365", "238", "click", "--repeat", "2", "--delay", "120", "1")
    pdf = wait_for(lambda: ([os.path.join(docs, n) for n in os.listdir(docs) if n.endswith(".pdf")
                             and os.path.getsize(os.path.join(docs, n)) > 1000] or [None])[0], seconds)
    if pdf:
        # Written whole: pdftotext reads it.
        wait_for(lambda: subprocess.run(["pdftotext", pdf, "/dev/null"], capture_output=True).returncode == 0, 20)
    return dialog is not None, pdf


def project_print():
    """File > Project printing on the example: Print preview shows the job's first page in wx's preview frame
    (screenshot project-print-preview.png); Print project opens the print dialog (screenshot
    project-print-dialog.png), which prints to a PDF file; pdftotext finds every POU (ST, IL, FBD, LD, SFC), the
    title block ("Project : conveyor", "Page:1 of") and the global variables."""
    config = fresh("projectprint")
    docs = os.path.join(config, "docs")
    os.makedirs(docs)
    # The print dialog's file printer writes into the documents folder.
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="%s"\n' % docs)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    ide = Ide(config, os.path.join(project, "conveyor.plcprj"), "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 15) is not None,
              "project print: the example opens")
        wait_project_tree(ide, "project-print-open.png")
        ide.command("alt+f", "g", "v")
        check(preview_pictured_and_closed(ide, "project-print-preview.png"), "project print: the preview frame opens")
        ide.command("alt+f", "g", "p", seconds=5)
        dialog, pdf = printed_to_pdf(ide, docs, 40, "project-print-dialog.png")
        check(dialog, "project print: the print dialog opens")
        check(pdf is not None, "project print: the job is written to a PDF file")
        if pdf:
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
            for word in ("Project : conveyor", "Page:1 of", "BeltControl", "Lift", "Sorter", "Starter", "Stepper",
                         "Clamp", "Ramp", "VARIABLES"):
                check(word in text, "project print: the PDF shows %r" % word)
        check(ide.close() == 0, "project print: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def ld_view():
    """The ladder view on Starter of a copy of the example: the rung's contact stopButton clicked, Shift+C puts a
    contact after it in series (Return opens "LD object properties": named "started", then C makes it negated),
    Shift+P one in parallel to it (named "startButton"), Shift+O a second coil (named "started", S makes it a set
    coil); Ctrl+S writes the body, which holds the new contacts and the set coil, and dravonixc builds it. The
    "Operators and blocks" pane: hidden and shown again from the View menu, its first row copied by Ctrl+C and
    read back by xclip. Screenshots ld-view-open.png, ld-view-edited.png, ld-view-library.png."""
    start = time.time()
    config = fresh("ld-view")
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    check(ide.window is not None, "LD view: the IDE starts with the example")
    opened = open_graphic(ide, 5, "Starter", "ld-view-open.png")
    # Network 1's grid under the view's toolbar; cells of 20 pixels; network 2 below it.
    gx, gy, cell = ld_view_grid(opened)
    canvas = ladder_canvas(opened) or {"left": 248, "top": 319, "bottom": 573, "networks": []}
    networks = canvas["networks"]
    network2 = networks[1] - networks[0] if len(networks) > 1 else 181
    # The diagram's part of the screen: each key and click below is followed by its effect drawn there.
    diagram = "%dx%d+%d+%d" % (min(760, 1280 - canvas["left"]), canvas["bottom"] - canvas["top"], canvas["left"],
                               canvas["top"])
    before = mtime(prjfile)

    def name_selected(name):
        drawn = settled_area(diagram)
        xdo("key", "Return")
        dialog = dialog_shown("LD object properties", "ld-view-dlg.png", 20)
        check(dialog is not None, "LD view: Return on the new element opens LD object properties (%s)" % name)
        if dialog:
            focus_dialog(ide, dialog, "LD object properties")
            xdo("key", "ctrl+a")
            xdo("type", "--delay", "30", name)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^LD object properties$"), 10)
            # The element drawn with its name.
            if settled_area(diagram, drawn) is None:
                print("(LD view: %s not seen drawn)" % name)

    # Shift+B on network 2's contact motorOn (4, 3): the object browser picks Ramp, "Add EN/ENO pins" is answered
    # Yes, its instance is named ramp1, and the block stands in the rung after it.
    changed_by(diagram, lambda: xdo("mousemove", str(gx + 4 * cell), str(gy + network2 + 3 * cell), "click", "1"))
    selected = ide.settled("ld-view-selected.png")
    xdo("key", "shift+b")
    browser = wait_for(lambda: (visible_windows("^Object browser$") or [None])[0], 20)
    check(browser is not None, "LD view: Shift+B opens the object browser")
    if browser:
        focus_dialog(ide, browser, "Object browser")
        pos, size = geometry(browser)
        rows = "560x150+%d+%d" % (pos[0] + 14, pos[1] + LIST_FIRST_ROW)
        ide.settled("ld-view-browser.png", lambda png: colours(crop(png, rows)) > 5)
        # The pattern seen in the name box (the list may show Ramp alone already), then its row selected.
        changed_by("%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1]), lambda: browser_filter(browser, "Ramp"))
        changed_by(rows, lambda: xdo("mousemove", "--window", browser, "60", str(LIST_FIRST_ROW), "click", "1"))
        xdo("key", "Return")
        question = dialog_shown("Dravonix", "ld-view-eneno.png", 20)
        check(question is not None, "LD view: a function block with inputs and outputs asks for EN/ENO pins")
        if question:
            focus_window(question)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^Dravonix$"), 10)
        instance = dialog_shown("Function block instance", "ld-view-instance.png", 20)
        check(instance is not None, "LD view: the browsed function block asks its instance name")
        if instance:
            focus_dialog(ide, instance, "Function block instance")
            xdo("key", "ctrl+a")
            xdo("type", "--delay", "30", "ramp1")
            # Return again while the dialog stays: a key lost on a loaded machine left it open for the rest.
            for _ in range(3):
                xdo("key", "Return")
                if wait_for(lambda: not visible_windows("^Function block instance$"), 10):
                    break
                focus_dialog(ide, instance, "Function block instance")
    # The block drawn in the rung (the view may have scrolled to show it).
    block = screen_changed(selected, os.path.join(WORK, "ld-view-block.png"), diagram, 300)
    # stopButton at (7, 3): selected by a click on its body. The view may have scrolled to show the block: network
    # 1's top is then found from network 2's.
    networks = (ladder_canvas(block) or {}).get("networks", [])
    top = networks[1] - network2 if len(networks) > 1 else gy
    changed_by(diagram, lambda: xdo("mousemove", str(gx + 8 * cell), str(top + 3 * cell), "click", "1"))
    keys_changed(diagram, "shift+c")
    name_selected("started")
    keys_changed(diagram, "c")
    keys_changed(diagram, "shift+p")
    name_selected("startButton")
    keys_changed(diagram, "shift+o")
    name_selected("started")
    keys_changed(diagram, "s")
    ide.settled("ld-view-edited.png")
    # Ladder > Network > Label names the current network 1.
    ide.command("alt+l", "n", "l")
    label = dialog_shown("Network label", "ld-view-label.png", 20)
    check(label is not None, "LD view: Ladder > Network > Label opens Network label")
    if label:
        focus_dialog(ide, label, "Network label")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "30", "Start")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Network label$"), 10)
    ide.command("ctrl+s")
    saved = saved_project(prjfile, before)
    check(saved, "LD view: Ctrl+S writes the project file")
    starter = saved_starter(prjfile)
    contacts = re.findall(r'<contact id="[^"]*" x="\d+" y="\d+" name="([^"]*)"(?: kind="(\d)")?', starter)
    coils = re.findall(r'<coil id="[^"]*" x="\d+" y="\d+" name="([^"]*)"(?: kind="(\d)")?', starter)
    check(("started", "1") in contacts, "LD view: the series contact is saved named and negated (%s)" % contacts)
    check(contacts.count(("startButton", "")) >= 2, "LD view: the parallel contact is saved (%s)" % contacts)
    check(("started", "5") in coils, "LD view: the second coil is saved as a set coil (%s)" % coils)
    at = starter.find('instance="ramp1"')
    ramp = starter[starter.rfind("<", 0, at):starter.find("</", at)] if at >= 0 else ""
    check('"Ramp"' in ramp and 'name="EN"' in ramp and 'name="ENO"' in ramp,
          "LD view: the Ramp block is saved with its instance ramp1 and EN/ENO (%s)" % ramp[:300])
    check('label="Start' in starter, "LD view: network 1 is saved with its label")
    build = subprocess.run([os.path.join(BIN, "dravonixc"), prjfile, "/R", "/c"], capture_output=True, text=True,
                           timeout=120)
    check(build.returncode == 0, "LD view: dravonixc builds the edited project (exit %d)" % build.returncode)
    if build.returncode != 0:
        print(build.stdout[-1500:])

    # The library pane: View > Operators and blocks hides it and shows it again.
    lx, ly = LIBRARY_ROW
    area = "300x60+%d+%d" % (lx - 20, ly - 10)
    shown = ide.settled("ld-view-library-before.png", lambda png: colours(crop(png, area)) > 5)
    ide.command("alt+v", "b")
    hidden = screen_changed(shown, os.path.join(WORK, "ld-view-library-hidden.png"), area, 1000)
    ide.command("alt+v", "b")
    again = screen_changed(hidden, os.path.join(WORK, "ld-view-library.png"), area, 1000)
    differs = subprocess.run(["compare", "-metric", "AE", crop(shown, area), crop(hidden, area), "null:"],
                             capture_output=True, text=True).stderr.strip().split(" ")[0]
    same = subprocess.run(["compare", "-metric", "AE", crop(shown, area), crop(again, area), "null:"],
                          capture_output=True, text=True).stderr.strip().split(" ")[0]
    check(differs.isdigit() and same.isdigit() and int(differs) > 1000 and int(same) * 10 < int(differs),
          "LD view: the View menu hides and shows Operators and blocks (%s, %s pixels differ)" % (differs, same))
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
    # The row's click and Ctrl+C take their turn in the list's queue; the clipboard is waited for.
    xdo("mousemove", str(lx), str(ly), "click", "1")
    xdo("key", "ctrl+c")
    copied = wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                             text=True).stdout.strip() != "", 20)
    name = subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True, text=True).stdout.strip()
    check(copied and re.fullmatch(r"[A-Z_0-9]+", name) is not None,
          "LD view: Copy (name) in Operators and blocks gives an operator's name (%r)" % name)
    ide.proc.kill()
    ide.proc.wait()
    print("ld_view: %.1f s" % (time.time() - start))


def ld_view_print():
    """The ladder view on Starter of a copy of the example, printed: Shift+J and a click on network 2 below its rung
    place no jump (the example's operator set has no "RET": Jump and Return stay greyed in Ladder > New object,
    ld-print-jump.png); Ladder > Network > Network at bottom adds a third network; a capital C typed
    while the "Operators and blocks" list has the focus inserts no contact into the view; File > Print Preview
    shows the body's first page (ld-print-preview.png); File > Print prints it to a PDF file through the print
    dialog's file printer: pdfinfo counts its pages, pdftotext finds the POU's name and the contacts and coils;
    Ctrl+S writes the third network. Screenshots ld-print-jump.png, ld-print-preview.png."""
    start = time.time()
    config = fresh("ld-print")
    docs = os.path.join(config, "docs")
    os.makedirs(docs)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="%s"\n' % docs)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    prjfile = os.path.join(project, "conveyor.plcprj")
    ide = Ide(config, prjfile, "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 30) is not None,
              "LD print: the example opens")
        opened = open_graphic(ide, 5, "Starter", "ld-print-open.png")
        gx, gy, cell = ld_view_grid(opened)
        canvas = ladder_canvas(opened) or {"left": 248, "top": gy, "networks": [gy], "bottom": gy + 250}
        network2 = canvas["networks"][1] - gy if len(canvas["networks"]) > 1 else 181
        diagram = "%dx%d+%d+%d" % (min(760, 1280 - canvas["left"]), canvas["bottom"] - canvas["top"], canvas["left"],
                                   canvas["top"])
        # Network 2's rows below its rung: Page Down scrolls the view (a click on network 1's empty part gives it
        # the keys) until they show; network 2's top is then found where its rail begins.
        top2 = gy + network2
        xdo("mousemove", str(gx + 30 * cell), str(gy + 6 * cell), "click", "1")
        scrolled_png = ide.settled("ld-print-clicked.png")
        for turn in range(4):
            if top2 + 7 * cell < canvas["bottom"]:
                break
            xdo("key", "Next")
            scrolled_png = screen_changed(scrolled_png, os.path.join(WORK, "ld-print-scrolled.png"), diagram, 200)
            scrolled = ladder_canvas(scrolled_png) or canvas
            # The rail's last segment that begins below the canvas's top is network 2's (there are two).
            starts = [n for n in scrolled["networks"] if n > scrolled["top"] + 1]
            if starts:
                top2 = starts[-1]
            canvas = scrolled
        check(top2 + 7 * cell < canvas["bottom"], "LD print: network 2's rows below its rung show (top %d, canvas's "
              "bottom %d)" % (top2, canvas["bottom"]))
        # Shift+J, then a click on network 2 at column 12, two rows below its rung (the view takes the click, the
        # key and the click in their order; the menu below opens after them).
        xdo("mousemove", str(gx + 14 * cell), str(top2 + 6 * cell), "click", "1")
        xdo("key", "shift+j")
        xdo("mousemove", str(gx + 12 * cell), str(top2 + 5 * cell), "click", "1")
        # Ladder > New object: Jump and Return greyed (the example's operator set has no "RET").
        xdo("windowfocus", ide.window)
        at = ide.mark()
        xdo("key", "alt+l")
        ide.wait_log(r"^open\t\d+\tLadder$", at, 10)
        at = ide.mark()
        xdo("key", "e")
        new_object = ide.wait_log(r"^open\t", at, 10)
        ide.settled("ld-print-jump.png")
        if new_object:
            serial = new_object.split("\t")[1]
            items = [line.split("\t") for line in ide.log()[at:] if line.startswith("item\t%s\t" % serial)]
            enabled = {i[5]: "e" in i[4] for i in items if len(i) > 5}
            check(enabled.get("Jump") is False and enabled.get("Return") is False,
                  "LD print: Jump and Return are greyed in Ladder > New object (%s)" % enabled)
        xdo("key", "Escape", "Escape")
        # A third network at the bottom (Ladder > Network > Network at bottom).
        ide.command("alt+l", "n", "o")
        # A capital C typed into the library pane's list is no command of the view (the menu's command below runs
        # after it: a dialog it opened would still show then).
        lx, ly = LIBRARY_ROW
        xdo("mousemove", str(lx), str(ly), "click", "1")
        xdo("key", "shift+c")
        # File > Print Preview.
        ide.command("alt+f", "w")
        check(not visible_windows("^LD object properties$"), "LD print: no dialog after Shift+C in another pane")
        check(preview_pictured_and_closed(ide, "ld-print-preview.png"),
              "LD print: File > Print Preview opens the preview frame")
        # File > Print: the file printer's row double-clicked prints at once.
        ide.command("alt+f", "i", seconds=5)
        dialog, pdf = printed_to_pdf(ide, docs, 30)
        check(dialog, "LD print: File > Print opens the print dialog")
        check(pdf is not None, "LD print: the body is printed to a PDF file")
        if pdf:
            info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
            pages = re.search(r"Pages:\s+(\d+)", info)
            check(pages is not None and int(pages.group(1)) >= 1, "LD print: pdfinfo counts the pages (%s)"
                  % (pages.group(1) if pages else info[-200:]))
            text = subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True, text=True).stdout
            for word in ("Starter", "startButton", "stopButton", "motorOn", "started"):
                check(word in text, "LD print: the PDF shows %r" % word)
            print("ld_view_print: %s page(s)" % (pages.group(1) if pages else "?"))
        # Ctrl+S from the view: the third network is saved, no jump and no contact were added.
        before = mtime(prjfile)
        # The click gives the view the keys; Ctrl+S follows it in the view's queue.
        xdo("mousemove", str(gx + 30 * cell), str(canvas["top"] + 2 * cell), "click", "1")
        xdo("key", "ctrl+s")
        saved = saved_project(prjfile, before)
        check(saved, "LD print: Ctrl+S writes the project file")
        starter = saved_starter(prjfile)
        check(starter.count('<network order=') == 3, "LD print: the body is saved with three networks")
        check("<jump" not in starter, "LD print: Shift+J and a click place no jump without RET in the project (%s)"
              % re.findall(r"<jump[^>]*>", starter))
        check(len(re.findall(r"<contact ", starter)) == 4, "LD print: no contact was added by the other pane's key")
    finally:
        ide.proc.kill()
        ide.proc.wait()
    print("ld_view_print: %.1f s" % (time.time() - start))


def new_visible_window(before):
    """A window shown since the list `before` was taken (a message box has no title of its own to wait for)."""
    now = xdo("search", "--onlyvisible", "--class", ".").split()
    return ([w for w in now if w not in before] or [None])[0]


def library_commands():
    """The library commands on a copy of the example that arranges Ramp and Clamp in the folder "Drives" (marked
    for library generation) and whose group "Counters" has a declaration text with errors. Project > Libraries >
    Export objects on Counters refuses with the group's name (library-export-refused.png); Export folder to library
    on Drives writes Drives.plclib through "Export PLC objects to library" (library-export-dialog.png); Generate
    libraries on the root writes AutoGeneratedLibraries/Drives.plclib; the task Fast's Add program opens the object
    browser over the programs (add-program-browser.png), and the chosen Stepper is saved under the task. A second
    copy of the example without Ramp and Clamp then links the exported library through Project > Libraries >
    Library manager, which loads it: the library tree lists it (library-export-loaded.png), the saved project
    links it and its build finds Ramp and Clamp there."""
    import xml.etree.ElementTree as ET
    started = time.time()
    config = fresh("libcommands")
    path = folder_project(config)
    text = open(path, encoding="utf-8").read()
    text = text.replace('<root nextID="2"><folder name="Drives" id="1"></folder>',
                        '<root nextID="4"><folder name="Drives" id="1" libGeneration="true" version="1.2.0">'
                        '<Pou name="Clamp" id="2"></Pou><Pou name="Ramp" id="3"></Pou></folder>', 1)
    text = text.replace('<group name="Counters">', '<group name="Counters"><declaration active="true" errors="true">'
                        '<![CDATA[VAR_GLOBAL\n\titemCount : DINT\n\tcycles DINT;\nEND_VAR\n]]></declaration>', 1)
    open(path, "w", encoding="utf-8").write(text)
    project = os.path.dirname(path)
    library = os.path.join(config, "Drives.plclib")
    ide = Ide(config, path, "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 30) is not None,
              "library commands: the example with folders opens")
        # Rows: root, Definitions, Drives (2), BeltControl, Lift, Sorter, Starter, Stepper, Belt, Counters (9),
        # Ungrouped_vars, Tasks (11).
        wait_tree(ide, lambda png: len(tree_rows(png)) >= 12, "library-tree.png", 30)

        def select_row(row):
            """A click on the tree's row, until the tree shows it selected."""
            xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(row), "click", "1")
            wait_tree(ide, lambda png: tree_selected(png) == row, "library-tree-selected.png")
        select_row(9)
        before = xdo("search", "--onlyvisible", "--class", ".").split()
        ide.command("alt+p", "i", "e")  # Project > Librar&ies > &Export objects to library...
        box = wait_for(lambda: new_visible_window(before), 20)
        check(box is not None and not visible_windows("^Export PLC objects to library$"),
              "library commands: Export objects refuses the group whose declaration has errors")
        if box:
            ide.settled("library-export-refused.png")
            focus_window(box)
            xdo("key", "Return")
            wait_for(lambda: not new_visible_window(before), 10)

        # Export folder to library on Drives.
        select_row(2)
        ide.command("alt+p", "i", "f")  # Project > Librar&ies > Export &folder to library...
        dialog = dialog_shown("Export PLC objects to library", "library-export-dialog.png", 20)
        check(dialog is not None, "library commands: Export folder to library opens its dialog")
        if not dialog:
            return
        focus_window(dialog)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "20", library)
        xdo("key", "Return")
        check(wait_for(lambda: os.path.exists(library), 20) is not None,
              "library commands: Export folder to library writes Drives.plclib")
        notice = wait_for(lambda: (visible_windows("^Export to library$") or [None])[0], 20)
        if notice:
            ide.settled("library-export-written.png")
            focus_window(notice)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^Export to library$"), 10)
        if os.path.exists(library):
            lint = subprocess.run(["xmllint", "--noout", library], capture_output=True, text=True)
            written = open(library, encoding="utf-8", errors="replace").read()
            check(lint.returncode == 0 and 'name="Ramp"' in written and 'name="Clamp"' in written
                  and 'name="BeltControl"' not in written,
                  "library commands: the library holds the folder's Ramp and Clamp only (xmllint: %s)"
                  % lint.stderr.strip()[:200])

        # Generate libraries from the root.
        xdo("windowfocus", ide.window)
        select_row(0)
        before = xdo("search", "--onlyvisible", "--class", ".").split()
        ide.command("alt+p", "i", "g")  # Project > Librar&ies > &Generate libraries
        generated = os.path.join(project, "AutoGeneratedLibraries", "Drives.plclib")
        check(wait_for(lambda: os.path.exists(generated), 20) is not None,
              "library commands: Generate libraries writes AutoGeneratedLibraries/Drives.plclib")
        box = wait_for(lambda: new_visible_window(before), 10)
        if box:
            ide.settled("library-generated.png")
            focus_window(box)
            xdo("key", "Return")
            wait_for(lambda: not new_visible_window(before), 10)
        if os.path.exists(generated):
            written = open(generated, encoding="utf-8", errors="replace").read()
            check('name="Ramp"' in written and "1.2.0" in written,
                  "library commands: the generated library holds Ramp with the folder's version")

        # Add program on the task Fast: the object browser over the programs, Stepper chosen.
        xdo("windowfocus", ide.window)
        select_row(11)
        tree_toggled(ide, 11, lambda: xdo("key", "Right"), "library-tasks.png")
        at = ide.mark()
        xdo("mousemove", "--window", ide.window, str(TREE_X), tree_row(12), "click", "3")
        ide.wait_log(r"^open\t\d+\tpopup$", at)
        xdo("key", "a")  # &Add program
        browser = dialog_shown("Object browser", "add-program-browser.png", 20)
        check(browser is not None, "library commands: Add program opens the object browser")
        if browser:
            focus_dialog(ide, browser, "Object browser")
            pos, size = geometry(browser)
            # The pattern seen in the name box and the list refilled (the dialog settled after the change).
            changed_by("%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1]), lambda: browser_filter(browser, "Stepper"))
            xdo("mousemove", "--window", browser, "60", str(LIST_FIRST_ROW), "click", "--repeat", "2", "1")
            check(wait_for(lambda: not visible_windows("^Object browser$"), 20) is not None,
                  "library commands: a double click chooses the program")
            ide.settled("add-program-added.png")
            ide.command("shift+ctrl+s")

            def fast_programs():
                try:
                    task = ET.parse(path).getroot().find("sources/main/tasks/task[@name='Fast']")
                except ET.ParseError:
                    return []
                return [] if task is None else [p.get("name") for p in task.findall("program")]
            check(wait_for(lambda: "Stepper" in fast_programs(), 20) is not None,
                  "library commands: the saved project runs Stepper in Fast (%s)" % fast_programs())
        check(ide.close() == 0, "library commands: the IDE closes")
    finally:
        ide.proc.kill()
        ide.proc.wait()

    # A second project takes Ramp and Clamp from the library.
    other = os.path.join(config, "plant")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), other)
    other_path = os.path.join(other, "conveyor.plcprj")
    text = open(other_path, encoding="utf-8").read()
    text = re.sub(r'<function name="Clamp".*?</function>', "", text, count=1, flags=re.S)
    text = re.sub(r'<functionBlock name="Ramp".*?</functionBlock>', "", text, count=1, flags=re.S)
    open(other_path, "w", encoding="utf-8").write(text)
    ide = Ide(config, other_path, "/NOWELCOMESCREEN")
    try:
        check(wait_for(lambda: xdo("getwindowname", ide.window) == "conveyor - Dravonix", 30) is not None,
              "library commands: the example without Ramp and Clamp opens")
        closed = wait_project_tree(ide, "library-export-tree-before.png") or ide.settled(
            "library-export-tree-before.png")
        pos, size = geometry(ide.window)
        pane = "250x300+%d+%d" % (pos[0] + size[0] - 250, pos[1] + 100)
        ide.command("alt+p", *LIBRARY_MANAGER_KEYS)
        manager = dialog_shown("Project library list", "library-manager.png", 20)
        check(manager is not None, "library commands: Project > Libraries > Library manager opens")
        if manager:
            focus_dialog(ide, manager, "Project library list")
            (mx, my), (mw, mh) = geometry(manager)
            listed = ide.settled("library-manager.png")
            xdo("key", "alt+a")
            chooser = wait_for(lambda: (visible_windows("^Add libraries$") or [None])[0], 20)
            check(chooser is not None, "library commands: Add opens the file dialog")
            if chooser:
                enter_file_path(ide, chooser, library, "library-add.png")
                wait_for(lambda: not visible_windows("^Add libraries$"), 20)
                # The list shows the library added.
                screen_changed(listed, os.path.join(WORK, "library-manager-added.png"),
                               "%dx%d+%d+%d" % (mw, mh, mx, my), 50)
            focus_dialog(ide, manager, "Project library list")
            xdo("key", "Escape")
            check(wait_for(lambda: not visible_windows("^Project library list$"), 20) is not None,
                  "library commands: the library list closes")
        # The library tree pane (right) shows the loaded library, then opens its folder: its objects are listed.
        shown = screen_changed(closed, os.path.join(WORK, "library-export-shown.png"), pane, 50)
        xdo("mousemove", "--window", ide.window, str(size[0] - 150), "148", "click", "1")
        xdo("key", "Right")
        loaded = screen_changed(shown, os.path.join(WORK, "library-export-loaded.png"), pane, 300)
        diff = subprocess.run(["compare", "-metric", "AE", crop(closed, pane), crop(loaded, pane), "null:"],
                              capture_output=True, text=True).stderr.strip()
        check(diff.split(" ")[0].isdigit() and int(diff.split(" ")[0]) > 300,
              "library commands: the library tree shows the loaded library (%s pixels)" % diff)
        ide.command("shift+ctrl+s")
        linked = wait_for(lambda: "Drives.plclib" in open(other_path, encoding="utf-8", errors="replace").read(), 20)
        check(linked is not None, "library commands: the saved project links Drives.plclib")
        check(ide.close() == 0, "library commands: the second IDE closes")
    finally:
        ide.proc.kill()
        ide.proc.wait()
        print("library_commands: %.1f s" % (time.time() - started))

def main():
    os.makedirs(WORK, exist_ok=True)
    # Only the named checks: DRAVONIX_CHECKS_ONLY=<check>, or names after the program's arguments.
    only = [os.environ["DRAVONIX_CHECKS_ONLY"]] if os.environ.get("DRAVONIX_CHECKS_ONLY") else sys.argv[3:]
    if only:
        for name in only:
            began = time.monotonic()
            globals()[name]()
            end_left_ides()
            print("time %s: %.1f s" % (name, time.monotonic() - began))
        return summary()
    config = first_start()
    layout_survives_restart()
    placement_rules()
    options_and_about(config)
    example_project()
    window_commands()
    objects_and_resources()
    variables_pane()
    type_editors()
    new_variable()
    watch_pane()
    # The other checks run as tests of their own, the names after the arguments (Dravonix/CMakeLists.txt):
    # the editors' and the on-line ones (against the simulated target).
    return summary()


def summary():
    return summary_of(failures)


if __name__ == "__main__":
    sys.exit(main())
