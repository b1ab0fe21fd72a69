#!/usr/bin/env python3
"""The resource editors and the procedure editor, driven from outside under an Xvfb of its own: bin/skevora on a
copy of the HMI example; from the project pane (keys, as a user walks the tree) the string table, the global
variables and the procedure CountUp open as documents (the designer's trace says so at level 0x100); a caption is
typed into the string table; "VAR" typed into the procedure refuses the save with its message and keeps the text;
corrected, the save writes both edits (xmllint on the page source); Build > Options... at 12 points widens the
procedure's text. Screenshots in <work>/editors-*.png.

    editors_checks.py <bin folder> <work folder>"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "shell", "gui", "tests"))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)

ide, check, xdo, wait_for = dc.ide, dc.check, dc.xdo, dc.wait_for
WORK = dc.WORK


def opened(run, title):
    """The trace's line of an editor of that title."""
    return any(line.endswith("editor opened: " + title) for line in run.trace().splitlines())


def shot(name):
    subprocess.run(["import", "-window", "root", os.path.join(WORK, name)], check=False)


def text_right(folder, name):
    """The right end of the procedure's first line in a screenshot: the last column of dark (text) pixels in its
    rows, right of the line numbers."""
    shot(name)
    probe = ("from PIL import Image\n"
             "im = Image.open(%r).convert('L')\n"
             "cols = [x for x in range(330, 1000) if any(im.getpixel((x, y)) < 96 for y in range(84, 96))]\n"
             "print(max(cols) if cols else 0)\n") % os.path.join(folder, name)
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3"
    out = subprocess.run([python, "-c", probe], capture_output=True, text=True).stdout.strip()
    return int(out or 0)


def main():
    root, program = dc.sk.install("editors", "")
    pajx = dc.hmi_example(os.path.join(root, "hmi"))
    run = dc.Skevora(root, program, pajx)
    check(run.window is not None, "editors: skevora's window shows")
    if run.window is None:
        return
    check(wait_for(lambda: run.title() == "Skevora - " + pajx, 30) is not None, "editors: the project opens")
    time.sleep(1)
    # The tree: project, Pages, Global procedures, Global variables, Languages, Resources (last, closed).
    run.keys("End", "Right", "Down", "Return", pause=0.5)
    check(wait_for(lambda: opened(run, "String table (English)"), 20) is not None,
          "editors: Resources > String table opens the string table")
    time.sleep(1)
    shot("editors-string-table.png")
    # The caption of IDS_TITLE typed over after a double click into its cell: the page project becomes modified.
    xdo("mousemove", "--window", run.window, "598", "120", "click", "--repeat", "2", "--delay", "120", "1")
    time.sleep(0.5)
    xdo("key", "ctrl+a")
    time.sleep(0.3)
    xdo("type", "Conveyor A")
    xdo("key", "Return")
    check(wait_for(lambda: run.title().startswith("Skevora*"), 10) is not None,
          "editors: an edited caption marks the page project modified (%s)" % run.title())
    shot("editors-string-edited.png")
    # Back in the tree: Global variables is three up from the string table's parent.
    run.clicked = False
    run.keys("End", "Left", "Up", "Up", "Return", pause=0.5)
    check(wait_for(lambda: opened(run, "Global variables"), 20) is not None,
          "editors: Global variables opens the variables editor")
    time.sleep(1)
    shot("editors-variables.png")
    # The page Main's procedure CountUp: Pages > Main > (Local variables, CountUp).
    run.clicked = False
    run.keys("Home", "Down", "Down", "Right", "Down", "Down", "Return", pause=0.5)
    check(wait_for(lambda: opened(run, "CountUp - [Main]"), 20) is not None,
          "editors: Main > CountUp opens the procedure")
    time.sleep(1)
    shot("editors-procedure.png")
    # A reserved keyword typed into the procedure: the save is refused with the keyword and its line, the text stays.
    xdo("mousemove", "--window", run.window, "520", "300", "click", "1")
    time.sleep(0.3)
    xdo("key", "ctrl+Home")
    xdo("type", "VAR ")
    xdo("key", "ctrl+s")
    check(wait_for(lambda: "box: Illegal keyword: 'VAR' at line 1" in run.trace(), 15) is not None,
          "editors: saving a procedure with VAR shows the keyword and its line")
    shot("editors-keyword.png")
    xdo("key", "Return")
    # The frame then says the save did not happen (5).
    check(wait_for(lambda: "box: Error on save the project. (Code error: 5)" in run.trace(), 15) is not None,
          "editors: the frame reports the save as not done")
    time.sleep(0.3)
    xdo("key", "Return")
    time.sleep(0.5)
    check(run.title().startswith("Skevora*"), "editors: the refused save keeps the project modified")
    xdo("mousemove", "--window", run.window, "520", "300", "click", "1")
    time.sleep(0.3)
    xdo("key", "ctrl+Home", "Right", "Right", "Right", "Right")
    # Corrected and changed to count by two, the save writes both edits into the page source.
    xdo("key", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "End", "BackSpace", "BackSpace")
    xdo("type", "2;")
    xdo("key", "ctrl+s")
    check(wait_for(lambda: not run.title().startswith("Skevora*"), 15) is not None,
          "editors: the corrected project saves (%s)" % run.title())
    pagx = os.path.join(os.path.dirname(pajx), "counter.pagx")
    title = subprocess.run(["xmllint", "--xpath", "string(//LANG[@descr='English']/STRINGTABLE/VAL[@id='IDS_TITLE'])",
                            pagx], capture_output=True, text=True).stdout.strip()
    check(title == "Conveyor A", "editors: the page source holds the edited caption (%r)" % title)
    script = subprocess.run(["xmllint", "--xpath", "string(//PAGE[@name='Main']/SCRIPT)", pagx], capture_output=True,
                            text=True).stdout
    check("Counter := Counter + 2;" in script and "VAR " not in script.split("PROGRAM CountUp")[-1],
          "editors: the page source holds the procedure's edit (%r)" % script[-80:])
    # Build > Options...: "Text Editors" at 12 points makes the open procedure's rows grow.
    before = text_right(WORK, "editors-font-before.png")
    run.keys("alt+b", "t", pause=0.6)
    sheet = wait_for(lambda: (dc.visible_windows("^Program options$") or [None])[0], 15)
    check(sheet is not None, "editors: Build > Options... shows the program options")
    if sheet:
        shot("editors-options.png")
        xdo("windowfocus", sheet)
        # The size list: opened, one entry down (12), chosen; then OK, the sheet's default button.
        xdo("key", "Tab", "space")
        time.sleep(0.8)
        xdo("key", "Down")
        time.sleep(0.4)
        xdo("key", "Return")
        time.sleep(0.8)
        shot("editors-options-12.png")
        xdo("key", "Return")
        check(wait_for(lambda: not dc.visible_windows("^Program options$"), 10) is not None,
              "editors: OK closes the sheet")
        time.sleep(1)
        after = wait_for(lambda: (lambda r: r if r > before + 20 else None)(text_right(WORK, "editors-font.png")), 10)
        check(after is not None, "editors: the procedure's first line grows with the font (right end %s, then %s)" % (before, after))
    run.proc.kill()
    run.proc.wait()


if __name__ == "__main__":
    os.makedirs(WORK, exist_ok=True)
    main()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    sys.exit(1 if ide.failures else 0)
