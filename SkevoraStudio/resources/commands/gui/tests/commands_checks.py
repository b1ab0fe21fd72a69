#!/usr/bin/env python3
"""The designer's project commands in bin/skevora, driven from outside under an Xvfb of its own (xdotool keys), from
a private installation: Project > New project... (Ctrl+N) makes a page project from the catalogue's panel and opens
it; Page > PLC libraries... and Page > Parameters management... show their dialogs; Build > Select target... to a
second panel asks 5133 and saves the project with it; Build > Change Language... lists the project's languages;
Project > Save project as... opens the copy; Page > Insert page... makes a page the saved project holds; Page >
Template management... and Replace font... show their dialogs; Page > Remove page asks and takes the page out. With "hosted": dravonix with a profile, HMI > Page >
Parameters management... shows its dialog, HMI > Page > Insert page... makes a page File > Save project writes, Template
management... and Replace font... show their dialogs, and HMI > Build > Generate Doc. writes the HTML and one BMP a
page and shows it. Screenshots commands-*.png in the work folder.

    commands_checks.py <bin folder> <work folder> [hosted]"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "shell", "gui", "tests"))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)

ide, sk = dc.ide, dc.sk
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows
WORK = dc.WORK


def shot(name):
    dc.subprocess.run(["import", "-window", "root", os.path.join(WORK, "commands-" + name + ".png")], check=False)


def dialog(title, seconds=15):
    return wait_for(lambda: (visible_windows("^" + title + "$") or [None])[0], seconds)


def shown_and_closed(title, what, name, seconds=15):
    """The dialog of that title shows (checked as `what`), its screenshot commands-<name>.png, Escape closes it."""
    window = dialog(title, seconds)
    check(window is not None, what)
    if window:
        shot(name)
        close(window)


def close(window):
    xdo("windowfocus", window)
    xdo("key", "Escape")
    wait_for(lambda: window not in visible_windows("."), 10)
    time.sleep(0.4)


def project_text(folder):
    """The page files of the project folder as text (UTF-16 or UTF-8)."""
    text = ""
    for name in os.listdir(folder):
        if name.endswith(".pagx") or name.endswith(".pajx"):
            data = open(os.path.join(folder, name), "rb").read()
            if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
                text += data.decode("utf-16", "replace")
            else:
                text += data.decode("utf-8", "replace").replace("\x00", "")
    return text


def new_page(name, what, prefix):
    """The "New page" dialog, once it shows: the name typed, OK."""
    window = dialog("New page")
    check(window is not None, what + " shows its dialog")
    if not window:
        return False
    xdo("windowfocus", window)
    wait_for(lambda: xdo("getactivewindow") == window, 5)
    xdo("type", "--delay", "20", name)
    shot(prefix + "new-page")
    xdo("key", "Return")
    check(wait_for(lambda: window not in visible_windows("."), 10) is not None, what + ": OK takes the name")
    return True


def hmi_submenu(run, index, *keys):
    """Opens the IDE's HMI menu (the last of the menu bar), its submenu at index (0 Project, 1 Page, 2 Build), then
    the keys."""
    xdo("windowfocus", run.window)
    # A click on "HMI", the last title of the menu bar at the checks' font (F10 and Left did not keep the menu open
    # for the keys that followed).
    xdo("mousemove", "--window", run.window, "493", "11", "click", "1")
    time.sleep(0.8)
    for key in ["Down"] * (index + 1) + ["Right"]:
        xdo("key", key)
        time.sleep(0.4)
    for key in keys:
        xdo("key", key)
        time.sleep(0.3)


def hosted():
    """dravonix with a profile: HMI > Page > Parameters management... and HMI > Build > Generate Doc."""
    root, program = sk.install("commands-hosted", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    path = dc.conveyor(root)
    run = dc.Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "hosted: the IDE starts with the designer")
    check(dc.open_project(run, path), "hosted: File > Open project shows its dialog")
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    check(dc.page_project_open(run, page) is not None, "hosted: the profile's page project opens")
    time.sleep(1.5)
    folder = os.path.dirname(page)
    dc.shutil.copy(os.path.join(HERE, "..", "..", "core", "tests", "data", "Documentation.xsl"), folder)

    hmi_submenu(run, 1, "End", "Up", "Up")
    shot("hosted-page-menu")
    xdo("key", "Return")
    shown_and_closed("Parameters management", "hosted: HMI > Page > Parameters management... shows its dialog",
                     "hosted-parameters")

    # HMI > Page > Insert page... (the submenu's first item): the page is in the tree and, saved, in the file.
    hmi_submenu(run, 1, "Home", "Return")
    if new_page("Alarms", "hosted: HMI > Page > Insert page...", "hosted-"):
        time.sleep(0.5)
        shot("hosted-new-page-tree")
        # File > Save project (Ctrl+Shift+S) saves the page project with the PLC project.
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: "Alarms" in project_text(folder), 30) is not None,
              "hosted: File > Save project writes the new page into the page project")
    # Template management... and Replace font... (four and seven above the submenu's last item).
    hmi_submenu(run, 1, "End", "Up", "Up", "Up", "Return")
    shown_and_closed("Template list", "hosted: HMI > Page > Template management... shows its dialog",
                     "hosted-templates")
    hmi_submenu(run, 1, "End", "Up", "Up", "Up", "Up", "Up", "Up", "Return")
    shown_and_closed("Replace font", "hosted: HMI > Page > Replace font... shows its dialog", "hosted-replace-font")

    # Build: Communication settings, Generate code, Download project, (Generate RSM: not compiled), Generate Doc.
    hmi_submenu(run, 2, "Down", "Down", "Down")
    shot("hosted-build-menu")
    xdo("key", "Return")
    window = dialog("Documentation", 30)
    check(window is not None, "hosted: HMI > Build > Generate Doc. shows the documentation")
    check(os.path.exists(os.path.join(folder, "conveyor.html")), "hosted: the HTML is written beside the project")
    images = [n for n in os.listdir(os.path.join(folder, "docImages"))] if os.path.isdir(
        os.path.join(folder, "docImages")) else []
    check(len(images) > 0 and all(n.endswith(".bmp") for n in images), "hosted: one BMP a page (%s)" % images)
    if window:
        shot("hosted-documentation")
        xdo("windowfocus", window)
        xdo("key", "Return")
        time.sleep(0.5)
    run.close()


def main():
    os.makedirs(WORK, exist_ok=True)
    if sys.argv[3:] == ["hosted"]:
        hosted()
        ide.end_left_ides()
        print("%d failure(s)" % len(ide.failures))
        return 1 if ide.failures else 0
    root, program = sk.install("commands", "")
    # skevora hard linked as dravonix is, so that its program folder (and the catalogue beside it) is the
    # installation's, not the build's.
    os.remove(os.path.join(program, "skevora"))
    try:
        os.link(os.path.join(dc.BIN, "skevora"), os.path.join(program, "skevora"))
    except OSError:
        dc.shutil.copy2(os.path.join(dc.BIN, "skevora"), os.path.join(program, "skevora"))
    # A second panel in the catalogue, for the target change.
    catalog = os.path.join(root, "Catalog")
    text = open(os.path.join(catalog, "ConveyorPanel.PCT"), encoding="utf-8").read()
    text = text.replace('deviceid="ConveyorPanel"', 'deviceid="ConveyorPanel2"').replace(
        'caption="Conveyor operator panel"', 'caption="Second panel"')
    open(os.path.join(catalog, "ConveyorPanel2.PCT"), "w", encoding="utf-8").write(text)
    pajx = dc.hmi_example(os.path.join(root, "hmi"))
    run = dc.Skevora(root, program, pajx)
    check(run.window is not None, "skevora: its window shows")
    if run.window is None:
        return 1
    check(wait_for(lambda: run.title() == "Skevora - " + pajx, 30) is not None, "skevora: the example opens")
    time.sleep(1)

    # Project > New project... (Ctrl+N): the name, then the folder typed over; OK makes and opens it.
    folder = os.path.join(root, "newprj")
    os.makedirs(folder)
    run.keys("ctrl+n")
    window = dialog("New project")
    check(window is not None, "Project > New project... shows its dialog")
    if window:
        xdo("windowfocus", window)
        time.sleep(0.3)
        xdo("type", "--delay", "20", "Line9")
        xdo("key", "Tab", "ctrl+a")
        xdo("type", "--delay", "10", os.path.join(folder, "Line9"))
        time.sleep(0.3)
        shot("new-project")
        xdo("key", "Return")
        made = os.path.join(folder, "Line9", "Line9.pajx")
        check(wait_for(lambda: run.title() == "Skevora - " + made, 60) is not None,
              "the new project is created from the catalogue and opened (%s)" % run.title())
        check(os.path.exists(made), "the new project's file exists")
    time.sleep(1)

    # Page > PLC libraries... (the last but one enabled item of Page) and Parameters management... (three above).
    run.clicked = False  # the dialog had the keyboard: a click into the window first
    run.keys("alt+a", "End", "Up")
    shot("page-menu")
    xdo("key", "Return")
    shown_and_closed("PLC library management", "Page > PLC libraries... shows its dialog", "libraries")
    run.keys("alt+a", "End", "Up", "Up", "Up", "Return")
    shown_and_closed("Parameters management", "Page > Parameters management... shows its dialog", "parameters")

    # Build > Change Language... (above Options...): the project's languages, the current one selected.
    run.keys("alt+b", "End", "Up", "Up", "Return")
    shown_and_closed("Change Language", "Build > Change Language... shows the project's languages", "language")

    # Build > Select target... (Index, Options..., Change Language..., simulation, refresh, select).
    run.keys("alt+b", "End", "Up", "Up", "Up", "Up", "Up", "Return")
    window = dialog("Select target")
    check(window is not None, "Build > Select target... shows its dialog")
    if window:
        # The other panel chosen: "Change", then 5133 answered Yes (the default button).
        xdo("windowfocus", window)
        time.sleep(0.3)
        xdo("key", "Home")
        time.sleep(0.3)
        shot("select-target")
        for key in ("Down", "Return"):
            xdo("key", key)
            time.sleep(0.4)
        question = wait_for(lambda: [w for w in visible_windows(".") if w not in (run.window, window)], 10)
        check(question is not None, "another target asks 5133 first")
        if question:
            shot("target-question")
            xdo("windowfocus", question[0])
            xdo("key", "Return")
        pajx9 = os.path.join(folder, "Line9", "Line9.pajx")
        check(wait_for(lambda: "ConveyorPanel2" in open(pajx9, "rb").read().decode("utf-8", "replace")
                       .replace("\x00", ""), 30) is not None, "the project is saved with the other target")
        time.sleep(1)

    # Project > Save project as...: the copy opens (the reopened project preprocessed first).
    time.sleep(2)
    run.clicked = False
    # The last but one item: Save project is enabled or not as the project stands.
    run.keys("alt+p", "End", "Up", "Return")
    window = dialog("Save as ...")
    check(window is not None, "Project > Save project as... shows its dialog")
    if window:
        xdo("windowfocus", window)
        time.sleep(0.3)
        xdo("type", "--delay", "20", "Copy9")
        shot("save-as")
        xdo("key", "Return")
        copy = os.path.join(folder, "Copy9", "Copy9.pajx")
        check(wait_for(lambda: run.title() == "Skevora - " + copy, 60) is not None,
              "save as opens the copy (%s)" % run.title())
        time.sleep(1)

        # Page > Insert page... (the menu's first item): the project is modified, and saved it holds the page.
        run.clicked = False
        run.keys("alt+a", "Home", "Return")
        if new_page("Alarms", "Page > Insert page...", ""):
            check(wait_for(lambda: run.title().startswith("Skevora*"), 15) is not None,
                  "the new page modifies the project (%s)" % run.title())
            shot("new-page-tree")
            run.keys("ctrl+s")
            check(wait_for(lambda: "Alarms" in project_text(os.path.dirname(copy)), 30) is not None,
                  "Project > Save project writes the new page")
        # Page > Template management... (four above the last item) and Replace font... (seven above).
        run.keys("alt+a", "End", "Up", "Up", "Up", "Up", "Return")
        shown_and_closed("Template list", "Page > Template management... shows its dialog", "templates")
        run.keys("alt+a", "End", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Return")
        shown_and_closed("Replace font", "Page > Replace font... shows its dialog", "replace-font")
        # Page > Remove page (the third item, enabled while the tree's selection, the new page, is a page): the
        # question answered Yes (its default); saved, the project no longer holds the page.
        run.keys("alt+a", "Home", "Down", "Down", "Return")
        question = wait_for(lambda: [w for w in visible_windows(".") if w != run.window], 10)
        check(question is not None, "Page > Remove page asks first")
        if question:
            shot("remove-page-question")
            xdo("windowfocus", question[0])
            xdo("key", "Return")
            wait_for(lambda: question[0] not in visible_windows("."), 10)
            run.keys("ctrl+s")
            check(wait_for(lambda: "Alarms" not in project_text(os.path.dirname(copy)), 30) is not None,
                  "Page > Remove page takes the page out of the saved project")
            shot("remove-page-tree")
    run.close_window()
    question = wait_for(lambda: [w for w in visible_windows(".") if w != run.window], 5)
    if question:
        xdo("windowfocus", question[0])
        xdo("key", "Return")
    try:
        run.proc.wait(20)
    except dc.subprocess.TimeoutExpired:
        run.proc.kill()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
