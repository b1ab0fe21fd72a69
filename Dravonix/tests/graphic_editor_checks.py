#!/usr/bin/env python3
"""The IDE driven as a user drives it on copies of the example, for what must never break: full screen left by
its own button; a structured ladder (LD2) POU made new, edited by keys, saved, closed, opened again and built;
an SFC chart drawn in the editor that saves, builds and steps on the simulated target; the FBD editor's
feedback (paste, Edit menu, titles, drops from "Operators and blocks"); the ladder editor's selection and its
build messages. Every wait is on a state (a line of the program's menu record, a window, the screen, a file);
each run ends with the program's exit and no crash, program error or GTK warning in its output.

    graphic_editor_checks.py <bin folder> <work folder> [check ...]

Screenshots are left in <work folder>/<check>/."""
import os
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dravonix_checks as dc  # noqa: E402  (the screen helpers; BIN and WORK from the same arguments)
import guidrive as g  # noqa: E402

BIN = os.path.abspath(sys.argv[1])
WORK = os.path.abspath(sys.argv[2])
DRAVONIX = os.path.join(BIN, "dravonix")
checks = g.Checks()
check = checks.check

# The project tree's root row in the main window while no editor is open, and the height of its rows.
TREE_ROOT, TREE_ROW, TREE_PANE = (100, 84), 23, (230, 500)
# BOOL globals the checks' rungs name (the example has none).
BOOL_GLOBALS = ("doorShut", "guardClosed", "lampOn", "pumpOn")


def with_bool_globals(text):
    extra = "".join('\n\t\t\t\t\t<var name="%s" type="BOOL"></var>' % name for name in BOOL_GLOBALS)
    anchor = '<var name="mode" type="BeltMode"></var>'
    return text.replace(anchor, anchor + extra, 1)


def folder_for(name):
    folder = os.path.join(WORK, name)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    return folder


def start(name, edit=None):
    """A session on a fresh copy of the example (edited by edit(text)), its project loaded: (session, project
    file), the session None when the program did not come up."""
    folder = folder_for(name)
    project = g.example_copy(folder, edit)
    session = g.Session(DRAVONIX, folder, project, "/NOWELCOMESCREEN")
    loaded = session.window and g.wait_for(lambda: g.xdo("getwindowname", session.window) == "conveyor - Dravonix",
                                           60)
    if not check(bool(loaded), "%s: the IDE comes up with the example" % name):
        session.kill()
        return None, project
    return session, project


def finish(session, what):
    """Closes the session (its questions answered No) and checks that it ended cleanly."""
    alive = session.alive()
    code = session.close()
    faults = session.faults()
    check(alive and code == 0 and not faults,
          "%s: the IDE ran to its end and closed with exit code 0 (%s), nothing wrong on its output%s" %
          (what, code, "" if not faults else ": " + " | ".join(faults[:3])))


def saved_body(project, pou):
    with open(project, encoding="utf-8", errors="replace") as f:
        text = f.read()
    # The POU itself, not a task's reference to it.
    at = text.find('<program name="%s" language=' % pou)
    return text[at:text.find("</program>", at)] if at >= 0 else ""


def build(project):
    """dravonixc builds the project without a target: (exit code, output)."""
    r = subprocess.run([os.path.join(BIN, "dravonixc"), project, "/A", "/c"], capture_output=True, text=True,
                       timeout=300)
    return r.returncode, r.stdout + r.stderr


