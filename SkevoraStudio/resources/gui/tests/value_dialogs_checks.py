#!/usr/bin/env python3
"""The designer's value dialogs reached in dravonix, driven from outside under an Xvfb of its own: a copy of the
conveyor example opened through its profile's page project; HMI > Page > Insert procedure... opens "New procedure"
(new-procedure.png); a name the compiler refuses is told and keeps it open, a good one creates the global procedure,
which File > Save writes into the page project (insert_procedure);
on a copy whose project talks to a qesimtarget daemon, an edit box inserted on the page Main from the toolbar, its
variable chosen (a new global Speed declared on the way) and its format set through the browse buttons of
"Properties", saved, built and downloaded: the page source, the generated code and the running target judged
from outside (page_variable).

    value_dialogs_checks.py <bin folder> <work folder> [check...]"""
import os
import re
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT_TESTS = os.path.join(HERE, "..", "..", "..", "shell", "gui", "tests")
sys.path.insert(0, os.path.abspath(ROOT_TESTS))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
import open_checks as oc  # noqa: E402
import tree_checks as tc  # noqa: E402

sk, ide = dc.sk, dc.ide
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows


def dialog(title, seconds=10):
    found = wait_for(lambda: visible_windows("^%s$" % title), seconds)
    return found[0] if found else None


def open_insert_procedure(run, menu_log, folder):
    """HMI > Page > Insert procedure... run through the menus the IDE records (DRAVONIX_MENU_LOG), the item found by
    its label; answers the dialog's window."""
    driver = tc.MenuDriver(run, menu_log, folder)
    for attempt in range(2):
        hmi = driver.open_hmi_menu()
        if hmi is None:
            continue
        ran = driver.run_in_menu(hmi, ["Page", "Insert procedure..."],
                                 until=lambda: visible_windows("^New procedure$"))
        window = dialog("New procedure", 10) if ran else None
        if window:
            return window
        xdo("key", "Escape", "Escape", "Escape")
    return None


def insert_procedure():
    root, program = sk.install("valuedialogs", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    path = dc.conveyor(root)
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, "/NOWELCOMESCREEN", env={"DRAVONIX_MENU_LOG": menu_log})
    check(run.wait_frame() is not None, "the IDE starts with the designer and a profile")
    check(dc.open_project(run, path), "File > Open project shows its dialog")
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    check(dc.page_project_open(run, page) is not None, "the profile's page project is opened")

    window = open_insert_procedure(run, menu_log, root)
    check(window is not None, "HMI > Page > Insert procedure... opens \"New procedure\"")
    if window:
        time.sleep(0.3)  # the picture only: the dialog is there
        run.screenshot("new-procedure.png")
        xdo("windowfocus", window)
        xdo("type", "--delay", "30", "1st")
        xdo("key", "Return")
        box = dialog("SkevoraStudio", 10)
        run.screenshot("new-procedure-refused.png")
        check(box is not None, "a name the compiler refuses is told")
        if box:
            xdo("windowfocus", box)
            xdo("key", "Return")
            wait_for(lambda: not visible_windows("^SkevoraStudio$"), 10)
        check(dialog("New procedure", 2) is not None, "the refused name keeps the dialog open")
        xdo("windowfocus", window)
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "30", "OnShift")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^New procedure$"), 10) is not None, "OK closes it")
        source = os.path.join(root, "conveyor", "HMI", "conveyor.pagx")
        before = dc.sha256(source)
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: dc.sha256(source) != before, 15) is not None, "File > Save writes the page source")
        script = subprocess.run(["xmllint", "--xpath", "string(/PRJ_RESOURCES/SCRIPT)", source], capture_output=True,
                                text=True).stdout
        check("PROGRAM OnShift" in script, "the page source's script holds the new global procedure OnShift")
    code = run.close()
    check(code == 0, "exit code 0 (%s)" % code)


PAGE_WINDOW = re.compile(r"SkevoraStudio: page view: page at (-?\d+),(-?\d+) size (\d+)x(\d+)")
GRID = re.compile(r"SkevoraStudio: properties grid (\d+): at (-?\d+),(-?\d+) size (\d+)x(\d+) rows(.*)")


def page_window(run):
    """The page editor's page on the screen, last traced: (x, y, width, height), or None."""
    found = PAGE_WINDOW.findall(run.trace())
    return tuple(int(v) for v in found[-1]) if found else None


