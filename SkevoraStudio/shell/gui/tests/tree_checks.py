#!/usr/bin/env python3
"""The designer's project tree in the IDE's Resources pane, driven from outside under an Xvfb of its own (xdotool
keys, the automation client, the designer's trace at level 0x100 for where the tree stands), from a private
installation of dravonix with the HMI profile:

- import_check: the PLC example opens with its page project; in the tree, Pages > Import var/procedures... brings a
  global Count2 and Pages > Import page... a page Alpha (from a ".pex" file) whose OnTimer procedure counts it; the
  page's menu > Set as start page; File > Save writes both into the page source. Screenshots tree-menu.png,
  tree-import.png;
- templates_check: HMI > Page > Template management... opens "Template list"; Add reads a ".petx" file, F1 there
  opens the manual at the templates (a stub desktop opener records it); Close, then File > Save writes the template
  into the page source (xmllint); F1 on the project tree opens the manual at the tree. Screenshot tree-templates.png;
- end_to_end: the same as import_check, then "SkevoraStudio.CompileAndDownload" through the automation object to a
  qesimtarget daemon: Count2 advances between reads 200 ms apart (under ctest, in place of import_check).

    tree_checks.py <bin folder> <work folder> [check...]"""
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
sys.path.insert(0, os.path.join(dc.ROOT, "Dravonix", "tests"))
import guidrive as gd  # noqa: E402  (the menu record of the IDE's own checks)

sk, ide = dc.sk, dc.ide
ROOT, WORK = dc.ROOT, dc.WORK
check, xdo, wait_for = ide.check, ide.xdo, ide.wait_for
ROW = 23  # the project tree's rows


def tree_place(run):
    """The project tree's last traced place on the screen: (x, y, width, height), or None."""
    found = re.findall(r"SkevoraStudio: project tree: (\d+) nodes at (-?\d+),(-?\d+) size (\d+)x(\d+)", run.trace())
    for nodes, x, y, width, height in reversed(found):
        if int(nodes) > 0 and int(width) > 20 and int(height) > 20:
            return int(x), int(y), int(width), int(height)
    return None


def tree_selection(run):
    """The name of the project tree's row last traced as selected, or None."""
    found = re.findall(r"SkevoraStudio: project tree: selected (.*)", run.trace())
    return found[-1] if found else None


def select_row(run, wanted, above):
    """Moves the project tree's selection to the row named wanted by the arrow keys, each key once the one before
    was traced, as the traced selection says: Down from a row named in above (or the project's), Up from any
    other. True once it is selected."""
    def moves():
        return len(re.findall(r"SkevoraStudio: project tree: selected ", run.trace()))

    for _ in range(12):
        now = tree_selection(run)
        if now is None or now == wanted:
            break
        before = moves()
        xdo("key", "Down" if now in above or now.endswith(" Project") else "Up")
        wait_for(lambda: moves() > before, 5)
    return tree_selection(run) == wanted


# The rows above the page Main in the example's page project (Pages comes expanded).
ABOVE_MAIN = ("Properties", "Pages", "Details")


