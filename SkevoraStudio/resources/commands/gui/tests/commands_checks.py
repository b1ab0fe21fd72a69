#!/usr/bin/env python3
"""The designer's project commands in bin/skevora, driven from outside under an Xvfb of its own (xdotool keys), from
a private installation: Project > New project... (Ctrl+N) makes a page project from the catalogue's panel and opens
it; Page > PLC libraries... and Page > Parameters management... show their dialogs; Build > Select target... to a
second panel asks 5133 and saves the project with it; Build > Change Language... lists the project's languages;
Project > Save project as... opens the copy; Page > Insert page... makes a page the saved project holds; Page >
Template management... and Replace font... show their dialogs; Page > Remove page asks and takes the page out.
With "hosted": dravonix with a profile whose flag 1 gives the PLC project's address (a qesimtarget daemon) to the
page project, on a panel keeping whole bitmaps in the code: HMI > Page > Parameters management... adds a fixture
device (the grid shows it), HMI > Page > Insert page... makes a page File > Save project writes with the device,
Template management... and Replace font... show their dialogs, HMI > Build > Generate Doc. writes the HTML and one
BMP a page and shows it, HMI > Build > Download project asks 5404 (not compiled) and Yes builds and downloads
(Counter advances on the target), HMI > Build > Generate RSM with the password abcd writes an archive unzip opens
with the customer identifier only, abcd kept as its ID. Screenshots commands-*.png in the work folder.

    commands_checks.py <bin folder> <work folder> [hosted]"""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "shell", "gui", "tests"))
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
import tree_checks as tc  # noqa: E402

ide, sk = dc.ide, dc.sk
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows
WORK = dc.WORK
# The customisation's customer identifier: the password of the compiler's archives.
CUSTOMER_ID = "AaJfsiujPtkCEFouu82qqcU6yDWWAarbb8qJ/jYDYMXzX6DkY5vha2Ql"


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
    """Escape to the dialog: until it went and the screen settled (the window below redrawn)."""
    xdo("windowfocus", window)
    xdo("key", "Escape")
    wait_for(lambda: window not in visible_windows("."), 10)
    dc.settled("commands-closed.png")


def focused(window):
    """Gives the dialog the keyboard and waits until it is the active window."""
    xdo("windowfocus", window)
    return wait_for(lambda: xdo("getactivewindow") == window, 5)


def menu_keys(run, key, *keys):
    """A menu of the window opened by its Alt+letter, once the screen shows it, then the keys that walk it."""
    run.menu(key, "commands-menu.png")
    xdo("key", *keys)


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


def screen_area(window):
    """The window's pixels now (a raw dump of its area of the screen), or None."""
    origin, size = ide.geometry(window)
    if not origin or not size:
        return None
    return dc.subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (size + origin), "+repage",
                              "-depth", "8", "rgb:-"], capture_output=True).stdout


def new_window(run, before):
    """A window shown since the list `before` (a dialog, a question), once it shows."""
    found = wait_for(lambda: [w for w in visible_windows(".") if w not in before and w != run.window], 15)
    return found[0] if found else None


def hmi_command(driver, submenu, label, until):
    """HMI > submenu > label through the menus the IDE records (the item found by its label, enabled), again while
    until() answers nothing: its answer, or None."""
    # Right after the project opened its commands may still be disabled: tried again for a while.
    end = time.monotonic() + 40
    while time.monotonic() < end:
        menu = driver.open_hmi_menu()
        if menu is not None and driver.run_in_menu(menu, [submenu, label], until=until):
            found = wait_for(until, 15)
            if found:
                return found
        else:
            xdo("key", "Escape", "Escape", "Escape")
            wait_for(lambda: False, 0.5)
    return None


def choose_file(chooser, path):
    """The path typed into the toolkit's file chooser (its location field), Enter again while it stays open (the
    field's completion may take the first one): True once it closed."""
    xdo("windowfocus", chooser)
    wait_for(lambda: xdo("getwindowfocus") == chooser, 5)
    xdo("key", "ctrl+l")
    xdo("type", "--delay", "10", path)
    for _ in range(3):
        xdo("key", "Return")
        if wait_for(lambda: chooser not in visible_windows("."), 5):
            return True
    return False