def grid_row(run, grid, name):
    """The value area of the named row of the properties grid (its control id), last traced, on the screen:
    (left, top, right, bottom), or None."""
    for number, x, y, _, _, rows in reversed(GRID.findall(run.trace())):
        if int(number) != grid:
            continue
        for row in rows.split("|")[1:]:
            label, _, area = row.rpartition("@")
            if label == name:
                left, top, right, bottom = (int(v) for v in area.split(","))
                if bottom <= top:
                    return None
                return int(x) + left, int(y) + top, int(x) + right, int(y) + bottom
        return None
    return None


def grid_visible(run, grid, name):
    """The row's value area (as grid_row) once it lies inside the grid's window, scrolling the grid by its wheel
    while it lies below; None when it never shows."""
    for _ in range(15):
        row = grid_row(run, grid, name)
        found = [g for g in GRID.findall(run.trace()) if int(g[0]) == grid]
        if not row or not found:
            return None
        bottom = int(found[-1][2]) + int(found[-1][4])
        if row[3] <= bottom:
            return row
        xdo("mousemove", "--sync", str(row[0]), str(bottom - 10))
        before = len(found)
        xdo("click", "5")
        wait_for(lambda: len([g for g in GRID.findall(run.trace()) if int(g[0]) == grid]) > before, 5)
    return None


def tools(run):
    """The page editor's tools on the screen, last traced: {command: (x, y)}."""
    found = re.findall(r"SkevoraStudio: page view: tools (.*)", run.trace())
    return {int(m[0]): (int(m[1]), int(m[2])) for m in re.findall(r"\[(\d+)@(-?\d+),(-?\d+)\]", found[-1])} \
        if found else {}


def title(run):
    found = re.findall(r"SkevoraStudio: page document title: (.*)", run.trace())
    return found[-1] if found else None


def shown_value(run, name):
    """The value the "Properties" grid shows in the named row, last traced, or None."""
    found = re.findall(r"SkevoraStudio: properties: (.*)", run.trace())
    values = dict(re.findall(r"\[([^=\]]*)=([^@\]]*)@", found[-1])) if found else {}
    return values.get(name)


def browse(run, name, title_text):
    """A click on the named row of "Properties" (the row's editor opens), then on its browse button at the row's
    right end, again while the dialog of that title does not show: its window, or None."""
    for _ in range(3):
        row = grid_visible(run, 1000, name)
        if row is None:
            return None
        left, top, right, bottom = row
        middle = (top + bottom) // 2
        editors = run.trace().count("SkevoraStudio: properties editor: " + name)
        xdo("mousemove", "--sync", str(left + 20), str(middle), "click", "1")
        wait_for(lambda: run.trace().count("SkevoraStudio: properties editor: " + name) > editors, 6)
        xdo("mousemove", "--sync", str(right - 6), str(middle), "click", "1")
        window = dialog(title_text, 8)
        if window:
            return window
    return None


def focus(window):
    xdo("windowfocus", window)
    wait_for(lambda: xdo("getwindowfocus") == window, 5)


def keys(*names):
    for name in names:
        xdo("key", name)


EDIT_CALL = re.compile(r"fb\w+ : EditBox\w* := \(([^;]*)\);")


def edit_format(code, variable):
    """The format word the generated code gives the edit box on the variable, or None."""
    for call in EDIT_CALL.findall(code):
        fields = dict(f.strip().split(":=", 1) for f in call.split(",") if ":=" in f)
        if fields.get("pVar") == "?" + variable and fields.get("format", "").startswith("16#"):
            return int(fields["format"][3:], 16)
    return None