def tree_copy(session, seconds=3):
    """The selected tree item's name (Ctrl+C in the project tree copies it); "" when nothing came (a folder
    copies nothing)."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i", "/dev/null"], check=False)
    g.xdo("key", "ctrl+c")
    return g.wait_for(lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"], capture_output=True,
                                             text=True).stdout, seconds) or ""


def click_tree(session, at=TREE_ROOT):
    """Clicks the project tree until it has the keyboard (the record says so): a click soon after the project came
    up went to another window of the frame now and then (the record showed no focus in the tree), and the keys
    after it were lost."""
    for _ in range(3):
        mark = session.mark()
        session.click(*at)
        if session.wait_log(r"^focus\twxTreeCtrl\t", mark, 5):
            return True
    return False


def tree_walk(session, name, tree_root, seconds=3):
    """Walks the project tree from its root (a click on it at tree_root), expanding with Right, until the item
    named so is selected: its row below the root (0 the root), or None."""
    session.focus()
    click_tree(session, tree_root)
    g.xdo("key", "Home")
    row = 0
    for _ in range(80):
        if tree_copy(session, seconds) == name:
            return row
        g.xdo("key", "Right")
        if tree_copy(session, seconds) == name:
            return row
        g.xdo("key", "Down")
        row += 1
    return None


def selected_tree_point(session, shot_name):
    """The middle of the project tree's selected item on the screen (the rows of its highlight, wider than any
    icon of that blue), or None."""
    shot = session.shot(shot_name)
    top = TREE_ROOT[1] - 14
    pane = g.crop(shot, "%dx%d+0+%d" % (TREE_PANE[0], TREE_PANE[1], top))
    r = subprocess.run(["convert", pane, "-fuzz", "3%", "-fill", "black", "+opaque", "rgb(53,132,228)", "-fill",
                        "white", "-opaque", "rgb(53,132,228)", "-scale", "1x%d!" % TREE_PANE[1], "-depth", "8",
                        "txt:-"], capture_output=True, text=True)
    rows = []
    for line in r.stdout.splitlines()[1:]:
        m = re.match(r"0,(\d+): \((\d+)", line)
        if m and int(m.group(2)) > 255 * 25 // TREE_PANE[0]:
            rows.append(int(m.group(1)))
    if not rows or rows[-1] - rows[0] > TREE_ROW:
        return None
    return TREE_ROOT[0], top + (rows[0] + rows[-1]) // 2


def open_from_tree(session, name, tree_root, seconds=3):
    """Walks the project tree from its root (a click on it at tree_root), expanding with Right, until the item
    named so is selected, then opens it with Return: true once its editor is the active one. seconds: the wait
    for each item's name to come to the clipboard."""
    if tree_walk(session, name, tree_root, seconds) is None:
        return None
    g.xdo("key", "Return")
    return session.wait_editor(name)


# ---- full screen