def add_device(run, driver, fixture):
    """HMI > Page > Parameters management..., "Add Device" and the fixture's path typed into the file chooser: the
    grid lists the device (commands-hosted-parameters-device.png). True when the dialog showed and took the file."""
    window = hmi_command(driver, "Page", "Parameters management...",
                         lambda: (visible_windows("^Parameters management$") or [None])[0])
    check(window is not None, "hosted: HMI > Page > Parameters management... shows its dialog")
    if not window:
        return False
    shot("hosted-parameters")
    xdo("windowfocus", window)
    wait_for(lambda: xdo("getwindowfocus") == window, 5)
    empty = screen_area(window)
    before = visible_windows(".")
    # The grid has the keys; the next in the tab order is "Add Device".
    xdo("key", "Tab", "space")
    chooser = new_window(run, before)
    if chooser and xdo("getwindowname", chooser) != "Parameters management" and "Open" not in xdo("getwindowname",
                                                                                                   chooser):
        # A warning before the chooser (the profile keeps parameters local): OK.
        xdo("windowfocus", chooser)
        xdo("key", "Return")
        wait_for(lambda: chooser not in visible_windows("."), 10)
        chooser = new_window(run, before)
    check(chooser is not None, "hosted: \"Add Device\" opens the file chooser (%s)"
          % (xdo("getwindowname", chooser) if chooser else None))
    if not chooser:
        close(window)
        return False
    check(choose_file(chooser, fixture), "hosted: the chooser takes the file")
    # A box tells the device added (its name and file): OK.
    told = new_window(run, before)
    check(told is not None, "hosted: a box tells the device added")
    if told:
        shot("hosted-parameters-added")
        xdo("windowfocus", told)
        xdo("key", "Return")
        wait_for(lambda: told not in visible_windows("."), 10)
    # The grid shows the device's row: the dialog's pixels change (raised first: without a window manager the frame
    # may stand over it once the box went).
    xdo("windowraise", window)
    listed = wait_for(lambda: screen_area(window) != empty, 10)
    shot("hosted-parameters-device")
    check(listed is not None, "hosted: the grid shows the added device")
    close(window)
    return True


def hosted():
    """dravonix with a profile: HMI > Page > Parameters management... and HMI > Build > Generate Doc."""
    root, program = sk.install("commands-hosted", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    # The panel keeps whole bitmaps in the code (what an RSM needs).
    with open(os.path.join(root, "Catalog", "hmi", "hmi.def"), "a", encoding="utf-8") as f:
        f.write("BMPFULL\t1\n")
    # The PLC project talks to a simulated target: the profile's flag 1 gives its address to the page project.
    daemon, comm, sim_folder = ide.start_daemon(os.path.join(dc.ROOT, "examples", "conveyor", "target", "hmi",
                                                             "hmi.imgx"))
    check(comm is not None, "hosted: the simulated target starts")
    path = dc.conveyor(root, comm=comm or "")
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, "/NOWELCOMESCREEN", env={"DRAVONIX_MENU_LOG": menu_log})
    try:
        hosted_road(root, run, path, comm, menu_log)
    finally:
        run.proc.kill()
        run.proc.wait()
        daemon.kill()
        daemon.wait()
        dc.shutil.rmtree(sim_folder, ignore_errors=True)


