#!/usr/bin/env python3
"""The resource editors and the procedure editor, driven from outside under an Xvfb of its own: bin/skevora on a
copy of the HMI example. Each editor is opened as a user opens it, from the project tree: a click gives the tree the
keyboard, Home, Down and Right walk it to the row (the designer's trace at level 0x100 names the row each key
selected), Return opens it. Every step waits for a state the trace or the screen shows, never for a time.

- the string table: a caption typed into its cell; String > Insert... (its menu joins the menu bar) adds a row,
  given an id and a text;
- the global variables: Variables > Insert... declares Speed, its init value 7 typed in the cell's "..." dialog;
  Level's size set to 5 elements and Mode's address to a memory word through their "..." dialogs; Variables >
  Groups... adds the group Drives;
- the procedure CountUp of the page Main: "VAR" typed into it refuses the save with the keyword and its line and
  keeps the text; corrected to count by two;
- the enumeration Modes (Records > Insert...), the expressions (Expressions > New expression...), the font styles,
  the image list Lamp, the set Motors and the bitmap Logo open with their titles;
- Project > Save project, and the page source read back with xmllint holds every edit; Build > Options... at 12
  points widens the procedure's text.

The check "hosted" walks the same road in dravonix, whose profile makes the page project beside a copy of the PLC
example (the HMI example with the language English): from the Resources pane the string table's caption typed and
String > Insert... run from the IDE's menu bar (Alt+S), Variables > Insert... declaring Speed with its init value 7
through the cell's "...", the procedure CountUp changed to count by two and printed by File > Print to a PDF file
(pdftotext reads it back); File > Save, the page source read back with xmllint; "SkevoraStudio.CompileAndDownload"
through the automation object onto a qesimtarget daemon, where Counter is even and grows between two reads 200 ms
apart; File > Options > Text Editors at 12 points: the open procedure's lines grow apart (a screenshot probe). The
check "drags" drags as a hand does, in dravonix on a page project given the field device "Drive": the parameter
Speed from the "Parameters" pane onto the set Motors, the procedure's row of the project tree onto its text; File >
Save writes both. Screenshots editors-hosted-*.png (the variables editor's editors-hosted-variables*.png) and
editors-drag-*.png.

Screenshots in <work>/editors-*.png.

    editors_checks.py <bin folder> <work folder> [check...]"""
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "shell", "gui", "tests"))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
import tree_checks as tc  # noqa: E402  (the menu record's driver)

ide = dc.ide
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows
WORK = dc.WORK
SELECTED = "SkevoraStudio: project tree: selected "
GRID = re.compile(r"SkevoraStudio: editor grid: (.*?): (\d+) rows at (-?\d+),(-?\d+) header (\d+) row (\d+) "
                  r"margin (\d+) columns ([\d,]*)")