def full_screen_button():
    """View > Full screen shows the floating "Full screen" bar; a click on its "Close Full Screen" button leaves
    full screen (the menu bar is back) and the IDE lives on; so does Ctrl+U both ways."""
    session, _ = start("full_screen_button")
    if not session:
        return
    def ctrl_u():
        # The key goes to the frame given the keyboard (the bar that had it may have gone). Ctrl+U toggles, so it
        # is sent again only when no run of it came in a long time: one sent again while the first one's run was
        # merely late (a loaded machine) left full screen as soon as it entered it.
        at = session.mark()
        for _ in range(2):
            g.xdo("windowfocus", "--sync", session.window)
            g.xdo("key", "ctrl+u")
            ran = session.wait_command(at, 30)
            if ran:
                return ran
        return None

    for attempt, enter in ((1, lambda: session.menu_command("View", "Full screen")), (2, ctrl_u)):
        check(enter() is not None, "full screen %d: the command runs" % attempt)
        bar = g.wait_for(lambda: (g.visible_windows("^Full screen$") or [None])[0], 15)
        check(bar is not None, "full screen %d: the floating bar shows" % attempt)
        if not bar:
            break
        session.shot("full-screen-%d.png" % attempt)
        pos, size = g.geometry(bar)
        # The bar's one button fills the window below its caption.
        session.click(pos[0] + size[0] // 2, pos[1] + size[1] - 14)
        gone = g.wait_for(lambda: not session.alive() or not g.visible_windows("^Full screen$"), 15)
        check(gone and session.alive(), "full screen %d: its button leaves full screen, the IDE lives on" % attempt)
        check(session.alive() and g.wait_for(lambda: g.geometry(session.window)[1][1] < 1000, 15),
              "full screen %d: the frame is back to its size" % attempt)
    if session.alive():
        ctrl_u()
        g.wait_for(lambda: g.visible_windows("^Full screen$"), 15)
        ctrl_u()
        check(g.wait_for(lambda: not g.visible_windows("^Full screen$"), 15) and session.alive(),
              "full screen: Ctrl+U enters and leaves it")
    session.shot("full-screen-left.png")
    finish(session, "full screen")


# ---- structured ladder


# The top of the first network's header in the document area at the default layout.
LD2_NETWORK_TOP = 275


def network_ink(session, name):
    """The pixels of lines and text in the document area's first network (right of its header), and the picture.
    The editor stands below the local variables pane, which is above the editors while a POU's editor is open."""
    shot = session.shot(name)
    return g.dark_pixels(g.crop(shot, "600x110+285+%d" % LD2_NETWORK_TOP), below=200), shot


def ld2_name_selected(session, name):
    """Return on the selected element opens its properties; the name typed and Return accept them."""
    g.xdo("key", "Return")
    dialog = g.wait_for(lambda: (g.visible_windows("^LD object properties$") or [None])[0], 10)
    if not dialog:
        return False
    g.xdo("windowactivate", "--sync", dialog)
    g.xdo("key", "ctrl+a")
    g.xdo("type", "--delay", "20", name)
    at = session.mark()
    g.xdo("key", "Return")
    # Closed, and its modal loop over: keys go to the editor again.
    return (g.wait_for(lambda: not g.visible_windows("^LD object properties$"), 10) is not None and
            session.wait_log(r"^loop\tmain$", at, 10) is not None)


def ld2_new_pou():
    """Structured ladder on (useLD2): Project > New program "Rung" in LD opens the LD2 editor with its first rung
    (contact "?" to coil "?") drawn; by keys (a click on the network's header, then Right and Left, Return, names
    typed, Shift+C, Shift+P) the contacts get names and new contacts show as they are inserted; Ctrl+S writes the rung
    into the project file; Ctrl+F4 closes the editor; opened again from the project tree it shows the rung and
    closes again; dravonixc builds the project. Screenshots ld2-*.png."""
    session, project = start("ld2_new_pou",
                             lambda t: with_bool_globals(t.replace('useLD2="false"', 'useLD2="true"', 1)))
    if not session:
        return
    check(session.menu_command("Project", "New program...") is not None, "LD2: Project > New program runs")
    dialog = g.wait_for(lambda: (g.visible_windows("^New program$") or [None])[0], 15)
    if not check(dialog is not None, "LD2: the New program dialog opens"):
        return finish(session, "LD2")
    g.xdo("windowactivate", "--sync", dialog)
    g.xdo("type", "--delay", "20", "Rung")
    g.xdo("key", "Tab", "Left", "Return")  # the language group: ST is chosen, LD left of it
    check(session.wait_editor("Rung"), "LD2: the new program opens in its editor")
    empty = g.wait_for(lambda: (lambda ink: ink[0] > 60 and ink)(network_ink(session, "ld2-new.png")), 15)
    check(empty is not None, "LD2: the new program's first rung is drawn (%s pixels)" % (empty and empty[0]))
    base = empty[0] if empty else 0
    # Keys: the header selected by a click, Right selects the rung's first element.
    session.click(262, LD2_NETWORK_TOP + 35)
    g.xdo("key", "Right")
    check(ld2_name_selected(session, "doorShut"), "LD2: Return on the first contact names it")
    # Right goes on to the coil, Left back to the contact.
    g.xdo("key", "Right")
    check(ld2_name_selected(session, "lampOn"), "LD2: Right, then Return names the coil")
    g.xdo("key", "Left")
    steps = [("shift+c", "guardClosed", "a series contact after it"), ("shift+p", "pumpOn", "a parallel contact")]
    for n, (key, name, what) in enumerate(steps):
        before = network_ink(session, "ld2-before-%d.png" % n)[0]
        at = session.mark()
        g.xdo("key", key)
        session.wait_log(r"^idle\t", at, 10)
        grown = g.wait_for(lambda: (lambda ink: ink[0] > before + 40 and ink)(
            network_ink(session, "ld2-step-%d.png" % n)), 10)
        check(grown is not None, "LD2: %s shows as it is inserted (%d to %s pixels)" %
              (what, before, grown and grown[0]))
        check(ld2_name_selected(session, name), "LD2: the new contact is named %s" % name)
    final = network_ink(session, "ld2-edited.png")
    check(final[0] > base, "LD2: the edited rung is drawn")
    session.command("ctrl+s")
    body = saved_body(project, "Rung")
    check('language="LD2"' in body and all(n in body for n in ("doorShut", "guardClosed", "pumpOn", "lampOn")),
          "LD2: Ctrl+S writes the rung with its four names into the project file")
    session.command("ctrl+F4")
    check(g.wait_for(lambda: session.editors()[0] == 0, 15) and session.alive(),
          "LD2: Ctrl+F4 closes the editor, the IDE lives on")
    check(open_from_tree(session, "Rung", TREE_ROOT) and session.alive(), "LD2: Rung opens again from the tree")
    again = g.wait_for(lambda: (lambda ink: ink[0] > base and ink)(network_ink(session, "ld2-reopened.png")), 15)
    check(again is not None, "LD2: the reopened rung is drawn")
    session.command("ctrl+F4")
    check(g.wait_for(lambda: session.editors()[0] == 0, 15) and session.alive(),
          "LD2: closed again, the IDE lives on")
    finish(session, "LD2")
    code, out = build(project)
    check(code == 0, "LD2: dravonixc builds the project with the new rung (exit code %d%s)" %
          (code, "" if code == 0 else ": " + " | ".join(l for l in out.splitlines() if " => " in l)[:300]))


# ---- FBD

BLOCK_FILL = (148, 181, 218)  # an operator's box
OUTLINE = (0, 200, 0)  # the paste outline (the wire tracking colour)
EDITORS = "720x330+240+270"  # the FBD canvas below the local variables pane, at the default size
OPERATORS_ADD = (40, 681)  # "ADD" in the "Operators and blocks" list, at the default size


def colour_box(shot, rgb, area=EDITORS, least=10):
    """The box around the pixels of a colour in an area of the screenshot: (left, top, width, height) on the
    screen, or None when they are fewer or narrower than `least`."""
    r = subprocess.run(["convert", g.crop(shot, area), "-fill", "black", "+opaque", "rgb(%d,%d,%d)" % rgb, "-trim",
                        "-format", "%X %Y %w %h", "info:"], capture_output=True, text=True)
    m = re.match(r"\+?(-?\d+) \+?(-?\d+) (\d+) (\d+)", r.stdout.strip())
    if not m or int(m.group(3)) < least:
        return None
    x, y = (int(v) for v in area.split("+")[1:])
    return x + int(m.group(1)), y + int(m.group(2)), int(m.group(3)), int(m.group(4))


def block_box(shot):
    """The first operator box in the editors' canvas, or None."""
    return colour_box(shot, BLOCK_FILL)


def steady_box(session, name, rgb, area=EDITORS):
    """The colour's box once two screenshots in a row show it at the same place, or None."""
    seen = []
    g.wait_for(lambda: (seen.append(colour_box(session.shot(name), rgb, area)) or
                        (seen[-1] is not None and seen[-2:] == [seen[-1]] * 2)), 15)
    return seen[-1] if seen else None


def drag(start, end, steps=30):
    """A drag with the left button as a hand makes it: the button goes down on the row, the pointer moves in small
    steps; once the toolkit's drag has begun (its drag window shows) on to the end, where the hand rests a moment
    and the button comes up. (The pauses pace the gesture; the caller waits for the drop's result.)"""
    windows = lambda: set(g.xdo("search", "--onlyvisible", "--class", ".").split())
    before = windows()
    g.xdo("mousemove", "--sync", str(start[0]), str(start[1]))
    g.xdo("mousedown", "1")
    begun = False
    for k in range(1, steps + 1):
        g.xdo("mousemove", "--sync", str(start[0] + (end[0] - start[0]) * k // steps),
              str(start[1] + (end[1] - start[1]) * k // steps))
        if not begun:
            # Past the toolkit's threshold the drag begins: its window shows.
            begun = g.wait_for(lambda: windows() - before, 2 if k < 4 else 10) is not None
        time.sleep(0.05)
    time.sleep(0.3)
    g.xdo("mouseup", "1")


def block_ink(session, name):
    return g.count_colour(g.crop(session.shot(name), EDITORS), BLOCK_FILL)


def fbd_feedback():
    """The FBD editor as a user meets it (Sorter): Ctrl+C and Ctrl+V on its ADD operator say in the status bar
    that the paste waits for its placing click, and the pasted operator's outline follows the pointer over the
    second network; the click pastes it there at once; "ADD" dragged from "Operators and blocks" onto the network
    inserts a third; Ctrl+S writes the three operators into the project file. Screenshots fbd-*.png."""
    session, project = start("fbd_feedback")
    if not session:
        return
    session.focus()
    click_tree(session)
    g.xdo("key", "Home")
    for key in ("Down", "Right", "Down", "Down", "Down", "Return"):  # Programs, Sorter
        g.xdo("key", key)
    if not check(session.wait_editor("Sorter"), "FBD: Sorter opens in its editor"):
        return finish(session, "FBD")
    # The local variables pane fills in after the editor opens and moves the canvas: taken once it stands still.
    box = steady_box(session, "fbd-open.png", BLOCK_FILL)
    if not check(box is not None, "FBD: the ADD operator is drawn (%s)" % (box,)):
        return finish(session, "FBD")
    # The title's letters stand whole in the box's top rows (clipped, "ADD" kept its upper four).
    title = g.crop(os.path.join(session.folder, "fbd-open.png"), "%dx14+%d+%d" % (box[2] - 4, box[0] + 2, box[1] + 2))
    r = subprocess.run(["convert", title, "-depth", "8", "txt:-"], capture_output=True, text=True)
    rows = {int(m.group(1)) for m in re.finditer(r"^\d+,(\d+): \((\d+),(\d+),(\d+)", r.stdout, re.M)
            if int(m.group(2)) + int(m.group(3)) + int(m.group(4)) < 300}
    check(len(rows) >= 6, "FBD: the operator's title is drawn whole (%d rows of letters)" % len(rows))
    one = block_ink(session, "fbd-one.png")
    status = "300x22+0+%d" % (g.geometry(session.window)[1][1] - 24)
    ready = g.crop(session.shot("fbd-ready.png"), status)
    session.click(box[0] + box[2] // 2, box[1] + box[3] // 2)
    check(session.command("ctrl+c") is not None, "FBD: Ctrl+C copies the selected operator")
    check(session.command("ctrl+v") is not None, "FBD: Ctrl+V runs Paste")
    asking = g.wait_for(lambda: g.differing_pixels(ready, g.crop(session.shot("fbd-paste-status.png"), status)) > 50,
                        10)
    check(asking is not None, "FBD: the status bar asks for the placing click")
    # The pointer over the second network, right of its wire: the outline follows it.
    target = (box[0] + 16 * 12, box[1] + 86)
    for k in range(1, 6):
        g.xdo("mousemove", "--sync", str(box[0] + (target[0] - box[0]) * k // 5),
              str(box[1] + (target[1] - box[1]) * k // 5))
    near = "%dx%d+%d+%d" % (160, 100, target[0] - 40, target[1] - 40)
    # The outline's left edge at the grid point nearest the pointer (a cell is 12 pixels), the pointer's row in it.
    at_pointer = lambda b, p: b and abs(b[0] - p[0]) <= 7 and b[1] - 7 <= p[1] <= b[1] + b[3] + 7 and b
    outline = g.wait_for(lambda: colour_box(session.shot("fbd-paste-outline.png"), OUTLINE, near), 10)
    check(outline is not None, "FBD: the pasted operator's outline shows over the second network (%s; screenshot "
          "fbd-paste-outline.png)" % (outline,))
    g.xdo("mousemove", "--sync", str(target[0] + 24), str(target[1] + 12))
    moved = g.wait_for(lambda: at_pointer(colour_box(session.shot("fbd-paste-moved.png"), OUTLINE, near),
                                          (target[0] + 24, target[1] + 12)), 10)
    check(moved is not None, "FBD: the outline moves with the pointer (%s)" % (moved,))
    g.xdo("mousemove", "--sync", str(target[0]), str(target[1]))
    back = g.wait_for(lambda: at_pointer(colour_box(session.shot("fbd-paste-back.png"), OUTLINE, near), target), 10)
    check(back is not None, "FBD: and back to the placing point (%s, pointer %s)" % (back, target))
    session.click(*target)
    pasted = g.wait_for(lambda: block_ink(session, "fbd-pasted.png") > one * 3 // 2, 10)
    check(pasted is not None, "FBD: the click pastes the operator at once (%d to %s box pixels)" % (one, pasted))
    placed = colour_box(os.path.join(session.folder, "fbd-pasted.png"), BLOCK_FILL, near)
    check(placed and back and back[0] <= placed[0] and placed[0] + placed[2] <= back[0] + back[2] and
          back[1] <= placed[1] and placed[1] + placed[3] <= back[1] + back[3],
          "FBD: the operator lands inside the outline shown (%s in %s)" % (placed, back))
    check(g.wait_for(lambda: g.differing_pixels(ready, g.crop(session.shot("fbd-pasted-status.png"), status)) < 50,
                     10) is not None, "FBD: the status bar is ready again")
    # "ADD" from the operators list dropped right of the pasted one.
    drop = (target[0] + 10 * 12, target[1])
    where = "%dx%d+%d+%d" % (100, 60, drop[0] - 20, drop[1] - 30)
    empty = g.crop(session.shot("fbd-two.png"), where)
    drag(OPERATORS_ADD, drop)
    # The new operator, selected (a darker box), where the drag ended.
    dropped = g.wait_for(lambda: (lambda n: n > 600 and n)(
        g.differing_pixels(empty, g.crop(session.shot("fbd-dropped.png"), where))), 10)
    check(dropped is not None, "FBD: ADD dragged from Operators and blocks is inserted where it is dropped (%s "
          "pixels changed; screenshot fbd-dropped.png)" % dropped)
    session.command("ctrl+s")
    body = saved_body(project, "Sorter")
    adds = len(re.findall(r'<operator [^>]*name="ADD"', body))
    check(adds == 3, "FBD: Ctrl+S writes the three ADD operators into the project file (%d)" % adds)
    finish(session, "FBD")


# ---- SFC

def windows_of(session):
    return g.xdo("search", "--onlyvisible", "--pid", session.proc.pid).split()


def new_program(session, name, language_keys, tasks_down=0):
    """Project > New program: the name typed, the language chosen by keys from ST (its default), the task taken
    so many places down its list (the list opened by a click, the pick made with Down and Return); true once the
    new program's editor is the active one."""
    if session.menu_command("Project", "New program...") is None:
        return False
    dialog = g.wait_for(lambda: (g.visible_windows("^New program$") or [None])[0], 15)
    if not dialog:
        return False
    g.xdo("windowactivate", "--sync", dialog)
    g.xdo("type", "--delay", "20", name)
    g.xdo("key", "Tab", *language_keys)
    if tasks_down:
        # The task list opened by a click on its combo (the dialog's third row).
        shown = len(windows_of(session))
        pos, size = g.geometry(dialog)
        session.click(pos[0] + size[0] // 2, pos[1] + 147)
        if not g.wait_for(lambda: len(windows_of(session)) > shown, 10):
            return False
        for _ in range(tasks_down):
            g.xdo("key", "Down")
        g.xdo("key", "Return")
        if not g.wait_for(lambda: len(windows_of(session)) == shown, 10):
            return False
    g.xdo("key", "Return")
    return session.wait_editor(name)


class SfcGrid:
    """The chart's grid on the screen, found from the new chart's initial step (its box of the step colour) in the
    editors' canvas, wherever the docks around the editors put it."""
    CELL = 12  # pixels of a grid cell at the default font
    STEP_FILL = (204, 204, 204)
    ROWS = 28  # the rows the drawn chart takes

    def __init__(self, session):
        self.session = session
        self.origin, self.bottom = None, 0
        # The local variables pane fills in after the editor opens and moves the canvas up: the step is taken
        # once two screenshots in a row show it at the same place.
        found = []
        g.wait_for(lambda: self._settled(found), 15)

    def _settled(self, found):
        shot = self.session.shot("sfc-grid.png")
        found.append(self.step(shot))
        if found[-1] is None or found[-2:] != [found[-1]] * 2:
            return False
        self.origin, self.bottom = found[-1], self.canvas_bottom(shot)
        return True

    @staticmethod
    def canvas_bottom(shot):
        """The bottom of the editors' canvas (the end of the longest white run in a column of it)."""
        runs = dc.Screen(shot).runs(600, (255, 255, 255))
        return max(runs, key=lambda run: run[1] - run[0])[1] if runs else 0

    def fits(self):
        """Whether the chart's rows all show in the canvas."""
        return self.origin is not None and self.origin[1] + self.ROWS * self.CELL < self.bottom

    def step(self, shot):
        """The grid origin from the initial step's box in the canvas of the screenshot, or None."""
        top = dc.editor_text_top(shot)
        area = g.crop(shot, "400x200+240+%d" % top)
        r = subprocess.run(["convert", area, "-fill", "black", "+opaque", "rgb(%d,%d,%d)" % self.STEP_FILL,
                            "-trim", "-format", "%X %Y %w %h", "info:"], capture_output=True, text=True)
        m = re.match(r"\+?(-?\d+) \+?(-?\d+) (\d+) (\d+)", r.stdout.strip())
        # The initial step at (5, 0): its fill starts two pixels inside its box, half a cell below its row.
        if m and int(m.group(3)) > 80:
            left, top = 240 + int(m.group(1)), top + int(m.group(2))
            return left - 2 + (9 * self.CELL) // 2 - 5 * self.CELL, top - 2 - self.CELL // 2
        return None

    def point(self, col, row, dx=2, dy=2):
        return self.origin[0] + col * self.CELL + dx, self.origin[1] + row * self.CELL + dy

    def area(self):
        return "%dx%d+%d+%d" % (30 * self.CELL, self.ROWS * self.CELL, self.origin[0], self.origin[1])


def chart_changes(session, grid, action, name):
    """Runs the action and waits until the chart's picture changes; true when it did."""
    before = g.crop(session.shot(name + "-before.png"), grid.area())
    action()
    return g.wait_for(lambda: g.differing_pixels(
        before, g.crop(session.shot(name + ".png"), grid.area())) > 20, 10) is not None


def sfc_place(session, grid, kind, col, row):
    """Scheme > Object > New > kind, then a click on the grid point: true once the chart shows it."""
    return chart_changes(session, grid, lambda: (session.menu_command("Scheme", "Object", "New", kind),
                                                  session.click(*grid.point(col, row))),
                         "sfc-%s-%d-%d" % (kind.lower(), col, row))


def sfc_branch(session, grid, col, row, command):
    """A click on the transition whose top is at the grid point, then Scheme > Object > Modify > command."""
    session.click(*grid.point(col, row + 1, 0, 6))
    return chart_changes(session, grid, lambda: session.menu_command("Scheme", "Object", "Modify", command),
                         "sfc-branch-%d-%d" % (col, row))


def start_target(image, folder):
    """The simulated target as its own process with the example's identity: (process, communication string or
    None)."""
    sock = os.path.join(folder, "plc.sock")
    daemon = subprocess.Popen([os.path.join(BIN, "qesimtarget"), "--image", image, "--socket", sock, "--state",
                               os.path.join(folder, "state"), "--name", "plc1", "--id", "ArmCortex", "--proc",
                               "ArmCortex", "--comm", "Cpu1"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              text=True)
    ready = daemon.stdout.readline().startswith("ready")
    return daemon, ("SIM:target=plc1#UNIX:" + sock) if ready else None, sock


def active_steps(sock, symbols, pou):
    """Samples of the set of active steps of the POU on the running target, read through its socket (the wire
    format's own reader in programs/dravonixc/tests/simquery.py): a list of frozensets of step names."""
    sys.path.insert(0, os.path.join(g.ROOT, "programs", "dravonixc", "tests"))
    import simquery
    import xml.etree.ElementTree as ElementTree
    # A step's state is "<POU>.SFC_STEP_<length>_<POU>_<length>_<STEP>".
    prefix = pou.upper() + ".SFC_STEP_%d_%s_" % (len(pou), pou.upper())
    steps = {}
    for var in ElementTree.parse(symbols).getroot().iter("var"):
        path = var.get("path", "")
        if path.startswith(prefix):
            steps[path[len(prefix):].split("_", 1)[1]] = int(var.get("addr"), 16)
    target = simquery.Target(sock)
    samples = []
    # All the steps' states in one read: read one by one, a cycle that moves on between two reads shows the old
    # step and the new one active together.
    low = min(steps.values(), default=0)
    span = max(steps.values(), default=0) - low + 1
    try:
        for _ in range(40):
            block = target.read(low, span)
            samples.append(frozenset(n for n, a in steps.items() if block[a - low:a - low + 1] != b"\0"))
            time.sleep(0.013)  # a sample between the task's cycles of 10 ms, not a wait for the program
    finally:
        target.close()
    return samples, sorted(steps)


def sfc_drawn_chart():
    """A chart drawn in the SFC editor as a user draws it: Project > New program "C" in SFC; the initial step
    selected, "Add a step and a transition below the selected step"; a transition under the new step made an
    alternative divergence (two branches), a step on each branch, a transition under them made a convergence
    (its second input lands on the right branch's step and is joined to it), a jump under it whose double click
    opens "SFC Jump properties", Init picked. Ctrl+S saves it with every transition and jump of its own number
    and every wire; the chart closed, the task Fast's popup in the project tree adds C to it. dravonixc builds
    the project with no message and downloads it to the simulated target (qesimtarget, its own process), where
    the active step read through the target's socket changes. Screenshots sfc-*.png."""
    session, project = start("sfc_drawn_chart")
    if not session:
        return
    folder = os.path.dirname(project)
    check(new_program(session, "C", ("Right",)), "SFC: Project > New program \"C\" in SFC opens its chart")
    grid = SfcGrid(session)
    if not check(grid.origin is not None, "SFC: the new chart shows its initial step"):
        return finish(session, "SFC")
    pos, size = g.geometry(session.window)
    if not grid.fits():
        # The local variables pane above the editors leaves the canvas of the window's first size too short for
        # the chart: the window made as tall as the screen below it, the grid found again.
        height = int(g.xdo("getdisplaygeometry").split()[1]) - pos[1]
        g.xdo("windowsize", session.window, size[0], height)
        g.wait_for(lambda: g.geometry(session.window)[1] != size, 10)
        grid = SfcGrid(session)
    if not check(grid.fits(), "SFC: the chart's %d rows show in the editor's canvas (grid at %s, canvas bottom %d)"
                 % (SfcGrid.ROWS, grid.origin, grid.bottom)):
        return finish(session, "SFC")
    session.click(*grid.point(5, 2))
    check(chart_changes(session, grid, lambda: session.menu_command(
        "Scheme", "Object", "New", "Add a step and a transition below the selected step"), "sfc-below"),
        "SFC: a step and a transition are added below Init")
    check(sfc_place(session, grid, "Transition", 5, 13), "SFC: a transition placed under the new step")
    check(sfc_branch(session, grid, 5, 13, "Add pin to divergent transition"),
          "SFC: the transition becomes an alternative divergence")
    check(sfc_place(session, grid, "Step", 5, 16), "SFC: a step on the left branch")
    check(sfc_place(session, grid, "Step", 15, 16), "SFC: a step on the right branch")
    check(sfc_place(session, grid, "Transition", 5, 21), "SFC: a transition under the left branch's step")
    check(sfc_branch(session, grid, 5, 21, "Add pin to convergent transition"),
          "SFC: it becomes the convergence of both branches")
    check(sfc_place(session, grid, "Jump", 5, 24), "SFC: a jump under the convergence")
    session.click(*grid.point(5, 25, 8, 0), repeat=2)
    dialog = g.wait_for(lambda: (g.visible_windows("^SFC Jump properties$") or [None])[0], 10)
    if check(dialog is not None, "SFC: a double click on the jump opens its dialog"):
        pos, _ = g.geometry(dialog)
        at = session.mark()
        session.click(pos[0] + 30, pos[1] + 53)  # the list's first step, Init
        g.xdo("key", "Return")
        check(g.wait_for(lambda: not g.visible_windows("^SFC Jump properties$"), 10) and
              session.wait_log(r"^loop\tmain$", at, 10), "SFC: Init picked, the dialog closes")
    session.shot("sfc-drawn.png")
    session.command("ctrl+s")
    body = saved_body(project, "C")
    numbers = sorted(re.findall(r'<transition name="(\d+)"', body))
    check(numbers == ["1", "2", "3"], "SFC: the saved transitions are numbered 1, 2, 3 (%s)" % numbers)
    check(re.search(r'<jump name="[1-9]\d*"[^>]*target="Init"', body) is not None,
          "SFC: the saved jump has a number of its own and leads to Init")
    check(body.count("<connection ") == 8 and "TR:0" not in body and 'initial="true">\n<input' not in body,
          "SFC: every wire drawn is saved (%d), none names TR:0, Init has no input" % body.count("<connection "))
    session.command("ctrl+F4")
    check(g.wait_for(lambda: session.editors()[0] == 0, 15), "SFC: Ctrl+F4 closes the chart")
    if g.geometry(session.window)[1] != size:
        # The window's first size back for the project tree's pane the walk below is measured on.
        g.xdo("windowsize", session.window, *size)
        g.wait_for(lambda: g.geometry(session.window)[1] == size, 10)
    # The task Fast runs C: its popup in the project tree, "Add program", C picked in the list, OK.
    point = tree_walk(session, "Fast", TREE_ROOT) is not None and selected_tree_point(session, "sfc-tree.png")
    if check(point, "SFC: the task Fast is found in the project tree"):
        at = session.mark()
        session.click(*point, button=3)
        menu = session.wait_menu(at)
        check(menu and session.run_in_menu(menu, ["Add program"]), "SFC: the task's popup runs Add program")
        browser = g.wait_for(lambda: (g.visible_windows("^Object browser$") or [None])[0], 10)
        if browser:
            # The list of programs, by name (BeltControl, C, Lift ...): a click into the list (just above its bottom
            # edge, 73 pixels above the dialog's) gives it the focus, Home and Down choose C, Return takes it.
            pos, size = g.geometry(browser)
            session.click(pos[0] + 60, pos[1] + size[1] - 85)
            g.xdo("key", "Home")
            g.xdo("key", "Down")
            session.shot("sfc-browser.png")
            at = session.mark()
            g.xdo("key", "Return")
            g.wait_for(lambda: not g.visible_windows("^Object browser$"), 10)
            session.wait_log(r"^loop\tmain$", at, 10)
    session.menu_command("File", "Save project")
    check(re.search(r'<task name="Fast"[^>]*>(\s*<program name="\w+"></program>)*\s*<program name="C"></program>',
                    open(project, encoding="utf-8").read()) is not None, "SFC: the saved project runs C in Fast")
    finish(session, "SFC")
    code, out = build(project)
    messages = [line for line in out.splitlines() if " => " in line or "warning " in line]
    check(code == 0 and "0 warning(s), 0 error(s)" in out and not messages,
          "SFC: dravonixc builds the drawn chart with no message (exit code %d%s)" %
          (code, "" if not messages else ": " + " | ".join(messages)[:300]))
    daemon, comm, sock = start_target(os.path.join(folder, "conveyor.imgx"), folder)
    if not check(comm is not None, "SFC: the simulated target starts"):
        daemon.kill()
        return
    try:
        r = subprocess.run([os.path.join(BIN, "dravonixc"), project, "/DR", "/F:" + comm], capture_output=True,
                           text=True, timeout=300)
        check(r.returncode == 0, "SFC: dravonixc downloads the chart to the target (exit code %d)" % r.returncode)
        samples, steps = active_steps(sock, os.path.join(folder, "conveyor.sym.xml"), "C")
        # A read between a step's end and the next one's start (within a cycle) sees none.
        seen = sorted({", ".join(sorted(sample)) for sample in samples if sample})
        check(len(steps) == 4 and len(seen) > 1 and all(len(sample) <= 1 for sample in samples),
              "SFC: on the target at most one step of %s is active at a time and the active step changes (%s)" %
              (steps, " / ".join(seen)))
    finally:
        daemon.kill()
        daemon.wait()


ALL = ["full_screen_button", "ld2_new_pou", "fbd_feedback", "sfc_drawn_chart"]


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in sys.argv[3:] or ALL:
        began = time.monotonic()
        globals()[name]()
        print("time %s: %.1f s" % (name, time.monotonic() - began), flush=True)
    return checks.summary()


if __name__ == "__main__":
    sys.exit(main())