def hosted_road(root, run, path, comm, menu_log):
    check(run.wait_frame() is not None, "hosted: the IDE starts with the designer")
    check(dc.open_project(run, path), "hosted: File > Open project shows its dialog")
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    check(dc.page_project_open(run, page) is not None, "hosted: the profile's page project opens")
    folder = os.path.dirname(page)
    dc.shutil.copy(os.path.join(HERE, "..", "..", "core", "tests", "data", "Documentation.xsl"), folder)

    # HMI > Page > Parameters management...: a fixture device added.
    driver = tc.MenuDriver(run, menu_log, root)
    fixture = os.path.join(root, "Valve.parx")
    dc.shutil.copy(os.path.join(HERE, "..", "..", "core", "tests", "data", "Valve.parx"), fixture)
    added = add_device(run, driver, fixture)

    # HMI > Page > Insert page... (the submenu's first item): the page is in the tree and, saved, in the file.
    hmi_command(driver, "Page", "Insert page...", lambda: visible_windows("^New page$"))
    if new_page("Alarms", "hosted: HMI > Page > Insert page...", "hosted-"):
        shot("hosted-new-page-tree")
        # File > Save project (Ctrl+Shift+S) saves the page project with the PLC project.
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: "Alarms" in project_text(folder), 30) is not None,
              "hosted: File > Save project writes the new page into the page project")
        check(added and wait_for(lambda: 'name="Valve"' in project_text(folder), 10) is not None,
              "hosted: and the added device Valve")
    # Template management... and Replace font... (four and seven above the submenu's last item).
    hmi_command(driver, "Page", "Template management...", lambda: visible_windows("^Template list$"))
    shown_and_closed("Template list", "hosted: HMI > Page > Template management... shows its dialog",
                     "hosted-templates")
    hmi_command(driver, "Page", "Replace font...", lambda: visible_windows("^Replace font$"))
    shown_and_closed("Replace font", "hosted: HMI > Page > Replace font... shows its dialog", "hosted-replace-font")

    # Build: Communication settings, Generate code, Download project, (Generate RSM: not compiled), Generate Doc.
    hmi_command(driver, "Build", "Generate Doc.", lambda: visible_windows("^Documentation$"))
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
        wait_for(lambda: window not in visible_windows("."), 10)

    # HMI > Build > Download project: not compiled, 5404 asks; Yes builds and downloads to the target, where
    # Counter advances.
    before = visible_windows(".")
    question = hmi_command(driver, "Build", "Download project", lambda: new_window(run, before))
    check(question is not None, "hosted: HMI > Build > Download project asks first (not compiled)")
    if question:
        shot("hosted-download-question")
        xdo("windowfocus", question)
        # Yes is the default button.
        xdo("key", "Return")
        wait_for(lambda: question not in visible_windows("."), 10)
        check(dc.wait_for(lambda: dc.client(run, "call", "SkevoraStudio.IsBckOperationRunning") == "result false"
                          and os.path.exists(os.path.join(folder, "conveyor.sym.xml")), 240) is not None,
              "hosted: Yes builds and downloads")
        symbols = os.path.join(folder, "conveyor.sym.xml")
        watch = dc.subprocess.run([sys.executable, os.path.join(dc.ROOT, "programs", "dravonixc", "tests",
                                                                "simquery.py"),
                                   "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Counter", "--interval",
                                   "0.2"], capture_output=True, text=True) if comm else None
        check(watch is not None and watch.returncode == 0 and "later" in watch.stdout and "(+0)" not in watch.stdout,
              "hosted: Counter advances on the target (%s)" % (watch.stdout.strip() if watch else "no target"))

    # HMI > Build > Generate RSM, protected with the password abcd: unzip opens it with the password only.
    window = hmi_command(driver, "Build", "Generate RSM",
                         lambda: (visible_windows("^Generate redistributable source module$") or [None])[0])
    check(window is not None, "hosted: HMI > Build > Generate RSM shows its dialog")
    if window:
        xdo("windowfocus", window)
        wait_for(lambda: xdo("getwindowfocus") == window, 5)
        # From OK (which has the keys) round to the box: the file's name, then "Protect with password".
        before = visible_windows(".")
        xdo("key", "Tab", "Tab", "space")
        password = new_window(run, before)
        check(password is not None, "hosted: \"Protect with password\" asks for it")
        if password:
            xdo("windowfocus", password)
            wait_for(lambda: xdo("getwindowfocus") == password, 5)
            xdo("type", "--delay", "30", "abcd")
            xdo("key", "Tab")
            xdo("type", "--delay", "30", "abcd")
            shot("hosted-rsm-password")
            xdo("key", "Return")
            wait_for(lambda: password not in visible_windows("."), 10)
        shot("hosted-rsm")
        existing = set(dc.glob.glob(os.path.join(folder, "*.rsm")))
        xdo("windowfocus", window)
        wait_for(lambda: xdo("getwindowfocus") == window, 5)
        # OK by Enter on the default button (the focus is on the box): Tab round to OK.
        xdo("key", "shift+Tab", "shift+Tab", "Return")
        made = wait_for(lambda: set(dc.glob.glob(os.path.join(folder, "*.rsm"))) - existing, 60)
        check(made is not None, "hosted: the RSM file is written (%s)" % (made,))
        if made:
            archive = sorted(made)[0]
            # The compiler protects the archive with the customer identifier and keeps the password typed here as
            # its entry "ID" (the project's password when the archive is opened).
            good = wait_for(lambda: dc.subprocess.run(["unzip", "-P", CUSTOMER_ID, "-t", archive], capture_output=True,
                                                      text=True, stdin=dc.subprocess.DEVNULL).returncode == 0, 20)
            bare = dc.subprocess.run(["unzip", "-t", archive], capture_output=True, text=True,
                                     stdin=dc.subprocess.DEVNULL)
            kept = dc.subprocess.run(["unzip", "-P", CUSTOMER_ID, "-p", archive, "ID"], capture_output=True).stdout
            check(good is not None, "hosted: unzip -P <customer id> -t passes")
            check(bare.returncode != 0, "hosted: unzip -t without the password fails (%d)" % bare.returncode)
            check(kept == b"abcd", "hosted: the archive keeps the password abcd as its ID (%r)" % kept)
    run.close()