class Editors:
    """One run of bin/skevora on a copy of the HMI example, and what the trace tells of it."""

    def __init__(self, run=None, pagx=None):
        """bin/skevora on a copy of the HMI example; or the run given (a dravonix) and its page source."""
        if run:
            self.run, self.pagx = run, pagx
            return
        root, program = dc.sk.install("editors", "")
        self.pajx = dc.hmi_example(os.path.join(root, "hmi"))
        self.pagx = os.path.join(os.path.dirname(self.pajx), "counter.pagx")
        self.run = dc.Skevora(root, program, self.pajx)

    def lines(self, prefix):
        return [line.split(prefix, 1)[1] for line in self.run.trace().splitlines() if prefix in line]

    def selected(self):
        found = self.lines(SELECTED)
        return len(found), (found[-1] if found else None)

    def tree_place(self):
        found = re.findall(r"SkevoraStudio: project tree: (\d+) nodes at (-?\d+),(-?\d+) size (\d+)x(\d+)",
                           self.run.trace())
        for nodes, x, y, width, height in reversed(found):
            if int(nodes) > 0 and int(width) > 20 and int(height) > 20:
                return int(x), int(y), int(width), int(height)
        return None

    def selected_row(self, shot):
        """The screen middle of the tree's selected row, found by the selection's colour in a screenshot: (x, y), or
        None."""
        import open_checks as oc
        place = self.tree_place()
        return oc.selected_row(self.run, place, shot) if place else None

    def key(self, key):
        """A key to the tree that moves its selection: the row it came to (None when it did not move)."""
        count, _ = self.selected()
        xdo("key", key)
        moved = wait_for(lambda: self.selected()[0] > count, 10)
        return self.selected()[1] if moved else None

    def walk(self, *path):
        """Selects the row at the path of labels below the project's row: True when it is selected."""
        place = self.tree_place()
        if not place:
            return False
        x, y, _, _ = place
        # A click on the first row shown gives the tree the keyboard; Home selects the project's row.
        xdo("mousemove", x + 60, y + 10, "click", "1")
        if not wait_for(lambda: (self.selected()[1] or "").endswith("Project"), 3):
            xdo("key", "Home")
            if not wait_for(lambda: (self.selected()[1] or "").endswith("Project"), 10):
                return False
        for depth, label in enumerate(path):
            for _ in range(80):
                if self.selected()[1] == label:
                    break
                if self.key("Down") is None:
                    return False
            else:
                return False
            # "+" expands the row (the selection stays), Down comes to its first child.
            if depth < len(path) - 1:
                xdo("key", "KP_Add")
                if self.key("Down") is None:
                    return False
        return True

    def open(self, path, title, menus=None):
        """Walks to the row and opens it with Return: True when the editor of the title shows (and its menus joined
        the menu bar)."""
        opened = len(self.lines("SkevoraStudio: editor opened: "))
        joined = len(self.lines("SkevoraStudio: editor menus: "))
        if not self.walk(*path):
            check(False, "editors: the tree walks to %s (at %s)" % (" > ".join(path), self.selected()[1]))
            return False
        xdo("key", "Return")
        shown = wait_for(lambda: title in self.lines("SkevoraStudio: editor opened: ")[opened:], 20)
        check(shown is not None, "editors: %s opens %s (%s)" % (" > ".join(path), title,
                                                               self.lines("SkevoraStudio: editor opened: ")[-1:]))
        if shown and menus:
            joined = wait_for(lambda: [m for m in self.lines("SkevoraStudio: editor menus: ")[joined:]
                                       if m.startswith(menus + " at ")], 10)
            check(joined is not None, "editors: its menu %s joins the menu bar" % menus)
        return shown is not None

    def grid(self, title):
        """The last traced place of the editor's grid: (rows, x, y, header, row height, margin, widths)."""
        found = [m for m in GRID.findall(self.run.trace()) if m[0].rstrip("*") == title.rstrip("*")]
        if not found:
            return None
        _, rows, x, y, header, row, margin, widths = found[-1]
        return int(rows), int(x), int(y), int(header), int(row), int(margin), [int(w) for w in widths.split(",") if w]

    def rows(self, title):
        place = self.grid(title)
        return place[0] if place else -1

    def cell(self, title, row, col, button=False):
        """The screen point of a cell's middle, or of its "..." button."""
        rows, x, y, header, height, margin, widths = self.grid(title)
        left = x + margin + sum(widths[:col])
        return (left + widths[col] - 8 if button else left + widths[col] // 2), y + header + row * height + height // 2

    def titled(self, title):
        return wait_for(lambda: any(t == title for t in self.lines("SkevoraStudio: editor title: ")), 10)

    def type_into(self, title, row, col, text):
        """Double-click on the cell opens its editor; the text typed over what it held, Return stores it."""
        x, y = self.cell(title, row, col)
        xdo("mousemove", x, y, "click", "--repeat", "2", "--delay", "80", "1")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "20", text)
        xdo("key", "Return")

    def menu(self, item, items):
        """The active editor's own menu in the menu bar (where the trace says it joined) and its item of that index
        (of that many): F10 opens the bar's first menu, Right goes on to the next, each key waiting for the menu it
        opened to show (a popup window that was not there); the item is clicked where it stands in that window."""
        joined = self.lines("SkevoraStudio: editor menus: ")
        at = re.search(r" at (\d+) of \d+$", joined[-1]) if joined else None
        base = popups()
        shown = set()
        for key in ["F10"] + ["Right"] * (int(at.group(1)) if at else 0):
            xdo("key", key)
            before = shown
            shown = wait_for(lambda: (lambda new: new if new and not new & before else None)(popups() - base), 10)
            if not shown:
                return False
        (x, y), (width, height) = ide.geometry(sorted(shown)[-1])
        if x is None or not height:
            return False
        # The items share the popup's height inside its frame of a few pixels.
        pad = 4
        xdo("mousemove", x + width // 2, int(y + pad + (height - 2 * pad) * (2 * item + 1) / (2 * items)), "click", "1")
        return wait_for(lambda: not (popups() - base), 10) is not None

    def dialog(self, pattern, seconds=15):
        """The dialog's window once it shows, given the keyboard (xdotool waits until the focus is there)."""
        window = wait_for(lambda: (visible_windows(pattern) or [None])[0], seconds)
        if window:
            xdo("windowfocus", "--sync", window)
        return window

    def shown_at(self, kind):
        """The place of the last document of the class traced as shown: (x, y, width, height), or None."""
        found = re.findall(r'SkevoraStudio: document (?:shown|raised): %s ".*?" at (-?\d+),(-?\d+) size (\d+)x(\d+)'
                           % kind, self.run.trace())
        return tuple(int(v) for v in found[-1]) if found else None

    def shot(self, name):
        path = os.path.join(WORK, name)
        subprocess.run(["import", "-window", "root", path], check=False)
        return path

    def source(self, xpath):
        return subprocess.run(["xmllint", "--xpath", xpath, self.pagx], capture_output=True, text=True).stdout


def popups():
    """The visible top windows (a menu opened is one more)."""
    return set(xdo("search", "--onlyvisible", "--maxdepth", "1", "--name", "").split())


def text_right(path):
    """The right end of the procedure's first line in a screenshot: the last column of dark (text) pixels in its
    rows, right of the line numbers."""
    probe = ("from PIL import Image\n"
             "im = Image.open(%r).convert('L')\n"
             "cols = [x for x in range(330, 1000) if any(im.getpixel((x, y)) < 96 for y in range(84, 96))]\n"
             "print(max(cols) if cols else 0)\n") % path
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
    out = subprocess.run([python, "-c", probe], capture_output=True, text=True).stdout.strip()
    return int(out or 0)


def no_toolkit_warnings(run, name):
    """None of the toolkit's complaints in the run's output."""
    warnings = run.toolkit_warnings()
    check(not warnings, "%s: no toolkit warnings (%s)" % (name, warnings[:3]))


def user_drag(start, end, done, tries=3):
    """A drag with the left button as a hand makes it: pressed on the start, moved a few pixels there first (a list
    or tree starts its drag after three moves over itself: a first step that leaves it starts nothing), then on to
    the end in steps, released there. Made again while done() does not answer (a drop lost on a loaded machine,
    released before the target answered): done()'s answer, or None."""
    (x1, y1), (x2, y2) = start, end
    for _ in range(tries):
        xdo("mousemove", "--sync", x1, y1)
        xdo("mousedown", "1")
        for i in range(1, 5):
            xdo("mousemove", "--sync", x1 - 2 * i, y1)
            time.sleep(0.05)
        x0 = x1 - 8
        for i in range(1, 13):
            xdo("mousemove", "--sync", x0 + (x2 - x0) * i // 12, y1 + (y2 - y1) * i // 12)
            time.sleep(0.05)
        # Over the target a little longer: it answers each move with whether it takes the drop.
        for dx in (2, -2, 0):
            xdo("mousemove", "--sync", x2 + dx, y2)
            time.sleep(0.1)
        xdo("mouseup", "1")
        answer = wait_for(done, 10)
        if answer:
            return answer
    return None


def string_table(e):
    title = "String table (English)"
    if not e.open(["Resources [English]", "String table"], title, "&String"):
        return
    e.shot("editors-string-table.png")
    rows = e.rows(title)
    check(rows >= 4, "editors: the string table shows the example's strings (%d rows)" % rows)
    # The caption of IDS_TITLE (the first row) typed over: the table and the project become modified.
    e.type_into(title, 0, 1, "Conveyor A")
    check(e.titled(title + "*"), "editors: an edited caption marks the string table modified")
    check(wait_for(lambda: e.run.title().startswith("Skevora*"), 10) is not None,
          "editors: and the page project (%s)" % e.run.title())
    # String > Insert... from the menu bar: a row more, then its id and text typed.
    e.menu(0, 2)
    check(wait_for(lambda: e.rows(title) == rows + 1, 10) is not None,
          "editors: String > Insert... adds a row (%d)" % e.rows(title))
    e.type_into(title, rows, 0, "IDS_FRESH")
    e.type_into(title, rows, 1, "Fresh text")
    e.shot("editors-string-edited.png")


def variables(e):
    title = "Global variables"
    if not e.open(["Global variables"], title, "V&ariables"):
        return
    rows = e.rows(title)
    check(rows == 8, "editors: the global variables editor lists the example's eight (%d)" % rows)
    e.shot("editors-variables.png")
    # Variables > Insert...: the "Variable" dialog declares Speed as an INT.
    e.menu(0, 3)
    dialog = e.dialog("^Variable$")
    check(dialog is not None, "editors: Variables > Insert... shows the new variable dialog")
    if not dialog:
        return
    xdo("type", "--delay", "20", "Speed")
    xdo("key", "Tab", "ctrl+a")
    xdo("type", "--delay", "20", "INT")
    xdo("key", "Return")
    check(wait_for(lambda: e.rows(title) == rows + 1, 10) is not None,
          "editors: Speed is a row more (%d)" % e.rows(title))
    # Its init value through the cell's "...": 7.
    columns = {"type": 1, "address": 2, "group": 3, "size": 4, "init": 5}
    x, y = e.cell(title, rows, columns["init"], button=True)
    xdo("mousemove", x, y, "click", "1")
    dialog = e.dialog("^Init values for: Speed")
    check(dialog is not None, "editors: the init value's ... shows its dialog")
    if dialog:
        e.shot("editors-init-value.png")
        xdo("key", "ctrl+a")
        xdo("type", "7")
        xdo("key", "alt+o")
        check(wait_for(lambda: not visible_windows("^Init values for"), 10) is not None,
              "editors: OK takes the init value")
    # Level (row 2): its size through the "...": an array of 5.
    x, y = e.cell(title, 2, columns["size"], button=True)
    xdo("mousemove", x, y, "click", "1")
    dialog = e.dialog("^Size of Variable$")
    check(dialog is not None, "editors: the size's ... shows its dialog")
    if dialog:
        e.shot("editors-size.png")
        # "Scalar" has the keyboard: Down chooses "Array / Matrix", Tab goes on to the number of elements; OK.
        xdo("key", "Down", "Tab", "ctrl+a")
        xdo("type", "5")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Size of Variable$"), 10) is not None,
              "editors: OK takes the size")
    # Mode (row 5): its address through the "...": a memory word at index 4.
    x, y = e.cell(title, 5, columns["address"], button=True)
    xdo("mousemove", x, y, "click", "1")
    dialog = e.dialog("^Variable address$")
    check(dialog is not None, "editors: the address's ... shows its dialog")
    if dialog:
        # Automatic off (the first control has the keyboard), word size, memory; the index typed.
        xdo("key", "space", "alt+w", "alt+m")
        e.shot("editors-address.png")
        # From the memory radio on to the data block's edit, then the index's.
        xdo("key", "Tab", "Tab", "ctrl+a")
        xdo("type", "4")
        e.shot("editors-address-typed.png")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Variable address$"), 10) is not None,
              "editors: OK takes the address")
    # Variables > Groups...: the group Drives added.
    e.menu(2, 3)
    dialog = e.dialog("^Variables groups$")
    check(dialog is not None, "editors: Variables > Groups... shows the groups dialog")
    if dialog:
        xdo("type", "--delay", "20", "Drives")
        xdo("key", "Return")
        e.shot("editors-groups.png")
        xdo("key", "alt+o")
        check(wait_for(lambda: not visible_windows("^Variables groups$"), 10) is not None,
              "editors: OK closes the groups dialog")
    e.shot("editors-variables-edited.png")