def page_variable():
    """The road of an edit box on the page Main, from the toolbar to the running target: "Insert new edit" and a
    click on the page; in "Properties" the Variable row's browse button opens "Property definition" (the variable
    selection, select-variable.png): the value a Variable, the filter "Global variables", "Add variable" declares
    Speed as an INT chosen in "Variable types" (new-variable.png), then Counter is chosen; the Format row's browse
    button opens "Integer format" on its first box: 5 integers filled with zeroes by keys, a mnemonic among them
    (integer-format*.png), then again cancelled by Escape; File > Save; the HMI build
    and download through the automation object onto a qesimtarget daemon. Judged from outside: xmllint finds Speed
    and the edit box in the page source, the generated code gives the edit box the format word of width 5 (bits 27
    to 31) with the zero flag (0x2), dravonixc builds the generated project without an error line, Counter advances
    on the target between two reads 200 ms apart."""
    root, program = sk.install("pagevariable", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    daemon, comm, folder = ide.start_daemon(os.path.join(dc.ROOT, "examples", "conveyor", "target", "hmi",
                                                         "hmi.imgx"))
    check(comm is not None, "variable: the simulated target starts")
    path = dc.conveyor(root, comm=comm or "")
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and dc.page_project_open(run, page) is not None,
              "variable: the page project is open")
        if not tc.open_page_main(run, "variable"):
            return
        document = oc.opened(run, 1, "CPageBuilderDoc")
        check(document is not None and "Main" in document[1], "variable: the page Main opens (%s)" % (document,))
        shown = wait_for(lambda: page_window(run), 20)
        tool = wait_for(lambda: tools(run).get(36003), 20)
        check(shown is not None and tool is not None,
              "variable: the page and its tools stand on the screen (%s, %s)" % (shown, tool))
        if not document or not shown or not tool:
            return

        # "Insert new edit", then a click where the page is empty (200, 120 of the 320 x 240 page).
        inserted = None
        for _ in range(3):
            xdo("mousemove", "--sync", str(tool[0]), str(tool[1]), "click", "1")
            x, y, width, height = page_window(run)
            xdo("mousemove", "--sync", str(x + 200 * width // 320), str(y + 120 * height // 240), "click", "1")
            inserted = wait_for(lambda: title(run) == "Main*" and grid_row(run, 1000, "Number of chars"), 6)
            if inserted:
                break
        run.screenshot("insert-edit.png")
        check(inserted is not None, "variable: \"Insert new edit\" and a click insert an edit box, whose properties "
              "show (%s)" % title(run))
        if not inserted:
            return

        # The Variable row's browse button: the variable selection.
        window = browse(run, "Variable", "Property definition")
        check(window is not None, "variable: the Variable row's browse button opens \"Property definition\"")
        if window is None:
            return
        run.screenshot("select-variable.png")
        # The value: the list under "Value selection" opened by a click (its top row), Variable below None.
        (wx, wy), (ww, wh) = ide.geometry(window)
        before = set(visible_windows("."))
        xdo("mousemove", "--sync", str(wx + ww // 2), str(wy + 50), "click", "1")
        popup = wait_for(lambda: set(visible_windows(".")) - before, 5)
        check(popup is not None, "variable: the value list drops")
        keys("Down", "Return")
        wait_for(lambda: not set(visible_windows(".")) - before, 5)
        # F&ilter: its second entry, the global variables; then &Add variable.
        focus(window)
        keys("alt+i", "Home", "Down")
        new_variable = None
        for _ in range(2):
            xdo("key", "alt+a")
            new_variable = dialog("Variable", 8)
            if new_variable:
                break
        check(new_variable is not None, "variable: \"Add variable\" opens the new variable's dialog")
        if new_variable is None:
            return
        focus(new_variable)
        xdo("type", "--delay", "40", "Speed")
        # The type's browse button (two fields on): "Variable types", in alphabetical order; INT is the fifth.
        keys("Tab", "Tab", "space")
        types = dialog("Variable types", 8)
        check(types is not None, "variable: the type's browse button opens \"Variable types\"")
        if types is None:
            return
        focus(types)
        keys("Home", "Down", "Down", "Down", "Down")
        run.screenshot("variable-types.png")
        xdo("key", "Return")
        wait_for(lambda: not visible_windows("^Variable types$"), 5)
        run.screenshot("new-variable.png")
        # Back to the name (Enter there is OK).
        focus(new_variable)
        keys("shift+Tab", "shift+Tab", "Return")
        check(wait_for(lambda: not visible_windows("^Variable$"), 8) is not None, "variable: OK declares Speed")
        # The list (after the filter and the button): its first entry, Counter; OK.
        focus(window)
        keys("Tab", "Tab", "Home")
        run.screenshot("select-variable-counter.png")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Property definition$"), 8) is not None,
              "variable: OK closes the variable selection")
        check(wait_for(lambda: shown_value(run, "Variable") == "Counter", 10) is not None,
              "variable: the row shows Counter (%s)" % shown_value(run, "Variable"))

        # The Format row's browse button: 5 integers, zeroes. The dialog opens on its first box, Integers (were it
        # on OK, Space would close it with the format unchanged): Space checks it, Tab reaches its digits, Alt+Z
        # checks "Fill with &zeroes", and Return there is OK.
        window = browse(run, "Format", "Integer format")
        check(window is not None, "variable: the Format row's browse button opens \"Integer format\"")
        if window is None:
            return
        focus(window)
        run.screenshot("integer-format-open.png")
        keys("space", "Tab", "ctrl+a")
        xdo("type", "5")
        keys("alt+z")
        run.screenshot("integer-format.png")
        keys("Return")
        check(wait_for(lambda: not visible_windows("^Integer format$"), 8) is not None, "variable: OK closes it")
        check(wait_for(lambda: shown_value(run, "Format") == "%05d", 10) is not None,
              "variable: the row shows %%05d (%s)" % shown_value(run, "Format"))
        # Again: Space unchecks Integers, and Escape cancels: the row keeps its format.
        window = browse(run, "Format", "Integer format")
        check(window is not None, "variable: the browse button opens \"Integer format\" again")
        if window is None:
            return
        focus(window)
        keys("space", "Escape")
        check(wait_for(lambda: not visible_windows("^Integer format$"), 8) is not None, "variable: Escape closes it")
        check(shown_value(run, "Format") == "%05d", "variable: the row still shows %%05d (%s)"
              % shown_value(run, "Format"))

        source = os.path.join(root, "conveyor", "HMI", "conveyor.pagx")
        before = dc.sha256(source)
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: dc.sha256(source) != before, 15) is not None, "variable: File > Save writes the page "
              "source")
        answer = dc.client(run, "call", "SkevoraStudio.CompileAndDownload", "b:1", "b:0")
        check(answer == "result true", "variable: the HMI build and download answer TRUE (%s)" % answer)

        def xpath(expression):
            return subprocess.run(["xmllint", "--xpath", expression, source], capture_output=True,
                                  text=True).stdout.strip()
        check(xpath("contains(/PRJ_RESOURCES/SCRIPT, 'Speed : INT;')") == "true",
              "variable: the page source declares Speed as an INT (xmllint)")
        edit = "//PAGE[@name='Main']//EDIT[VAR='Counter' and XPOS='%s']" % xpath(
            "string(//PAGE[@name='Main']//EDIT[last()]/XPOS)")
        check(xpath("string(%s/FORMAT)" % edit) == "%05d",
              "variable: the page source's new edit box shows Counter as %%05d (%s)" % xpath("string(%s/FORMAT)"
                                                                                             % edit))
        with open(os.path.join(root, "conveyor", "HMI", "conveyor.plc"), encoding="utf-8", errors="replace") as f:
            word = edit_format(f.read(), "Counter")
        check(word is not None and (word >> 27) & 0x1F == 5 and word & 0x2,
              "variable: the generated edit box has width 5 in bits 27-31 and the zero flag 0x2 (%s)"
              % (hex(word) if word is not None else None))
        symbols = os.path.join(root, "conveyor", "HMI", "conveyor.sym.xml")
        watch = subprocess.run([sys.executable, os.path.join(dc.ROOT, "programs", "dravonixc", "tests",
                                                             "simquery.py"),
                                "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Counter", "--interval", "0.2"],
                               capture_output=True, text=True) if comm else None
        check(watch is not None and watch.returncode == 0 and "later" in watch.stdout and "(+0)" not in watch.stdout,
              "variable: Counter advances on the target (%s)" % (watch.stdout.strip() if watch else "no target"))
        # The command-line compiler on the project the build generated: no error line.
        build = subprocess.run([os.path.join(dc.BIN, "dravonixc"), os.path.join(root, "conveyor", "HMI",
                                                                                "conveyor.ppjx"), "/R"],
                               capture_output=True, text=True, timeout=120)
        errors = [line for line in (build.stdout + build.stderr).splitlines()
                  if re.search(r"\berror\b", line, re.I) and not re.search(r"\b0 error\(s\)", line)]
        check(build.returncode == 0 and not errors, "variable: dravonixc prints no error line (exit %d, %s)"
              % (build.returncode, errors[:3]))
    finally:
        run.proc.kill()
        run.proc.wait()
        daemon.kill()
        daemon.wait()
        dc.shutil.rmtree(folder, ignore_errors=True)


def main():
    os.makedirs(dc.WORK, exist_ok=True)
    for name in sys.argv[3:] or ["insert_procedure", "page_variable"]:
        globals()[name]()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