def more_commands(run, root, folder):
    """Page > PLC libraries... adds a library; Build > Options... opens the program options; View > Project hides and
    shows the project pane; F7 generates the code."""
    # Page > PLC libraries... (the last but one enabled item): "Add", the library's path typed into the chooser, OK.
    library = os.path.join(root, "Motor.pll")
    dc.shutil.copy(os.path.join(dc.ROOT, "platform", "QeTranslator", "tests", "data", "preproc",
                                "project_library.pll"), library)
    menu_keys(run, "alt+a", "End", "Up", "Return")
    window = dialog("PLC library management")
    check(window is not None, "Page > PLC libraries... shows its dialog")
    if window:
        xdo("windowfocus", window)
        wait_for(lambda: xdo("getwindowfocus") == window, 5)
        before = visible_windows(".")
        xdo("key", "alt+a")
        chooser = wait_for(lambda: [w for w in visible_windows(".") if w not in before and w != run.window], 15)
        check(chooser is not None, "PLC libraries: Add opens the file chooser")
        if chooser:
            choose_file(chooser[0], library)
            check(wait_for(lambda: os.path.exists(os.path.join(folder, "Motor.pll")), 15) is not None,
                  "PLC libraries: the library is copied into the project's folder")
            shot("libraries-added")
        xdo("windowraise", window)
        xdo("windowfocus", window)
        wait_for(lambda: xdo("getwindowfocus") == window, 5)
        # OK by its mnemonic (the keys are on "Add").
        xdo("key", "alt+o")
        check(wait_for(lambda: window not in visible_windows("."), 10) is not None, "PLC libraries: OK closes it")
        check(wait_for(lambda: run.title().startswith("Skevora*"), 15) is not None,
              "PLC libraries: the added library modifies the project (%s)" % run.title())
        run.keys("ctrl+s")
        check(wait_for(lambda: "Motor.pll" in project_text(folder), 30) is not None,
              "PLC libraries: the saved project lists the library")

    # Build > Options... (the last but one item): the program options.
    menu_keys(run, "alt+b", "End", "Up", "Return")
    shown_and_closed("Program options", "Build > Options... opens the program options", "options")

    # View > Project (the first item): the project pane goes, and comes back.
    place = wait_for(lambda: tc.tree_place(run), 15)
    check(place is not None, "View > Project: the project pane is traced (%s)" % (place,))
    if place:
        def pane():
            return dc.subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (place[2], place[3],
                                      place[0], place[1]), "+repage", "-depth", "8", "rgb:-"],
                                     capture_output=True).stdout
        shown = pane()
        menu_keys(run, "alt+v", "Home", "Return")
        check(wait_for(lambda: pane() != shown, 10) is not None, "View > Project hides the project pane")
        shot("view-project-hidden")
        hidden = pane()
        menu_keys(run, "alt+v", "Home", "Return")
        check(wait_for(lambda: pane() != hidden, 10) is not None, "View > Project shows it again")
        shot("view-project-shown")

    # F7: the code generated beside the project.
    code = os.path.join(folder, os.path.basename(folder) + ".plc")
    before = os.path.getmtime(code) if os.path.exists(code) else None
    run.keys("F7")
    check(wait_for(lambda: os.path.exists(code) and os.path.getmtime(code) != before, 120) is not None,
          "F7 generates the code (%s)" % code)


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
    # The title comes before the project tree is filled: Ctrl+N sent in between went nowhere.
    check(run.opened(pajx), "skevora: the example opens")
    dc.settled("commands-open.png")

    # Project > New project... (Ctrl+N): the name, then the folder typed over; OK makes and opens it.
    folder = os.path.join(root, "newprj")
    os.makedirs(folder)
    run.keys("ctrl+n")
    window = dialog("New project")
    check(window is not None, "Project > New project... shows its dialog")
    if window:
        focused(window)
        xdo("type", "--delay", "20", "Line9")
        xdo("key", "Tab", "ctrl+a")
        xdo("type", "--delay", "10", os.path.join(folder, "Line9"))
        dc.settled("commands-new-project.png")
        trees = run.trees()
        xdo("key", "Return")
        made = os.path.join(folder, "Line9", "Line9.pajx")
        check(run.opened(made, 60, trees),
              "the new project is created from the catalogue and opened (%s)" % run.title())
        check(os.path.exists(made), "the new project's file exists")
    dc.settled("commands-new-project-open.png")

    # Page > PLC libraries... (the last but one enabled item of Page) and Parameters management... (three above).
    run.clicked = False  # the dialog had the keyboard: a click into the window first
    menu_keys(run, "alt+a", "End", "Up")
    dc.settled("commands-page-menu.png")
    xdo("key", "Return")
    shown_and_closed("PLC library management", "Page > PLC libraries... shows its dialog", "libraries")
    menu_keys(run, "alt+a", "End", "Up", "Up", "Up", "Return")
    shown_and_closed("Parameters management", "Page > Parameters management... shows its dialog", "parameters")

    # Build > Change Language... (above Options...): the project's languages, the current one selected.
    menu_keys(run, "alt+b", "End", "Up", "Up", "Return")
    shown_and_closed("Change Language", "Build > Change Language... shows the project's languages", "language")

    # Build > Select target... (Index, Options..., Change Language..., simulation, refresh, select).
    menu_keys(run, "alt+b", "End", "Up", "Up", "Up", "Up", "Up", "Return")
    window = dialog("Select target")
    check(window is not None, "Build > Select target... shows its dialog")
    if window:
        # The other panel chosen: "Change", then 5133 answered Yes (the default button).
        focused(window)
        xdo("key", "Home")
        chosen = dc.settled("commands-select-target.png")
        # The other panel selected (the list redrawn), then "Change".
        xdo("key", "Down")
        dc.menu_gone(chosen, "commands-select-target-other.png")
        xdo("key", "Return")
        question = wait_for(lambda: [w for w in visible_windows(".") if w not in (run.window, window)], 10)
        check(question is not None, "another target asks 5133 first")
        if question:
            shot("target-question")
            xdo("windowfocus", question[0])
            xdo("key", "Return")
        pajx9 = os.path.join(folder, "Line9", "Line9.pajx")
        check(wait_for(lambda: os.path.exists(pajx9) and "ConveyorPanel2" in open(pajx9, "rb").read()
                       .decode("utf-8", "replace").replace("\x00", ""), 30) is not None,
              "the project is saved with the other target")

    # Project > Save project as...: the copy opens (the reopened project preprocessed first: its window drawn).
    dc.settled("commands-target-changed.png")
    run.clicked = False
    # The last but one item: Save project is enabled or not as the project stands.
    menu_keys(run, "alt+p", "End", "Up", "Return")
    window = dialog("Save as ...")
    check(window is not None, "Project > Save project as... shows its dialog")
    if window:
        focused(window)
        xdo("type", "--delay", "20", "Copy9")
        shot("save-as")
        trees = run.trees()
        xdo("key", "Return")
        copy = os.path.join(folder, "Copy9", "Copy9.pajx")
        check(run.opened(copy, 60, trees),
              "save as opens the copy (%s)" % run.title())
        dc.settled("commands-copy-open.png")

        # Page > Insert page... (the menu's first item): the project is modified, and saved it holds the page.
        run.clicked = False
        menu_keys(run, "alt+a", "Home", "Return")
        if new_page("Alarms", "Page > Insert page...", ""):
            check(wait_for(lambda: run.title().startswith("Skevora*"), 15) is not None,
                  "the new page modifies the project (%s)" % run.title())
            shot("new-page-tree")
            run.keys("ctrl+s")
            check(wait_for(lambda: "Alarms" in project_text(os.path.dirname(copy)), 30) is not None,
                  "Project > Save project writes the new page")
        # Page > Template management... (four above the last item) and Replace font... (seven above).
        menu_keys(run, "alt+a", "End", "Up", "Up", "Up", "Up", "Return")
        shown_and_closed("Template list", "Page > Template management... shows its dialog", "templates")
        menu_keys(run, "alt+a", "End", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Return")
        shown_and_closed("Replace font", "Page > Replace font... shows its dialog", "replace-font")
        # Page > Remove page (the third item, enabled while the tree's selection, the new page, is a page): the
        # question answered Yes (its default); saved, the project no longer holds the page.
        menu_keys(run, "alt+a", "Home", "Down", "Down", "Return")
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
        more_commands(run, root, os.path.dirname(copy))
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