def procedure(e):
    title = "CountUp - [Main]"
    if not e.open(["Pages", "Main", "Local procedures", "CountUp"], title):
        return
    e.shot("editors-procedure.png")
    # A reserved keyword typed into the procedure's first line: the save is refused with the keyword and its line.
    # A click into the text gives it the keyboard (the tree keeps it after Return).
    place = e.shown_at("CSTDoc")
    check(place is not None, "editors: the procedure's window is traced")
    if not place:
        return
    x, y, width, height = place
    xdo("mousemove", x + width // 2, y + height // 2, "click", "1")
    xdo("key", "ctrl+Home")
    xdo("type", "VAR ")
    check(e.titled(title + "*"), "editors: typing marks the procedure modified")
    boxes = len(e.lines("SkevoraStudio: box: "))
    xdo("key", "ctrl+s")
    check(wait_for(lambda: "Illegal keyword: 'VAR' at line 1" in "".join(e.lines("SkevoraStudio: box: ")[boxes:]),
                   15) is not None, "editors: saving a procedure with VAR shows the keyword and its line")
    e.shot("editors-keyword.png")
    xdo("key", "Return")
    check(wait_for(lambda: "Error on save the project. (Code error: 5)" in "".join(
        e.lines("SkevoraStudio: box: ")[boxes:]), 15) is not None, "editors: the frame reports the save as not done")
    xdo("key", "Return")
    check(e.run.title().startswith("Skevora*"), "editors: the refused save keeps the project modified")
    # Corrected (the caret stands after "VAR ") and changed to count by two.
    xdo("key", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "End", "BackSpace", "BackSpace")
    xdo("type", "2;")


def other_editors(e):
    resources = "Resources [English]"
    # The first item of each menu adds a row (the Records menu has five items, a separator among them).
    cases = [([resources, "Enumeratives", "Modes"], "Enumeratives - [Modes] (English)", "&Records", (0, 4.5)),
             ([resources, "Expressions"], "Expressions", "&Expressions", (0, 2)),
             ([resources, "Font styles"], "Font styles", "&Font styles", (0, 4.5)),
             ([resources, "Image lists", "Lamp"], "Image lists - [Lamp] ", None, None),
             ([resources, "Sets", "Motors"], "Sets - [Motors] ", None, None),
             ([resources, "Bitmaps", "Logo"], None, None, None)]
    for path, title, menus, letter in cases:
        if title is None:
            # The bitmap's title carries its size.
            opened = len(e.lines("SkevoraStudio: editor opened: "))
            if e.walk(*path):
                xdo("key", "Return")
            shown = wait_for(lambda: [t for t in e.lines("SkevoraStudio: editor opened: ")[opened:]
                                      if t.startswith("Logo [w:")], 20)
            check(shown is not None, "editors: Bitmaps > Logo shows the bitmap (%s)" % shown)
            e.shot("editors-bitmap.png")
            continue
        if not e.open(path, title, menus):
            continue
        name = re.sub(r"[^a-z]+", "-", path[-1].lower()).strip("-")
        e.shot("editors-%s.png" % name)
        if letter:
            rows = e.rows(title)
            e.menu(*letter)
            check(wait_for(lambda: e.rows(title) == rows + 1, 10) is not None,
                  "editors: %s's first command adds a row (%d, then %d)" % (menus, rows, e.rows(title)))
            e.shot("editors-%s-added.png" % name)


def saved(e):
    xdo("key", "ctrl+s")
    check(wait_for(lambda: not e.run.title().startswith("Skevora*"), 15) is not None,
          "editors: Project > Save project saves (%s)" % e.run.title())
    caption = e.source("string(//LANG[@descr='English']/STRINGTABLE/VAL[@id='IDS_TITLE'])").strip()
    check(caption == "Conveyor A", "editors: the page source holds the edited caption (%r)" % caption)
    fresh = e.source("string(//LANG[@descr='English']/STRINGTABLE/VAL[@id='IDS_FRESH'])").strip()
    check(fresh == "Fresh text", "editors: and the inserted string (%r)" % fresh)
    script = e.source("string(//PAGE[@name='Main']/SCRIPT)")
    check("Counter := Counter + 2;" in script and "VAR " not in script.split("PROGRAM CountUp")[-1],
          "editors: the page source holds the procedure's edit (%r)" % script[-80:])
    globals_ = e.source("string(/*/SCRIPT)") or e.source("string(//SCRIPT[contains(., 'Setpoint')])")
    check(re.search(r"Speed\s*:\s*INT\s*:=\s*7\s*;", globals_) is not None,
          "editors: the inserted Speed with its init value 7 is saved (%r)" % globals_[:300])
    check(re.search(r"Level\s*:\s*ARRAY\s*\[\s*0\s*\.\.\s*4\s*\]\s*OF\s*INT", globals_) is not None,
          "editors: Level is saved as an array of 5")
    check(re.search(r"Mode\s+AT\s+%MW", globals_) is not None, "editors: Mode is saved at a memory word address")


def font_size(e):
    before = text_right(e.shot("editors-font-before.png"))
    xdo("key", "alt+b", "t")
    sheet = e.dialog("^Program options$")
    check(sheet is not None, "editors: Build > Options... shows the program options")
    if not sheet:
        return
    e.shot("editors-options.png")
    # The size list (Tab from the font names) to 12, the next entry; Return accepts the sheet.
    xdo("key", "Tab", "space", "Down", "Return")
    xdo("key", "Return")
    check(wait_for(lambda: not visible_windows("^Program options$"), 10) is not None, "editors: OK closes the sheet")
    after = wait_for(lambda: (lambda r: r if r > before + 20 else None)(text_right(e.shot("editors-font.png"))), 10)
    check(after is not None, "editors: the procedure's first line grows with the font (right end %s, then %s)"
          % (before, after))


def editors():
    e = Editors()
    check(e.run.window is not None, "editors: skevora's window shows")
    if e.run.window is None:
        return
    try:
        check(wait_for(lambda: e.run.title() == "Skevora - " + e.pajx, 30) is not None, "editors: the project opens")
        check(wait_for(e.tree_place, 30) is not None, "editors: the project tree is shown")
        string_table(e)
        variables(e)
        procedure(e)
        other_editors(e)
        saved(e)
    finally:
        e.run.proc.kill()
        e.run.proc.wait()


# ---- the same road in dravonix, whose profile opens the page project beside the PLC example


def line_pitch(path, place):
    """The distance in pixels between the tops of the first two text lines of the procedure's window in a
    screenshot: rows holding dark (text) pixels right of the line numbers, grouped into lines."""
    x, y, width, height = place
    probe = ("from PIL import Image\n"
             "im = Image.open(%r).convert('L')\n"
             "x0, y0, x1, y1 = %d, %d, %d, %d\n"
             "rows = [y for y in range(y0, y1) if any(im.getpixel((x, y)) < 96 for x in range(x0, x1))]\n"
             "tops = [y for y in rows if y - 1 not in rows]\n"
             "print(tops[1] - tops[0] if len(tops) > 1 else 0)\n") % (path, x + 60, y + 2, x + min(width, 500),
                                                                    y + min(height, 200))
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
    out = subprocess.run([python, "-c", probe], capture_output=True, text=True).stdout.strip()
    return int(out or 0)


def hosted_string_table(e, driver):
    title = "String table (English)"
    if not e.open(["Resources [English]", "String table"], title, "&String"):
        return
    rows = e.rows(title)
    e.type_into(title, 0, 1, "Conveyor A")
    check(e.titled(title + "*"), "hosted editors: an edited caption marks the string table modified")
    # String > Insert... from the IDE's menu bar, walked by keys.
    ran = driver.menu_command("String", "Insert...")
    check(ran is not None and wait_for(lambda: e.rows(title) == rows + 1, 10) is not None,
          "hosted editors: String > Insert... adds a row (%s, %d rows)" % (ran, e.rows(title)))
    e.type_into(title, rows, 0, "IDS_FRESH")
    e.type_into(title, rows, 1, "Fresh text")
    e.shot("editors-hosted-string-table.png")


def hosted_variables(e, driver):
    title = "Global variables"
    if not e.open(["Global variables"], title, "V&ariables"):
        return
    rows = e.rows(title)
    check(rows == 8, "hosted editors: the global variables editor lists the example's eight (%d)" % rows)
    e.shot("editors-hosted-variables.png")
    ran = driver.menu_command("Variables", "Insert...", until=lambda: visible_windows("^Variable$"))
    dialog = e.dialog("^Variable$")
    check(ran is not None and dialog is not None, "hosted editors: Variables > Insert... shows the new variable dialog")
    if not dialog:
        return
    xdo("type", "--delay", "20", "Speed")
    xdo("key", "Tab", "ctrl+a")
    xdo("type", "--delay", "20", "INT")
    xdo("key", "Return")
    check(wait_for(lambda: e.rows(title) == rows + 1, 10) is not None,
          "hosted editors: Speed is a row more (%d)" % e.rows(title))
    x, y = e.cell(title, rows, 5, button=True)
    xdo("mousemove", x, y, "click", "1")
    dialog = e.dialog("^Init values for: Speed")
    check(dialog is not None, "hosted editors: the init value's ... shows its dialog")
    if dialog:
        xdo("key", "ctrl+a")
        xdo("type", "7")
        xdo("key", "alt+o")
        check(wait_for(lambda: not visible_windows("^Init values for"), 10) is not None,
              "hosted editors: OK takes the init value")
    e.shot("editors-hosted-variables-edited.png")


def hosted_procedure(e):
    """CountUp opened and changed to count by two: the traced place of its window, or None."""
    title = "CountUp - [Main]"
    if not e.open(["Pages", "Main", "Local procedures", "CountUp"], title):
        return None
    place = wait_for(lambda: e.shown_at("CSTDoc"), 10)
    check(place is not None, "hosted editors: the procedure's window is traced")
    if not place:
        return None
    x, y, width, height = place
    xdo("mousemove", x + width // 2, y + height // 2, "click", "1")
    xdo("key", "ctrl+Home", "End", "BackSpace", "BackSpace")
    xdo("type", "2;")
    check(e.titled(title + "*"), "hosted editors: typing marks the procedure modified")
    e.shot("editors-hosted-procedure.png")
    return place


def hosted_print(e, driver, docs):
    """File > Print of the active procedure editor, to a PDF file through the print dialog's file printer."""
    ran = driver.menu_command("File", "Print...", until=lambda: visible_windows("^Print$"))
    shown, pdf = ide.printed_to_pdf(e.run, docs, 40, "editors-hosted-print.png")
    check(ran is not None and shown, "hosted editors: File > Print shows the print dialog (%s)" % ran)
    check(pdf is not None, "hosted editors: the procedure is printed to a PDF file")
    if pdf:
        text = wait_for(lambda: subprocess.run(["pdftotext", "-layout", pdf, "-"], capture_output=True,
                                               text=True).stdout, 10) or ""
        check("Counter := Counter + 2;" in text and "Ticks := Ticks + 1;" in text,
              "hosted editors: pdftotext finds the procedure's text (%r)" % text[:200])
        check("Project : conveyor" in text and "CountUp - [Main]*" not in text,
              "hosted editors: the page's header names the page project and the procedure without its mark")


def hosted_saved(e, driver):
    before = open(e.pagx, "rb").read()
    ran = driver.menu_command("File", "Save project")
    check(ran is not None and wait_for(lambda: open(e.pagx, "rb").read() != before, 20) is not None,
          "hosted editors: File > Save writes the page source (%s)" % ran)
    caption = e.source("string(//LANG[@descr='English']/STRINGTABLE/VAL[@id='IDS_TITLE'])").strip()
    check(caption == "Conveyor A", "hosted editors: the page source holds the edited caption (%r)" % caption)
    fresh = e.source("string(//LANG[@descr='English']/STRINGTABLE/VAL[@id='IDS_FRESH'])").strip()
    check(fresh == "Fresh text", "hosted editors: and the inserted string (%r)" % fresh)
    script = e.source("string(//PAGE[@name='Main']/SCRIPT)")
    check("Counter := Counter + 2;" in script, "hosted editors: and the procedure's edit (%r)" % script[-80:])
    globals_ = e.source("string(/PRJ_RESOURCES/SCRIPT)")
    check(re.search(r"Speed\s*:\s*INT\s*:=\s*7\s*;", globals_) is not None,
          "hosted editors: and Speed with its init value 7 (%r)" % globals_[:300])


def hosted_build(e, comm, symbols):
    """The build and download by the automation object; Counter read twice 200 ms apart on the target."""
    check(dc.designer_idle(e.run), "hosted editors: the designer runs no background task")
    answer = dc.client(e.run, "call", "SkevoraStudio.CompileAndDownload", "b:1", "b:0")
    check(answer == "result true", "hosted editors: CompileAndDownload answers TRUE (%s)" % answer)
    if not comm:
        return
    watch = subprocess.run([sys.executable, os.path.join(dc.ROOT, "programs", "dravonixc", "tests", "simquery.py"),
                            "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Counter", "--interval", "0.2"],
                           capture_output=True, text=True)
    values = re.search(r": (-?\d+), \d+ ms later (-?\d+)", watch.stdout)
    first, second = (int(values.group(1)), int(values.group(2))) if values else (None, None)
    check(values is not None and first % 2 == 0 and second % 2 == 0 and second > first,
          "hosted editors: Counter is even and grows by twos on the target (%s)" % watch.stdout.strip())


def hosted_font(e, driver, place, config):
    """File > Options > Text Editors, size 12: the open procedure's lines are drawn further apart."""
    before = line_pitch(e.shot("editors-hosted-font-before.png"), place)
    ran = driver.menu_command("File", "Options...", until=lambda: visible_windows("^Program options$"))
    sheet = e.dialog("^Program options$", 30)
    check(ran is not None and sheet is not None, "hosted editors: File > Options shows the program options")
    if not sheet:
        return
    shown = popups()
    # The second tab, "Text Editors", clicked (offsets from the sheet's corner at its default size); the code
    # editors' size list opened by a click, from 8 four entries down to 12; OK at the bottom right corner.
    (sx, sy), size = ide.geometry(sheet)
    xdo("mousemove", sx + 150, sy + 24, "click", "1")
    xdo("mousemove", sx + 80, sy + 206, "click", "1")
    listed = wait_for(lambda: (lambda new: new or None)(popups() - shown), 10)
    e.shot("editors-hosted-options.png")
    if listed:
        xdo("key", "Down", "Down", "Down", "Down", "Return")
        wait_for(lambda: not (popups() - shown), 10)
    e.shot("editors-hosted-options-12.png")
    xdo("mousemove", sx + size[0] - 52, sy + size[1] - 23, "click", "1")
    check(wait_for(lambda: not visible_windows("^Program options$"), 10) is not None,
          "hosted editors: OK closes the sheet")
    stored = ide.profile(config).get("Settings", "TxtFontDim", fallback="")
    check(stored == "120", "hosted editors: the sheet stores the size 12 (%r)" % stored)
    after = wait_for(lambda: (lambda p: p if p > before else None)(line_pitch(e.shot("editors-hosted-font.png"),
                                                                              place)), 10)
    check(after is not None, "hosted editors: the procedure's lines grow apart with the font (%s, then %s)"
          % (before, after))


def hosted():
    root, program = dc.sk.install("editorshosted", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    config = os.path.join(root, "config")
    # The print dialog's file printer writes into the documents folder.
    docs = os.path.join(root, "docs")
    os.makedirs(docs)
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="%s"\n' % docs)
    daemon, comm, folder = ide.start_daemon(os.path.join(dc.ROOT, "examples", "conveyor", "target", "hmi",
                                                         "hmi.imgx"))
    check(comm is not None, "hosted editors: the simulated target starts")
    path = dc.conveyor(root, comm=comm or "")
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN", env={"DRAVONIX_MENU_LOG": menu_log})
    hmi = os.path.join(root, "conveyor", "HMI")
    e = Editors(run, os.path.join(hmi, "conveyor.pagx"))
    try:
        opened = run.wait_frame() is not None and dc.page_project_open(run, os.path.join(hmi, "conveyor.pajx"))
        check(opened is not None and dc.designer_idle(run), "hosted editors: the page project is open")
        check(wait_for(e.tree_place, 30) is not None, "hosted editors: the project tree fills the Resources pane")
        if not opened:
            return
        driver = tc.MenuDriver(run, menu_log, root)
        hosted_string_table(e, driver)
        hosted_variables(e, driver)
        place = hosted_procedure(e)
        if place:
            hosted_print(e, driver, docs)
        hosted_saved(e, driver)
        hosted_build(e, comm, os.path.join(hmi, "conveyor.sym.xml"))
        if place:
            hosted_font(e, driver, place, config)
        no_toolkit_warnings(run, "hosted editors")
    finally:
        run.proc.kill()
        run.proc.wait()
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def drags():
    """Drags as a user makes them with the mouse, in dravonix on a page project with the field device "Drive": the
    parameter Speed from the "Parameters" pane onto the set Motors' first row joins the set after it; the procedure
    CountUp's row of the project tree onto its own text's empty third line inserts its name there. File > Save
    writes both (xmllint)."""
    import page_editor_checks as pe
    root, program = dc.sk.install("editorsdrags", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    pe.resolve_links(os.path.join(root, "Catalog"))
    path = dc.conveyor(root)
    pajx = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    # The first start makes the page project from the profile's target; closed once its preprocessing ended, it is
    # given the device.
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    made = run.wait_frame() is not None and dc.page_project_open(run, pajx) is not None
    check(made and dc.designer_idle(run), "drags: the page project is made")
    run.close()
    if not made:
        return
    source = pe.give_fixture(os.path.dirname(pajx))
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN", env={"DRAVONIX_MENU_LOG": menu_log})
    check(run.wait_frame() is not None and dc.page_project_open(run, pajx, 120) is not None,
          "drags: the page project with the device opens")
    driver = tc.MenuDriver(run, menu_log, root)
    e = Editors(run, source)
    try:
        check(dc.designer_idle(run) and wait_for(e.tree_place, 30) is not None,
              "drags: the page project with the device is open")
        # The set Motors, then the device's parameters listed in "Parameters".
        title = "Sets - [Motors] "
        if e.open(["Resources [English]", "Sets", "Motors"], title):
            rows = e.rows(title)
            bar = pe.hmi_pane(run, 4, lambda: pe.tabs(run, "parametersPane").get("Drive"))
            listed = pe.open_tab(run, "parametersPane", "Drive") if bar else None
            check(listed is not None, "drags: the Parameters pane lists the device's parameters (%s)"
                  % pe.tabs(run, "parametersPane"))
            if listed:
                # Speed is the first row; the set's first row is chosen by a click, the parameter dropped on it.
                x, y = e.cell(title, 0, 0)
                xdo("mousemove", x, y, "click", "1")
                dropped = user_drag((listed[5] + 30, listed[6] + listed[8] // 2), (x, y),
                                    lambda: e.rows(title) == rows + 1)
                check(dropped is not None,
                      "drags: the parameter dropped on the set is a row more (%d, then %d)" % (rows, e.rows(title)))
                e.shot("editors-drag-set.png")
        # The procedure's own row in the tree dragged onto its text.
        place = None
        if e.open(["Pages", "Main", "Local procedures", "CountUp"], "CountUp - [Main]"):
            place = wait_for(lambda: e.shown_at("CSTDoc"), 10)
        row = e.selected_row("editors-drag-tree.png") if place else None
        check(row is not None, "drags: the procedure's row is selected in the tree (%s)" % (row,))
        if row:
            x, y, width, height = place
            # The third line, empty, below the two of the example; the line numbers take the left 50 pixels.
            pitch = line_pitch(e.shot("editors-drag-procedure-before.png"), place) or 13
            dropped = user_drag(row, (x + 120, y + 2 + pitch * 2 + pitch // 2),
                                lambda: "CountUp - [Main]*" in e.lines("SkevoraStudio: editor title: "))
            check(dropped is not None, "drags: the dropped name changes the procedure")
            e.shot("editors-drag-procedure.png")
        before = open(source, "rb").read()
        ran = driver.menu_command("File", "Save project")
        check(ran is not None and wait_for(lambda: open(source, "rb").read() != before, 20) is not None,
              "drags: File > Save saves (%s)" % ran)
        elements = e.source("string(//SET[@id='Motors'])")
        names = subprocess.run(["xmllint", "--xpath", "//SET[@id='Motors']/VAL/text()", source],
                               capture_output=True, text=True).stdout.split()
        check(names[:3] == ["Speed1", "@Drive.Speed", "Speed2"] or names[:3] == ["Speed1", "Drive.Speed", "Speed2"],
              "drags: the set holds the parameter after its first row (%s %r)" % (names, elements[:80]))
        script = e.source("string(//PAGE[@name='Main']/SCRIPT)")
        check(re.search(r"Ticks := Ticks \+ 1;\r?\nCountUp\r?\n", script) is not None,
              "drags: the procedure holds the name dropped on its third line (%r)" % script[-80:])
        no_toolkit_warnings(run, "drags")
    finally:
        run.proc.kill()
        run.proc.wait()


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["editors"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
