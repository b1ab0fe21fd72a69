#!/usr/bin/env python3
"""The designer's value dialogs reached in dravonix, driven from outside under an Xvfb of its own: a copy of the
conveyor example opened through its profile's page project; HMI > Page > Insert procedure... opens "New procedure"
(new-procedure.png); a name the compiler refuses is told and keeps it open, a good one creates the global procedure,
which File > Save writes into the page project.

    value_dialogs_checks.py <bin folder> <work folder>"""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT_TESTS = os.path.join(HERE, "..", "..", "..", "shell", "gui", "tests")
sys.path.insert(0, os.path.abspath(ROOT_TESTS))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)

sk, ide = dc.sk, dc.ide
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows


def dialog(title, seconds=10):
    found = wait_for(lambda: visible_windows("^%s$" % title), seconds)
    return found[0] if found else None


def open_insert_procedure(run):
    """HMI > Page > Insert procedure...: View opened by its mnemonic, three menus to the left the HMI menu (the menu
    bar's last: "HMI" has no mnemonic), Page its second entry, whose first enabled entry is Insert procedure....
    Answers the dialog's window. The keys are paced as a user types them; a menu that missed one is closed and the
    road taken again."""
    for attempt in range(3):
        xdo("windowfocus", run.window)
        xdo("key", "--delay", "300", "alt+v", "Left", "Left", "Left", "Down", "Right")
        if attempt == 0:
            run.screenshot("hmi-page-menu.png")
        xdo("key", "Return")
        window = dialog("New procedure", 8)
        if window:
            return window
        xdo("key", "Escape", "Escape", "Escape", "Escape")
    return None


def insert_procedure():
    root, program = sk.install("valuedialogs", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    path = dc.conveyor(root)
    run = dc.Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "the IDE starts with the designer and a profile")
    check(dc.open_project(run, path), "File > Open project shows its dialog")
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    check(dc.page_project_open(run, page) is not None, "the profile's page project is opened")

    window = open_insert_procedure(run)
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


def main():
    os.makedirs(dc.WORK, exist_ok=True)
    insert_procedure()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