def select_page_main(run, place):
    """Selects the page Main in the project tree at place: a click only puts the keyboard into the tree (in a
    short pane the tree scrolls as rows are clicked, and its rows still move for a moment after it is traced
    full), then the arrow keys go to Main as the traced selection says. True once Main is selected."""
    x, y, _, _ = place
    for _ in range(3):
        xdo("mousemove", str(x + 70), str(y + ROW // 2 + 4 * ROW), "click", "1")
        if wait_for(lambda: tree_selection(run), 5):
            break
    return select_row(run, "Main", ABOVE_MAIN)


def open_page_main(run, name):
    """Waits for the Resources pane's project tree of the example's page project and opens the page Main from it
    by the keyboard (Return again while no page view comes: a key can be lost on a loaded machine); false
    (checked) when the tree did not fill."""
    place = wait_for(lambda: tree_place(run), 30)
    check(place is not None, "%s: the project tree fills the Resources pane (%s)" % (name, place))
    if place is None:
        return False
    select_page_main(run, place)

    def views():
        return len(re.findall(r"SkevoraStudio: page view: page at ", run.trace()))

    before = views()
    for _ in range(3):
        xdo("key", "Return")
        if wait_for(lambda: views() > before, 8):
            break
    return True


def page_file(folder):
    """Alpha: the example's start page renamed, without its controls and keys, its OnTimer procedure counting the
    global Count2; and the file of the global. Answers their paths."""
    source = open(os.path.join(ROOT, "examples", "hmi", "counter.pagx"), encoding="utf-16").read()
    page = re.search(r'<PAGE name="Main">.*?</PAGE>', source, re.S).group(0)
    page = page.replace('<PAGE name="Main">', '<PAGE name="Alpha">').replace("CountUp", "Tick2")
    page = page.replace("Counter := Counter + 1;", "Count2 := Count2 + 1;")
    page = re.sub(r"<(STRINGS|IMGS|EDITS|BUTTONS|ACTIONS)>.*?</\1>", r"<\1></\1>", page, flags=re.S)
    pex = os.path.join(folder, "alpha.pex")
    with open(pex, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n' + page + "\n")
    script = os.path.join(folder, "count2.pex")
    with open(script, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<SCRIPT><![CDATA[VAR_GLOBAL\n\tCount2 : UDINT;\nEND_VAR\n'
                ']]></SCRIPT>\n')
    return pex, script


def tree_keys(run, *keys, pause=0.1):
    """Keys to the frame's focused window, a short pacing pause between them: a step that needs what they did waits
    for it (a menu shown, a command run, a file written)."""
    xdo("windowfocus", run.window)
    for key in keys:
        xdo("key", key)
        time.sleep(pause)


def settled(name, ready=None):
    """A screenshot in the work folder once the screen stopped changing and ready(path) holds: its path."""
    return ide.settled_screenshot(os.path.join(WORK, name), ready)


def file_dialog(run, path):
    """Types the path into the file dialog that opened over the frame; True when one opened."""
    dialog = wait_for(lambda: [w for w in ide.visible_windows(".") if w != run.window and
                               (ide.geometry(w)[1] or (0, 0))[0] > 300], 10)
    if not dialog:
        return False
    # GTK's file chooser: the location field (Ctrl+L) once the dialog is drawn, the path once the field shows.
    settled("tree-file-dialog.png")
    xdo("windowfocus", dialog[0])
    xdo("key", "ctrl+l")
    settled("tree-file-location.png")
    xdo("type", "--delay", "20", path)
    settled("tree-file-path.png")
    xdo("key", "Return")
    wait_for(lambda: not [w for w in ide.visible_windows(".") if w == dialog[0]], 10)
    return True


def import_check():
    tree_import(build=False)


def end_to_end():
    tree_import(build=True)


def tree_import(build):
    root, program = sk.install("tree" + ("build" if build else "import"), "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    daemon, comm, folder = ide.start_daemon(os.path.join(ROOT, "examples", "conveyor", "target", "hmi", "hmi.imgx"))
    check(comm is not None, "tree: the simulated target starts")
    path = dc.conveyor(root, comm=comm or "")
    pex, script = page_file(root)
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN", env={"DRAVONIX_MENU_LOG": menu_log})
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and dc.page_project_open(run, page) is not None,
              "tree: the page project is open")
        place = wait_for(lambda: tree_place(run), 30)
        check(place is not None, "tree: the project tree fills the Resources pane (%s)" % (place,))
        if place is None:
            return
        x, y, width, height = place
        driver = MenuDriver(run, menu_log, root)

        def popup(*keys):
            """A click on the tree's first row (the project), the keys to a row, the menu key: its popup, waited
            for; the mark before it."""
            at = driver.mark()
            xdo("mousemove", str(x + 60), str(y + 10), "click", "1")
            tree_keys(run, *keys, "Menu")
            return driver.wait_log(r"^open\t\d+\tpopup", at, 15), at

        def ran(at, seconds=30):
            """Until the popup's command ran and the program is idle again (its file dialog closed): the run line."""
            command = driver.wait_log(r"^run\t", at, seconds)
            if command:
                driver.wait_log(r"^idle\t%s$" % re.escape(command.split("\t")[1]), at, seconds)
            return command

        # Home, Down, Down: Pages; the menu key opens its menu.
        popup("Home", "Down", "Down")
        settled("tree-menu.png")
        # The first Down takes the first item; "Import var/procedures..." is the seventh that can be chosen (Paste page
        # is grayed).
        at = driver.mark()
        tree_keys(run, *["Down"] * 7, "Return")
        check(file_dialog(run, script), "tree: Import var/procedures... opens its file dialog")
        ran(at)
        _, at = popup("Home", "Down", "Down")
        tree_keys(run, "Down", "Down", "Down", "Down", "Return")
        check(file_dialog(run, pex), "tree: Import page... opens its file dialog")
        ran(at)
        # Alpha sorts first under Pages: the page's menu > Set as start page (its first item).
        _, at = popup("Home", "Down", "Down", "Down")
        tree_keys(run, "Down", "Return")
        ran(at)
        settled("tree-import.png")
        before = dc.sha256(page)
        tree_keys(run, "ctrl+shift+s")
        check(wait_for(lambda: dc.sha256(page) != before, 15) is not None, "tree: File > Save saves the page project")
        pages = os.path.join(root, "conveyor", "HMI", "conveyor.pagx")
        text = open(pages, "rb").read().decode("utf-16", errors="replace") if os.path.exists(pages) else ""
        check('<PAGE name="Alpha">' in text and "Count2" in text, "tree: the saved page source holds Alpha and Count2")
        check("<FIRST_PAGE>Alpha</FIRST_PAGE>" in text, "tree: Alpha is the saved start page")
        if not build:
            return
        check(dc.designer_idle(run), "tree: the designer runs no background task")
        answer = dc.client(run, "call", "SkevoraStudio.CompileAndDownload", "b:1", "b:0")
        check(answer == "result true", "tree: CompileAndDownload answers TRUE (%s)" % answer)
        symbols = os.path.join(root, "conveyor", "HMI", "conveyor.sym.xml")
        watch = subprocess.run([sys.executable, os.path.join(ROOT, "programs", "dravonixc", "tests", "simquery.py"),
                                "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Count2", "--interval", "0.2"],
                               capture_output=True, text=True) if comm else None
        check(watch is not None and watch.returncode == 0 and len(set(watch.stdout.split())) > 1,
              "tree: Count2 advances on the target (%s)" % (watch.stdout.strip() if watch else "no target"))
    finally:
        run.proc.kill()
        run.proc.wait()
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def template_file(folder):
    """A template "Panels" holding the HMI example's page Details, as a ".petx" file: its path."""
    source = open(os.path.join(ROOT, "examples", "hmi", "counter.pagx"), encoding="utf-16").read()
    page = re.search(r'<PAGE name="Details">.*?</PAGE>', source, re.S).group(0)
    path = os.path.join(folder, "panels.petx")
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<TEMPLATE name="Panels">' + page + "</TEMPLATE>\n")
    return path


class MenuDriver(gd.Session):
    """The menu record of a run (DRAVONIX_MENU_LOG) read as the IDE's own checks read it."""

    def __init__(self, run, menu_log, folder):  # noqa: super().__init__ starts a program of its own
        self.proc, self.window, self.menu_log, self.folder, self.read_at = run.proc, run.window, menu_log, folder, 0

    def open_hmi_menu(self):
        """The HMI menu (the bar's last, without a mnemonic): View opened by its mnemonic, three to the left."""
        for _ in range(3):
            self.focus()
            at = self.mark()
            xdo("key", "alt+v")
            # Generous: on a loaded machine the frame may be busy for a while after the project opened.
            if self.wait_menu(at, "View", 30):
                at = self.mark()
                xdo("key", "Left", "Left", "Left")
                menu = self.wait_menu(at, "HMI", 30)
                if menu:
                    return menu
            xdo("key", "Escape", "Escape")
        return None


def help_stub(root):
    """A desktop opener that records what it is asked to open: (its folder for PATH, the record's path)."""
    stub = os.path.join(root, "stub")
    os.makedirs(stub, exist_ok=True)
    asked = os.path.join(root, "opened.txt")
    with open(os.path.join(stub, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\necho "$1" >> "%s"\n' % asked)
    os.chmod(os.path.join(stub, "xdg-open"), 0o755)
    return stub, asked


def opened_help(asked, count):
    """The count-th address the opener was asked for, once it came."""
    lines = wait_for(lambda: (open(asked).read().split() if os.path.exists(asked) else [])[count - 1:] or None, 15)
    return lines[0] if lines else None


def templates_check():
    """HMI > Page > Template management... opens "Template list" (tree-templates.png): Add reads a template file,
    the list shows it, F1 opens the manual at the templates; Close marks the project modified and File > Save
    writes the template into the page source. F1 on the project tree opens the manual at the tree."""
    root, program = sk.install("treetemplates", "load|SkevoraStudio.dll\n" + dc.PROFILE % 3)
    path = dc.conveyor(root)
    petx = template_file(root)
    stub, asked = help_stub(root)
    menu_log = os.path.join(root, "menus.txt")
    open(menu_log, "w").close()
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN",
                 env={"DRAVONIX_MENU_LOG": menu_log, "PATH": stub + os.pathsep + os.environ.get("PATH", "")})
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and dc.page_project_open(run, page) is not None,
              "templates: the page project is open")
        driver = MenuDriver(run, menu_log, root)
        # The page project's opening work done (its preprocessing runs on after the open), the frame listens.
        dc.designer_idle(run)
        hmi = driver.open_hmi_menu()
        check(hmi is not None, "templates: the HMI menu opens")
        ran = driver.run_in_menu(hmi, ["Page", "Template management..."], until=lambda: ide.visible_windows(
            "^Template list$")) if hmi else None
        dialog = wait_for(lambda: (ide.visible_windows("^Template list$") or [None])[0], 15)
        check(ran is not None and dialog is not None,
              "templates: HMI > Page > Template management... opens \"Template list\" (%s)" % ran)
        if dialog is None:
            return
        xdo("windowfocus", dialog)
        xdo("key", "alt+a")
        check(file_dialog(run, petx), "templates: Add opens its file dialog")
        xdo("windowfocus", dialog)
        xdo("key", "F1")
        address = opened_help(asked, 1)
        check(address is not None and address.startswith("file://") and address.endswith(
            "/Docs/hmi-designer.html#templates"), "templates: F1 in the list opens its topic (%s)" % address)
        # The picture once the list holds the template: its name's ink in the list's area.
        settled("tree-templates.png")
        xdo("windowfocus", dialog)
        xdo("key", "Escape")
        check(wait_for(lambda: not ide.visible_windows("^Template list$"), 10) is not None,
              "templates: Close closes the list")
        pages = os.path.join(root, "conveyor", "HMI", "conveyor.pagx")
        before = dc.sha256(pages)
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+shift+s")
        check(wait_for(lambda: dc.sha256(pages) != before, 15) is not None,
              "templates: the added template made the project modified and File > Save saves it")
        names = subprocess.run(["xmllint", "--xpath", "string(/PRJ_RESOURCES/TEMPLATES/TEMPLATE/@name)", pages],
                               capture_output=True, text=True).stdout.strip()
        check(names == "Panels", "templates: the saved page source holds the template Panels (%r)" % names)
        # F1 on the project tree: a click on its first row gives it the keyboard.
        place = wait_for(lambda: tree_place(run), 30)
        check(place is not None, "templates: the project tree is placed (%s)" % (place,))
        if place:
            xdo("mousemove", str(place[0] + 60), str(place[1] + 10), "click", "1")
            xdo("key", "F1")
            address = opened_help(asked, 2)
            check(address is not None and address.endswith("/Docs/hmi-designer.html#tree"),
                  "templates: F1 on the project tree opens the manual at the tree (%s)" % address)
    finally:
        run.proc.kill()
        run.proc.wait()


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["import_check"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
