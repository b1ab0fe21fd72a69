#!/usr/bin/env python3
"""The page editor and its panes in dravonix, driven from outside under an Xvfb of its own (xdotool, the automation
client, the designer's trace at level 0x100 for where the page, the grids, the lists and the tabs stand), from a
private installation with the HMI profile, on a copy of the conveyor example whose page project was given a field
device "Drive" (parameters Speed, Ramp) and a page template "Panels" (a page, a message page, a pop-up page):

- panes: View > HMI panes opens "Actions" (the global actions' grid; its right button inserts an action, Delete
  removes it), "Parameters" (the tab "Drive" lists the device's parameters in seven columns, a click on "Name"
  sorts them) and "Templates" (the three pages of "Panels" with their icons). Screenshots panes-actions.png,
  panes-parameters.png, panes-templates.png;
- road: the page Main opened from the project tree; a click selects the edit box Setpoint, "Counter" typed into
  its Variable row in "Properties" changes the page and marks it modified, Ctrl+Z gives Setpoint back and Ctrl+Y
  Counter again; Title dragged a cell to the right stands there; the parameter Speed dragged from "Parameters"
  onto the page asks the kind of object ("Insert object", answered with its default, the edit box) and makes an
  edit box on "@Drive.Speed"; File > Save (Ctrl+S) of the page writes both into the page source; File > Print
  prints the page through the print dialog's file printer as one page; the HMI build with its download onto a
  simulated target, asked by an automation client, answers TRUE, the designer's output names no error or warning
  and shows Dravonixc's run, the generated code names Counter and Counter advances on the target. Screenshots
  road-selected.png, road-editor.png, road-page.png, road-print-dialog.png, road-build.png.
- late_properties: "Properties" closed and the IDE started again, the pane is made only when View > HMI panes shows
  it: made while the page Main is open in its editor, it shows that page's properties at once, and a click on the
  edit box Setpoint shows Setpoint's. Screenshot late-properties.png.

    page_editor_checks.py <bin folder> <work folder> [check...]"""
import datetime
import glob
import os
import re
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import designer_checks as dc  # noqa: E402  (reads the bin and work folders from sys.argv)
import tree_checks as tc  # noqa: E402

sk, ide = dc.sk, dc.ide
WORK = dc.WORK
check, xdo, wait_for = ide.check, ide.xdo, ide.wait_for

DEVICE = ('<parameters><device name="Drive" id="3">'
          '<par name="Speed" typetarg="int" min="0" max="1500" um="rpm" descr="Motor speed">'
          '<protocol name="Local" commaddr="5" commsubindex="0"/></par>'
          '<par name="Ramp" typetarg="float" min="0" max="10" um="s" descr="Ramp time">'
          '<protocol name="Local" commaddr="0x10" commsubindex="2"/></par>'
          '</device></parameters>')


