#!/usr/bin/env python3
"""The designer's documents opened from its project tree in the IDE's Resources pane, driven from outside under an
Xvfb of its own (xdotool, the designer's trace at level 0x100 for where the tree and the documents stand), from a
private installation of dravonix with the HMI profile: a copy of the conveyor example opens with its page project;
a double click on its page Details opens the page editor (a tab of the IDE's client area with the page drawn, its
properties in the Properties pane: open-page.png); a second double click brings that tab to the front without a
second document; a double click on the page Main's local variables opens their editor titled with the page, on its
procedure CountUp opens its ST editor titled with the page
(open-procedure.png), on Resources > String table the string table's editor (open-resource.png); the IDE then
closes with exit code 0. Rows are found by the tree's selection colour in a screenshot after keys selected them.

    open_checks.py <bin folder> <work folder>"""
import os
import re
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
import tree_checks as tc  # noqa: E402

sk, ide = dc.sk, dc.ide
WORK = dc.WORK
check, xdo, wait_for = ide.check, ide.xdo, ide.wait_for
# The tree's rows: the generic tree control of the toolkit, 16-pixel icons, the default font.
ROW = 23
SHOWN = re.compile(r'SkevoraStudio: document (shown|raised): (\w+) "(.*?)" at (-?\d+),(-?\d+) size (\d+)x(\d+)')


def shown(run):
    """The documents traced as shown (made, or brought to the front), in order: (class, title, x, y, width, height,
    True when brought to the front)."""
    return [(m[1], m[2], int(m[3]), int(m[4]), int(m[5]), int(m[6]), m[0] == "raised")
            for m in SHOWN.findall(run.trace())]


