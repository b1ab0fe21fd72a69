#!/usr/bin/env python3
"""The designer's value dialogs reached in dravonix, driven from outside under an Xvfb of its own: a copy of the
conveyor example opened through its profile's page project; HMI > Page > Insert procedure... opens "New procedure"
(new-procedure.png); a name the compiler refuses is told and keeps it open, a good one creates the global procedure,
which File > Save writes into the page project (insert_procedure); the page Main opened from the Resources pane,
its edit box Setpoint clicked, the Variable row's browse button in "Properties" opens "Variable Selection", the
global variable Counter chosen, File > Save writes it into the edit box of the page source (page_variable).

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


def page_variable():
    """The page Main opened from the Resources pane; a click on its button Details; in "Properties" a click on the
    Press variable row and on its browse button opens "Variable Selection" (select-variable.png); the filter "Global
    variables" and its first entry, Counter, then OK: the row shows Counter; File > Save writes it into the
    button's PRESS in the page source (xmllint)."""
    root, program = sk.install("pagevariable", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    path = dc.conveyor(root)
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and dc.page_project_open(run, page) is not None,
              "variable: the page project is open")
        place = wait_for(lambda: tc.tree_place(run), 30)
        check(place is not None, "variable: the project tree fills the Resources pane (%s)" % (place,))
        if place is None:
            return
        # Rows: 0 the project, 1 Properties, 2 Pages, 3 Details, 4 Main (Pages comes expanded).
        oc.double_click(place, 4)
        document = oc.opened(run, 1, "CPageBuilderDoc")
        check(document is not None and "Main" in document[1], "variable: the page Main opens (%s)" % (document,))
        shown = wait_for(lambda: page_window(run), 20)
        check(shown is not None, "variable: the page stands on the screen (%s)" % (shown,))
        if not document or not shown:
            return
        x, y, width, height = shown
        # The button Details: 10,200 to 110,224 of the 320 x 240 page. The first click may only give the page the
        # keyboard: again while the button is not selected.
        row = None
        for _ in range(3):
            xdo("mousemove", "--sync", str(x + 60 * width // 320), str(y + 212 * height // 240))
            xdo("click", "1")
            row = wait_for(lambda: grid_row(run, 1000, "Press variable"), 6)
            if row:
                break
        run.screenshot("select-button.png")
        check(row is not None, "variable: the button's properties list its Press variable row (%s)" % (row,))
        if row is None:
            return
        row = grid_visible(run, 1000, "Press variable")
        check(row is not None, "variable: the grid scrolls the row into its window (%s)" % (row,))
        if row is None:
            return
        left, top, right, bottom = row
        middle = (top + bottom) // 2
        xdo("mousemove", str(left + 20), str(middle), "click", "1")
        # The row's editor: a text and its browse button at the row's right end.
        window = None
        for _ in range(3):
            xdo("mousemove", str(right - 6), str(middle), "click", "1")
            window = dialog("Variable Selection", 8)
            if window:
                break
        check(window is not None, "variable: the Press variable row's browse button opens \"Variable Selection\"")
        if window is None:
            return
        run.screenshot("select-variable.png")
        xdo("windowfocus", window)
        # F&ilter: its second entry is the project's global variables, whose first sorted is Counter.
        xdo("key", "--delay", "200", "alt+i", "Home", "Down", "Tab", "Tab", "Home")
        run.screenshot("select-variable-globals.png")
        xdo("key", "Return")
        check(wait_for(lambda: not visible_windows("^Variable Selection$"), 10) is not None,
              "variable: OK closes the dialog")
        run.screenshot("select-variable-done.png")
        source = os.path.join(root, "conveyor", "HMI", "conveyor.pagx")
        before = dc.sha256(source)
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: dc.sha256(source) != before, 15) is not None, "variable: File > Save writes the page "
              "source")
        press = subprocess.run(["xmllint", "--xpath", "string(//PAGE[@name='Main']//BUTTON[@name='Details']/PRESS)",
                                source], capture_output=True, text=True).stdout.strip()
        check(press == "Counter", "variable: the saved button Details presses Counter (%r)" % press)
    finally:
        run.proc.kill()
        run.proc.wait()


def main():
    os.makedirs(dc.WORK, exist_ok=True)
    # page_variable runs by hand, by its name: the Properties pane's grid is taller than the pane, and its lower rows
    # (the button's Press variable among them) cannot be reached yet.
    for name in sys.argv[3:] or ["insert_procedure"]:
        globals()[name]()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