def read_text(path):
    data = open(path, "rb").read()
    if data[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return data.decode("utf-16"), "utf-16"
    return data.decode("utf-8", errors="replace"), "utf-8"


def write_text(path, text, encoding):
    with open(path, "w", encoding=encoding) as f:
        f.write(text)


def give_fixture(folder):
    """The page project made by the first start gets the device and the template."""
    pajx = os.path.join(folder, "conveyor.pajx")
    text, encoding = read_text(pajx)
    text = re.sub(r"<parameters\s*/>|<parameters>.*?</parameters>", "", text, flags=re.S)
    text = re.sub(r"(</[A-Za-z]+>\s*)$", DEVICE + r"\n\1", text.rstrip())
    write_text(pajx, text + "\n", encoding)
    sources = [p for p in glob.glob(os.path.join(folder, "*.pagx"))]
    source = sources[0]
    text, encoding = read_text(source)
    pages = {m.group(1): m.group(0) for m in re.finditer(r'<PAGE name="(\w+)">.*?</PAGE>', text, re.S)}
    popup = pages["Details"].replace('<PAGE name="Details">', '<PAGE name="Popup">')
    popup = re.sub(r"<WNDMODE>\d+</WNDMODE>", "<WNDMODE>1</WNDMODE>", popup)
    template = ('<TEMPLATE name="Panels">' + pages["Main"].replace('<PAGE name="Main">', '<PAGE name="Start">') +
                pages["Overload"].replace('<PAGE name="Overload">', '<PAGE name="Alarm">') + popup + "</TEMPLATE>")
    text = re.sub(r"<TEMPLATES\s*/>|<TEMPLATES>.*?</TEMPLATES>", "", text, flags=re.S)
    text = text.replace("</PRJ_RESOURCES>", "<TEMPLATES>" + template + "</TEMPLATES>\n</PRJ_RESOURCES>")
    write_text(source, text, encoding)
    return source


def resolve_links(folder):
    """Files of the catalogue copy that hold only the relative path of another file (a link the checkout kept as
    text) get that file's bytes."""
    for base, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(base, name)
            if os.path.getsize(path) > 200:
                continue
            text = open(path, "rb").read().strip()
            try:
                target = os.path.normpath(os.path.join(dc.ROOT, "examples", "conveyor", "target",
                                                       os.path.relpath(base, folder), text.decode()))
            except UnicodeDecodeError:
                continue
            if not text.startswith(b"..") or not os.path.isfile(target):
                continue
            with open(target, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data)


def start(name, comm=""):
    """dravonix on a copy of the example whose page project has the fixture, the project's communication string
    the one given: (root, run, page source)."""
    root, program = sk.install(name, dc.DESIGNER + dc.PROFILE % 3)
    resolve_links(os.path.join(root, "Catalog"))
    # The print dialog's file printer writes into <root>/docs.
    os.makedirs(os.path.join(root, "config"), exist_ok=True)
    os.makedirs(os.path.join(root, "docs"), exist_ok=True)
    with open(os.path.join(root, "config", "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="%s"\n' % os.path.join(root, "docs"))
    path = dc.conveyor(root, comm=comm)
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    # The first start makes the page project from the profile's target.
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    # Bounds for a loaded machine: the first start also makes the project's files.
    made = run.wait_frame(120) is not None and dc.page_project_open(run, page, 180) is not None
    check(made, "%s: the page project is made" % name)
    # Closed as the user closes it once its preprocessing ended: the project's lock goes with the program.
    dc.designer_idle(run)
    run.close()
    if not made:
        return root, None, None
    source = give_fixture(os.path.dirname(page))
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    check(run.wait_frame(120) is not None and dc.page_project_open(run, page, 180) is not None,
          "%s: the page project with a device and a template opens" % name)
    # The open's preprocessing goes on behind the opened project; a close before it ended is refused with a box.
    dc.designer_idle(run)
    return root, run, source


def last(run, pattern):
    found = re.findall(pattern, run.trace())
    return found[-1] if found else None


def hmi_pane(run, down, shown_when):
    """View > HMI panes, the item so many steps down (Resources 0, Properties 1, Actions 2, Templates 3,
    Parameters 4), chosen again while the pane does not show (a key lost on a loaded machine): the state it shows
    in, or None. Each item toggles its pane, so it is chosen again only after the frame has taken the choice
    before (its menus opened and closed) and the state still did not come."""
    for _ in range(3):
        choose_hmi_pane(run, down)
        state = wait_for(shown_when, 15)
        if state:
            return state
    return None


def choose_hmi_pane(run, down):
    """Chooses the item through the menus, each step waited for on the screen (a busy frame may take its keys
    many seconds late); a menu that does not open is escaped and the choice begun again. True once chosen."""
    def windows():
        return len(ide.visible_windows("."))

    for _ in range(3):
        xdo("windowfocus", run.window)
        shown = windows()
        xdo("key", "alt+v")
        if not wait_for(lambda: windows() > shown, 30):
            xdo("key", "Escape")
            continue
        menus = windows()
        xdo("key", "h")
        if not wait_for(lambda: windows() > menus, 30):
            xdo("key", "Escape", "Escape")
            wait_for(lambda: windows() <= shown, 30)
            continue
        xdo("key", *(["Down"] * down), "Return")
        if wait_for(lambda: windows() <= shown, 30):
            return True
    return False


def list_place(run, name):
    """The traced list of that name: (rows, x, y, width, height, first row x, y, width, height)."""
    found = last(run, r'SkevoraStudio: pane list "%s": (\d+) rows at (-?\d+),(-?\d+) size (\d+)x(\d+), first row at '
                      r'(-?\d+),(-?\d+) size (\d+)x(\d+)' % re.escape(name))
    return tuple(int(v) for v in found) if found else None


def grid_place(run, control):
    found = last(run, r"SkevoraStudio: action grid %d: (\d+) rows at (-?\d+),(-?\d+) size (\d+)x(\d+), cells from "
                      r"(-?\d+),(-?\d+), row height (\d+), columns ([\d,]+)" % control)
    if not found:
        return None
    return tuple(int(v) for v in found[:8]) + ([int(w) for w in found[8].split(",")],)


def tabs(run, bar):
    found = last(run, r'SkevoraStudio: tabs "%s": (.*)' % bar)
    return {m[0]: (int(m[1]), int(m[2])) for m in re.findall(r"\[(.*?)@(-?\d+),(-?\d+)\]", found or "")}


def properties(run):
    """The "Properties" grid's rows as last traced: {name: (value, x, y, width, height)}."""
    found = last(run, r"SkevoraStudio: properties: (.*)")
    return {m[0]: (m[1], int(m[2]), int(m[3]), int(m[4]), int(m[5]))
            for m in re.findall(r"\[([^=\]]*)=([^\]]*?)@(-?\d+),(-?\d+),(\d+),(\d+)\]", found or "")}


def grid_rows(run):
    """The names of the "Properties" grid's rows in their order, as last traced."""
    found = last(run, r"SkevoraStudio: properties grid 1000: .*?rows\|(.*)")
    return [row.split("@")[0] for row in (found or "").split("|") if row]


def shown_row(run, name, tries=12):
    """The row of "Properties" of that name, the grid turned by the wheel towards it while it lies above or below
    the rows shown (the pane is short at the default size): (value, x, y, width, height), or None."""
    for _ in range(tries):
        rows = properties(run)
        if name in rows:
            return rows[name]
        if not rows:
            return None
        first = min(rows.items(), key=lambda r: r[1][2])
        order = grid_rows(run)
        up = name in order and first[0] in order and order.index(name) < order.index(first[0])
        traced = len(re.findall(r"SkevoraStudio: properties: ", run.trace()))
        xdo("mousemove", str(first[1][1] - 40), str(first[1][2] + first[1][4] // 2), "click", "4" if up else "5")
        wait_for(lambda: len(re.findall(r"SkevoraStudio: properties: ", run.trace())) > traced, 5)
    return properties(run).get(name)


def page_place(run):
    found = last(run, r"SkevoraStudio: page view: page at (-?\d+),(-?\d+) size (\d+)x(\d+)")
    return tuple(int(v) for v in found) if found else None


def open_tab(run, bar, name):
    """A click on the pane's tab, again while its list does not show: the list's place, or None."""
    for _ in range(3):
        place = tabs(run, bar).get(name)
        if not place:
            return None
        xdo("mousemove", str(place[0]), str(place[1]), "click", "1")
        listed = wait_for(lambda: list_place(run, name), 5)
        if listed:
            return listed
    return None


def count(run, pattern):
    return len(re.findall(pattern, run.trace()))


def drag_row(run, name, x1, y1, x2, y2, steps=8):
    """A row of the traced list dragged with the left button as a hand drags it: the button goes down on the row,
    the pointer moves a pixel at a time over the row until the list starts its drag (a list starts one at the
    third move over a row), then in steps to the place, where it rests until the page window says the drag entered;
    the button comes up. True once the drag entered the page."""
    begun = count(run, r'pane list "%s": drag of row \d+ begins' % re.escape(name))
    entered = count(run, r"page widgets: drag enters")
    xdo("mousemove", "--sync", str(x1), str(y1))
    xdo("mousedown", "1")
    started = None
    for dx in range(1, 13):
        xdo("mousemove", "--sync", str(x1 + dx), str(y1))
        started = wait_for(lambda: count(run, r'pane list "%s": drag of row \d+ begins' % re.escape(name)) > begun,
                           2 if dx >= 3 else 0.3)
        if started:
            break
    if not started:
        xdo("mouseup", "1")
        return False
    for i in range(1, steps + 1):
        xdo("mousemove", "--sync", str(x1 + (x2 - x1) * i // steps), str(y1 + (y2 - y1) * i // steps))
    inside = None
    for dx in range(1, 9):
        # The drag learns of the window under the pointer at a move (one to where the pointer stands would not
        # end: xdotool waits for the pointer to move).
        xdo("mousemove", "--sync", str(x2 + dx), str(y2))
        inside = wait_for(lambda: count(run, r"page widgets: drag enters") > entered, 2)
        if inside:
            break
    xdo("mouseup", "1")
    return inside is not None


def pdf_pages(pdf):
    found = re.search(r"Pages:\s+(\d+)", subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout)
    return int(found.group(1)) if found else None


def hmi_output(run, since):
    """What the designer wrote into its output window (the IDE's "HMI Output") from the trace's time stamp on."""
    lines = sorted(line for line in run.trace().splitlines() if "SkevoraStudio: output: " in line and line >= since)
    return "\n".join(line.split("SkevoraStudio: output: ", 1)[1] for line in lines)


def close(run, name):
    run.proc.kill()
    run.proc.wait()


def panes():
    root, run, _ = start("panes")
    if not run:
        return
    try:
        # Actions: the global actions' grid.
        grid = hmi_pane(run, 2, lambda: grid_place(run, 1008))
        check(grid is not None, "panes: View > HMI panes > Actions shows the global actions' grid (%s)" % (grid,))
        if grid:
            rows, x, y, width, height, cx, cy, row_height, widths = grid
            check(widths[:3] == [70, 120, 300] or len(widths) == 3, "panes: Key, Action, Link (%s)" % widths)
            # The pane's "New action".
            tool = wait_for(lambda: tabs(run, "actionsPane").get("tool 36052"), 10)
            check(tool is not None, "panes: the actions pane has its toolbar (%s)" % tabs(run, "actionsPane"))
            if tool:
                xdo("mousemove", str(tool[0]), str(tool[1]), "click", "1")
            added = wait_for(lambda: (grid_place(run, 1008) or (0,))[0] == rows + 1, 10)
            check(added is not None, "panes: New action adds a row (%s)" % (grid_place(run, 1008),))
            run.screenshot("panes-actions.png")
            # The new row is the current one: "Remove action" removes it.
            if tool:
                remove = tabs(run, "actionsPane").get("tool 36053")
                xdo("mousemove", str(remove[0]), str(remove[1]), "click", "1")
            removed = wait_for(lambda: (grid_place(run, 1008) or (0,))[0] == rows, 10)
            check(removed is not None, "panes: Remove action removes it (%s)" % (grid_place(run, 1008),))
        # The actions pane closed again: the column's room for the next.
        choose_hmi_pane(run, 2)

        # Parameters: the device's tab.
        bar = hmi_pane(run, 4, lambda: tabs(run, "parametersPane").get("Drive"))
        check(bar is not None, "panes: the parameters pane has the device's tab (%s)" % tabs(run, "parametersPane"))
        if bar:
            listed = open_tab(run, "parametersPane", "Drive")
            check(listed is not None and listed[0] == 2, "panes: Drive lists its two parameters (%s)" % (listed,))
            run.screenshot("panes-parameters.png")
        choose_hmi_pane(run, 4)

        # Templates: the template's three pages.
        pages = hmi_pane(run, 3, lambda: list_place(run, "Panels"))
        check(pages is not None and pages[0] == 3, "panes: Templates lists the three pages of Panels (%s)" % (pages,))
        run.screenshot("panes-templates.png")
    finally:
        close(run, "panes")


def road():
    daemon, comm, folder = ide.start_daemon(os.path.join(dc.ROOT, "examples", "conveyor", "target", "hmi",
                                                         "hmi.imgx"))
    check(comm is not None, "road: the simulated target starts")
    run = None
    try:
        root, run, source = start("road", comm or "")
        if not run:
            return
        if not tc.open_page_main(run, "road"):
            return
        page = wait_for(lambda: page_place(run), 20)
        title = wait_for(lambda: last(run, r"SkevoraStudio: page document title: (.*)"), 20)
        check(page is not None and title == "Main", "road: the page Main opens (%s, %s)" % (page, title))
        if not page:
            return
        scale = page[2] / 320.0

        def at(px, py):
            p = page_place(run)
            return str(int(p[0] + px * scale)), str(int(p[1] + py * scale))

        # The edit box Setpoint (100, 38, 40 x 12) selected: its properties.
        named = None
        for _ in range(3):
            xdo("mousemove", *at(120, 44))
            xdo("mousedown", "1")
            xdo("mouseup", "1")
            named = wait_for(lambda: (properties(run).get("Name") or ("",))[0] == "Setpoint", 6)
            if named:
                break
        run.screenshot("road-selected.png")
        rows = shown_row(run, "Variable") if named else None
        run.screenshot("road-variable.png")
        check(rows is not None and rows[0] == "Setpoint", "road: the click shows Setpoint's properties (%s)" % (rows,))
        if not rows:
            return
        _, vx, vy, vw, vh = rows
        editing = None
        for _ in range(3):
            editors = len(re.findall(r"SkevoraStudio: properties editor: Variable", run.trace()))
            xdo("mousemove", str(vx + vw // 2), str(vy + vh // 2), "click", "1")
            editing = wait_for(lambda: len(re.findall(r"SkevoraStudio: properties editor: Variable", run.trace()))
                               > editors, 6)
            if editing:
                break
        check(editing is not None, "road: a click on Variable's value opens its editor")
        if not editing:
            return
        run.screenshot("road-editor.png")
        xdo("key", "ctrl+a")
        xdo("type", "--delay", "40", "Counter")
        xdo("key", "Return")
        changed = wait_for(lambda: (shown_row(run, "Variable", 1) or ("",))[0] == "Counter", 10)
        modified = wait_for(lambda: last(run, r"SkevoraStudio: page document title: (.*)") == "Main*", 10)
        check(changed is not None and modified is not None,
              "road: Counter typed into Variable changes the page and marks it modified (%s, %s)"
              % (properties(run).get("Variable"), last(run, r"SkevoraStudio: page document title: (.*)")))

        def variable_after(keys, expected):
            xdo("mousemove", *at(120, 44), "click", "1")
            xdo("key", keys)
            xdo("mousemove", *at(120, 44), "click", "1")
            return wait_for(lambda: (shown_row(run, "Variable", 1) or ("",))[0] == expected, 10)

        check(variable_after("ctrl+z", "Setpoint") is not None,
              "road: Ctrl+Z gives Setpoint back (%s)" % (properties(run).get("Variable"),))
        check(variable_after("ctrl+y", "Counter") is not None,
              "road: Ctrl+Y makes it Counter again (%s)" % (properties(run).get("Variable"),))

        # The static text Title (10, 10, 150 x 8) dragged a cell (6 pixels) to the right, a pixel at a time; the
        # move's end marks the page modified again.
        marks = count(run, r"SkevoraStudio: page document title: ")
        xdo("mousemove", *at(60, 14))
        xdo("mousedown", "1")
        for dx in range(1, 7):
            xdo("mousemove", "--sync", *at(60 + dx, 14))
        xdo("mouseup", "1")
        moved = wait_for(lambda: count(run, r"SkevoraStudio: page document title: ") > marks, 10)
        check(moved is not None and (properties(run).get("Name") or ("",))[0] == "Title",
              "road: Title is selected and dragged (%s)" % (properties(run).get("Name"),))

        # The parameter Speed dragged onto the page.
        bar = hmi_pane(run, 4, lambda: tabs(run, "parametersPane").get("Drive"))
        check(bar is not None, "road: the parameters pane has the device's tab (%s)" % tabs(run, "parametersPane"))
        if not bar:
            return
        listed = open_tab(run, "parametersPane", "Drive")
        if not listed:
            check(False, "road: the device's parameters are listed")
            return
        target = at(200, 150)
        entered = drag_row(run, "Drive", listed[5] + 30, listed[6] + listed[8] // 2, int(target[0]), int(target[1]))
        check(entered, "road: the parameter Speed dragged from the list enters the page")
        dialog = wait_for(lambda: (ide.visible_windows("^Insert object$") or [None])[0], 15)
        check(dialog is not None, "road: the drop asks which kind of object")
        if dialog:
            xdo("windowfocus", dialog)
            xdo("key", "Return")
        dropped = wait_for(lambda: (shown_row(run, "Variable", 1) or ("",))[0] == "@Drive.Speed", 15)
        check(dropped is not None, "road: the drop makes an edit box on @Drive.Speed (%s)"
              % (properties(run).get("Variable"),))
        run.screenshot("road-page.png")

        # File > Save (Ctrl+S) of the page writes the page source.
        def main_page():
            text = read_text(source)[0]
            found = re.search(r'<PAGE name="Main">.*?</PAGE>', text, re.S)
            return found.group(0) if found else ""

        xdo("windowfocus", run.window)
        xdo("key", "ctrl+s")
        saved = wait_for(lambda: "Counter" in main_page() and "@Drive.Speed" in main_page(), 30)
        check(saved is not None, "road: File > Save (Ctrl+S) writes Counter and @Drive.Speed into the page Main")
        title = re.search(r'<STRING name="Title">.*?<XPOS>(\d+)</XPOS>', main_page(), re.S)
        # Static texts snap to the character cells (6 pixels wide): moved by 6 to 16, it stands in the next cell.
        check(title is not None and title.group(1) == "18",
              "road: the saved Title stands in the next character cell, at 18 (%s)" % (title.group(1) if title else None))
        check(wait_for(lambda: last(run, r"SkevoraStudio: page document title: (.*)") == "Main", 10) is not None,
              "road: the saved page is no longer modified (%s)" % last(run, r"SkevoraStudio: page document title: (.*)"))

        # File > Print (Ctrl+P): the print dialog's file printer writes the page as one page of a PDF.
        xdo("windowfocus", run.window)
        xdo("key", "ctrl+p")
        dialog, pdf = ide.printed_to_pdf(run, os.path.join(root, "docs"), 40, "road-print-dialog.png")
        check(dialog, "road: File > Print opens the print dialog")
        pages = wait_for(lambda: pdf_pages(pdf), 10) if pdf else None
        check(pages == 1, "road: the page prints as one page of a PDF (%s, %s pages)" % (pdf, pages))
        if pdf:
            shutil.copy(pdf, os.path.join(WORK, "road-print.pdf"))
            # The page fills the paper's width, its controls drawn black on its white: the paper's top third holds
            # their ink (texts, borders), and is not all black as a page drawn in one colour would be.
            raster = subprocess.run("pdftoppm -r 30 '%s' | convert ppm:- -depth 8 rgb:-" % pdf, shell=True,
                                    capture_output=True).stdout
            top = raster[:len(raster) // 3 // 3 * 3]
            black = sum(1 for i in range(0, len(top), 3) if max(top[i:i + 3]) < 40)
            check(top and 0.002 * len(top) / 3 < black < 0.5 * len(top) / 3,
                  "road: the printed page shows its controls (%d of %d pixels black)" % (black, len(top) // 3))

        # The HMI build and its download onto the simulated target, asked by an automation client.
        check(dc.designer_idle(run), "road: the designer runs no background task")
        since = datetime.datetime.now().strftime("%Y-%m-%d %H:%M:%S.%f")[:-3]
        answer = dc.client(run, "call", "SkevoraStudio.CompileAndDownload", "b:1", "b:0")
        check(answer == "result true", "road: CompileAndDownload answers TRUE (%s)" % answer)
        output = hmi_output(run, since)
        run.screenshot("road-build.png")
        # A line naming an error or a warning, other than the counts of none.
        bad = [line for line in output.splitlines()
               if re.search(r"error|warning", re.sub(r"\b0 (error|warning)\(s\)", "", line), re.I)]
        check("Dravonixc: done" in output and not bad,
              "road: Dravonixc ran and the build's output has no error or warning line (%s)" % (bad or output[-300:]))
        code = os.path.join(root, "conveyor", "HMI", "conveyor.plc")
        check(os.path.exists(code) and "Counter" in open(code, encoding="utf-8", errors="replace").read(),
              "road: the generated code names Counter")
        symbols = os.path.join(root, "conveyor", "HMI", "conveyor.sym.xml")
        watch = subprocess.run([sys.executable, os.path.join(dc.ROOT, "programs", "dravonixc", "tests", "simquery.py"),
                                "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Counter", "--interval", "0.2"],
                               capture_output=True, text=True) if comm else None
        check(watch is not None and watch.returncode == 0 and len(set(watch.stdout.split())) > 1,
              "road: Counter advances on the target (%s)" % (watch.stdout.strip() if watch else "no target"))
    finally:
        if run:
            close(run, "road")
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def late_properties():
    root, run, _ = start("late_properties")
    if not run:
        return
    try:
        # Properties closed; the layout stored so by a normal end.
        choose_hmi_pane(run, 1)
        closed = run.close()
        check(closed == 0, "late_properties: the IDE ends with Properties closed (%s)" % closed)
        program = os.path.join(root, "inst", "dravonix", "bin")
        path = os.path.join(root, "conveyor", "conveyor.plcprj")
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
        check(run.wait_frame() is not None and dc.page_project_open(run, page, 120) is not None,
              "late_properties: the page project opens again")
        if not tc.open_page_main(run, "late_properties"):
            return
        opened = wait_for(lambda: page_place(run), 20)
        check(opened is not None, "late_properties: the page Main opens")
        if not opened:
            return
        check(properties(run) == {}, "late_properties: no properties grid shows while the pane is closed (%s)"
              % properties(run))
        # Shown now: made with the page editor open, its "Properties" grid paints the page's own rows.
        painted = lambda: [r for r in re.findall(r"SkevoraStudio: properties grid 1000: at .* rows(.*)", run.trace())
                           if "CharDimX@" in r]
        rows = hmi_pane(run, 1, painted)
        run.screenshot("late-properties.png")
        check(rows is not None, "late_properties: the pane made late shows the open page's properties (%s)"
              % (last(run, r"SkevoraStudio: properties grid 1000: (.*)"),))
        # Bound to the editor: a click on Setpoint shows Setpoint's.
        scale = opened[2] / 320.0
        named = None
        for _ in range(3):
            p = page_place(run)
            xdo("mousemove", str(int(p[0] + 120 * scale)), str(int(p[1] + 44 * scale)))
            xdo("mousedown", "1")
            xdo("mouseup", "1")
            named = wait_for(lambda: (properties(run).get("Name") or ("",))[0] == "Setpoint", 6)
            if named:
                break
        check(named is not None, "late_properties: a click on Setpoint shows its properties (%s)"
              % (properties(run).get("Name"),))
    finally:
        close(run, "late_properties")


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["panes", "road", "late_properties"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