def double_click(place, row):
    x, y, _, _ = place
    xdo("mousemove", str(x + 70), str(y + ROW // 2 + row * ROW), "click", "--repeat", "2", "--delay", "80", "1")


def opened(run, count, kind, seconds=20):
    """Waits for the count-th document shown; answers it when it is of the kind."""
    found = wait_for(lambda: shown(run)[count - 1] if len(shown(run)) >= count else None, seconds)
    return found if found and found[0] == kind else None


# The tree's selection colour (the theme's).
SELECTED = (53, 132, 228)


def selection(png, place):
    """The middle of the selected row's highlight inside the tree (the first column that crosses it) in a
    screenshot: (x, y), or None."""
    screen = ide.Screen(png)
    x, y, width, height = place
    for column in range(x + 20, x + width - 10, 4):
        for first, last in screen.runs(column, SELECTED, longer=8):
            if y <= first and last <= y + height:
                return column, (first + last) // 2
    return None


def selected_row(run, place, name, moved_from=None, at=None):
    """The selected row's middle once a settled screenshot shows the selection (on another row than moved_from,
    where the keys left the row given; on the row at, where a click selected it): (x, y), or None."""
    def moved(png):
        row = selection(png, place)
        # (The tree may scroll: a row moved to keeps its height then, its indent tells it apart.)
        return row is not None and (moved_from is None or abs(row[1] - moved_from[1]) > ROW // 2 or
                                    abs(row[0] - moved_from[0]) > 8) and \
            (at is None or abs(row[1] - at[1]) <= ROW // 2)
    shot = settled(name, moved)
    return selection(shot, place) if moved(shot) else None


def settled(name, ready=None):
    """A screenshot in the work folder once the screen stopped changing and ready(path) holds: its path."""
    return ide.settled_screenshot(os.path.join(WORK, name), ready)


def tree_keys(*keys):
    """Keys to the tree, each once the screen shows what the one before did (a branch the designer fills as it
    expands, the scrolled rows) and stopped changing."""
    for key in keys:
        xdo("key", key)
        settled("open-tree-key.png")


def inked(png, geometry):
    """Distinct colours inside the area of the screenshot (a drawn page has its widgets' colours)."""
    return ide.colours(ide.crop(png, geometry))


def open_documents():
    root, program = sk.install("opendocs", dc.DESIGNER + dc.PROFILE % 3)
    path = dc.conveyor(root)
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and dc.page_project_open(run, page) is not None,
              "open: the page project is open")
        place = wait_for(lambda: tc.tree_place(run), 30)
        check(place is not None, "open: the project tree fills the Resources pane (%s)" % (place,))
        if place is None:
            return
        settled("open-tree.png")
        # Rows: 0 the project, 1 Properties, 2 Pages, 3 its first page, Details (Pages comes expanded).
        double_click(place, 3)
        document = opened(run, 1, "CPageBuilderDoc")
        check(document is not None, "open: a double click on the page opens the page editor (%s)" % shown(run))
        if document:
            _, title, x, y, width, height, _ = document
            area = "%dx%d+%d+%d" % (min(width, 600), min(height, 400), x, y)
            shot = settled("open-page.png", lambda png: inked(png, area) > 8)
            colours = inked(shot, area)
            check(width > 200 and height > 150 and colours > 8,
                  "open: the page editor's window shows the page (%dx%d, %d colours)" % (width, height, colours))
        # Again on the page: the open document comes to the front, no second one is made. (A press soon after the
        # first double click makes the toolkit's triple click, which swallows the double click: a try that shows
        # nothing is made again.)
        again = None
        for _ in range(3):
            double_click(place, 3)
            again = opened(run, 2, "CPageBuilderDoc", 4)
            if again is not None or len(shown(run)) >= 2:
                break
        check(again is not None and document is not None and again[1] == document[1] and again[6],
              "open: the page again brings its editor to the front, no second document (%s)" % shown(run)[1:])
        # Main's branch: its local variables, then its local procedures' first, CountUp, each selected by keys and
        # double-clicked. (In the short pane the tree scrolls as its rows are clicked: the keys go as the traced
        # selection says, and the row is looked for where the screen shows the selection.)
        tc.select_page_main(run, place)
        main_row = selected_row(run, place, "open-page-row.png")
        tree_keys("Right", "Right")
        row = selected_row(run, place, "open-variables-row.png", main_row)
        check(row is not None and tc.tree_selection(run) == "Local variables",
              "open: the page's local variables are selected in the tree (%s, %s)" % (row, tc.tree_selection(run)))
        if row:
            xdo("mousemove", str(row[0]), str(row[1]), "click", "--repeat", "2", "--delay", "80", "1")
            variables = opened(run, 3, "CVarsDoc")
            check(variables is not None and "[Main]" in variables[1],
                  "open: a double click on the local variables opens their editor, titled with the page (%s)"
                  % shown(run)[2:])
            # The editor took the keyboard: a click on the row gives it back to the tree, whose selection then shows
            # in the focused colour (the keys bring the selection back should the tree have scrolled under the click).
            settled("open-variables.png")
            xdo("mousemove", str(row[0]), str(row[1]), "click", "1")
            selected_row(run, place, "open-variables-back.png")
            tc.select_row(run, "Local variables", tc.ABOVE_MAIN + ("Main",))
        variables_row = selected_row(run, place, "open-variables-back.png")
        tree_keys("Down", "Right", "Down")
        row = selected_row(run, place, "open-procedure-row.png", variables_row)
        check(row is not None and tc.tree_selection(run) == "CountUp",
              "open: the procedure's row is selected in the tree (%s, %s)" % (row, tc.tree_selection(run)))
        if row:
            xdo("mousemove", str(row[0]), str(row[1]), "click", "--repeat", "2", "--delay", "80", "1")
            procedure = opened(run, 4, "CSTDoc")
            check(procedure is not None and "CountUp" in procedure[1] and "Main" in procedure[1],
                  "open: a double click on the page's procedure opens its ST editor (%s)" % shown(run)[3:])
            settled("open-procedure.png")
        # The Resources branch, the tree's last: expanded, its last child is the string table.
        top_row = (place[0] + 70, place[1] + ROW // 2)
        xdo("mousemove", str(top_row[0]), str(top_row[1]), "click", "1")
        selected_row(run, place, "open-top-row.png", at=top_row)
        tree_keys("Home", "Left", "Right", "End", "Right", "End")
        row = selected_row(run, place, "open-resource-row.png", top_row)
        check(row is not None, "open: the string table's row is selected in the tree (%s)" % (row,))
        if row:
            xdo("mousemove", str(row[0]), str(row[1]), "click", "--repeat", "2", "--delay", "80", "1")
            table = opened(run, 5, "CStringDoc")
            check(table is not None, "open: a double click on the string table opens its editor (%s)" % shown(run)[4:])
            settled("open-resource.png")
    finally:
        # The frame closes with its three documents, nothing to ask (the focus may be in a document's tab).
        xdo("windowfocus", run.window)
        xdo("key", "--window", run.window, "alt+F4")
        wait_for(lambda: run.proc.poll() is not None, 20)
        code = run.close()
        check(code == 0, "open: exit code 0 (%s)" % code)


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["open_documents"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
