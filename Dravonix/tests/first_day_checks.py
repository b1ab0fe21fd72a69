#!/usr/bin/env python3
"""A PLC engineer's first day with dravonix, driven from outside as a user drives it (xdotool keys and clicks)
under an Xvfb of its own, on copies of the example project. Each check names what it shows:

  first_day_print    File > Print Preview and File > Print (the print dialog's "Print to File" printer) of the
                     ST, FBD, LD and SFC programs and of the whole project: pdftotext -bbox finds the text between
                     7 and 12 pt high, the preview and the PDF have the same page count (the preview's from the
                     IDE's trace, the PDF's from pdfinfo), the preview's page is filled (a screenshot probe).
  first_day_layout   switching between a POU's editor and the global variables moves neither the project tree nor
                     the editors (the screenshots' regions compared); the frame at 800x600 with the run-time
                     status pane shown (screenshot layout-800x600.png; the panes' rectangles are judged in
                     process by DravonixShellGui's MainFrameTest).
  first_day_session  on line, two editors opened, the tree expanded, a watch item added, the IDE quit and
                     started again: the workspace status holds them (read with Python's XML reader), File lists
                     the project among its recent projects and opens it, the editors and the tree are back on
                     screen, the watch item once on line again (its row needs the target's symbols).
  first_day_help     F1 in the ST editor, Help > Index and Help > Knowledgebase hand the desktop's opener (a stub
                     xdg-open first in PATH) the manual's pages; the manual is in the program folder.
  first_day_xref     the cross-reference pane of a fresh example says why it is empty; with the cross reference
                     generated and built, the file lists the write to "beltAxis.speed" as a write at the editor's
                     line (Python's XML reader), and the pane lists the name typed with Enter (screenshot).
  first_day_text     plain files with CR LF, LF and CR line ends opened, edited and saved: byte for byte as they
                     were, with the edit.

    first_day_checks.py <bin folder> <work folder> [check ...]

Screenshots are left in <work folder>."""
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dravonix_checks as dc  # noqa: E402  (the shared helpers: BIN and WORK from the same arguments)
from dravonix_checks import BIN, ROOT, WORK, Ide, check, fresh, visible_windows, wait_for, xdo  # noqa: E402

TREE_X, TREE_ROOT_Y = dc.TREE_X, dc.TREE_ROOT_Y


def example(name, edit=None):
    """A fresh configuration with a copy of the example: (config, project file). The print dialog's file printer
    writes into <config>/docs; the IDE's trace (level 2: commands and print jobs) goes to <config>/tmp."""
    config = fresh(name)
    project = os.path.join(config, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    if edit:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(edit(text))
    os.makedirs(os.path.join(config, "docs"))
    os.makedirs(os.path.join(config, "tmp"))
    with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
        f.write('XDG_DOCUMENTS_DIR="%s"\n' % os.path.join(config, "docs"))
    return config, path


def start(config, *args, path_first=None):
    """The IDE started with the trace in a file of the configuration's tmp folder (and a folder first in PATH)."""
    saved = dict(os.environ)
    os.makedirs(os.path.join(config, "tmp"), exist_ok=True)
    os.environ.update({"DRAVONIX_TRACE": "0x2", "DRAVONIX_TRACE_FILE": "1", "TMPDIR": os.path.join(config, "tmp")})
    if path_first:
        os.environ["PATH"] = path_first + os.pathsep + os.environ["PATH"]
    try:
        return Ide(config, *args)
    finally:
        os.environ.clear()
        os.environ.update(saved)


def trace(config):
    text = ""
    for name in os.listdir(os.path.join(config, "tmp")):
        if name.startswith("dravonix-trace-"):
            with open(os.path.join(config, "tmp", name), encoding="utf-8", errors="replace") as f:
                text += f.read()
    return text


def opened(ide, title="conveyor - Dravonix"):
    """Until the frame's title names the project and the screen shows its tree (the example's folders) settled."""
    ok = wait_for(lambda: xdo("getwindowname", ide.window) == title, 20) is not None
    if title == "conveyor - Dravonix":
        dc.wait_project_tree(ide, "opened.png")
    else:
        ide.settled("opened.png")
    return ok


def open_program(ide, row, expanded=False):
    """The project tree: the root clicked, Programs expanded by keys (unless it is), the program `row` places
    below it (0 the first) opened with Return."""
    xdo("mousemove", "--window", ide.window, str(TREE_X), str(TREE_ROOT_Y), "click", "1")
    dc.wait_tree(ide, lambda png: dc.tree_selected(png) == 0)
    xdo("key", "Down")
    dc.wait_tree(ide, lambda png: dc.tree_selected(png) == 1)
    if not expanded:
        dc.tree_toggled(ide, 1, lambda: xdo("key", "Right"))
    for _ in range(row + 1):
        xdo("key", "Down")
    dc.wait_tree(ide, lambda png: dc.tree_selected(png) == row + 2)
    # Return opens the program's editor (or brings it to the front): the record shows the editors changed.
    at = ide.mark()
    xdo("key", "Return")
    ide.wait_log(r"^editors\t", at, 20)
    ide.settled("open-program.png")


def raw(png, geometry=None):
    """The screenshot (or a part "WxH+X+Y") as (width, height, RGB bytes)."""
    args = ["convert", png] + (["-crop", geometry, "+repage"] if geometry else []) + ["-depth", "8", "rgb:-"]
    data = subprocess.run(args, capture_output=True).stdout
    size = subprocess.run(["convert", png] + (["-crop", geometry, "+repage"] if geometry else []) +
                          ["-format", "%w %h", "info:"], capture_output=True, text=True).stdout.split()
    return int(size[0]), int(size[1]), data


def box(width, height, data, accept):
    """The bounding box (left, top, right, bottom) of the pixels accept((r, g, b)) takes, None without any."""
    left, top, right, bottom = width, height, -1, -1
    for y in range(0, height, 2):
        row = y * width * 3
        for x in range(0, width, 2):
            i = row + 3 * x
            if accept((data[i], data[i + 1], data[i + 2])):
                left, top, right, bottom = min(left, x), min(top, y), max(right, x), max(bottom, y)
    return None if right < 0 else (left, top, right, bottom)


def preview_page_filled(shot, window):
    """The preview's page (its white paper) and the ink on it: (filled, paper box, ink box). A page drawn at its
    paper's scale reaches across most of the paper (frame and title block); a stamp-sized page does not."""
    pos, size = dc.geometry(window)
    w, h, data = raw(shot, "%dx%d+%d+%d" % (size[0], size[1], pos[0], pos[1]))
    paper = box(w, h, data, lambda p: p == (255, 255, 255))
    if not paper:
        return False, None, None
    l, t, r, b = paper
    ink = box(w, h, data, lambda p: max(p) < 160)
    inside = None
    if ink:
        # Only what lies on the paper.
        sub = [(x, y) for x, y in ((ink[0], ink[1]), (ink[2], ink[3]))]
        inside = (max(sub[0][0], l), max(sub[0][1], t), min(sub[1][0], r), min(sub[1][1], b))
    filled = inside is not None and (inside[2] - inside[0]) > 0.6 * (r - l) and (inside[3] - inside[1]) > 0.6 * (b - t)
    return filled, paper, inside


def text_heights(pdf):
    """The heights in points of the words pdftotext -bbox finds."""
    out = subprocess.run(["pdftotext", "-bbox", pdf, "-"], capture_output=True, text=True).stdout
    return [float(m.group(2)) - float(m.group(1))
            for m in re.finditer(r'<word xMin="[^"]+" yMin="([^"]+)" xMax="[^"]+" yMax="([^"]+)">', out)]


def pdf_pages(pdf):
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True).stdout
    m = re.search(r"Pages:\s+(\d+)", info)
    return int(m.group(1)) if m else None


def traced_pages(config, what, title):
    found = re.findall(r"%s %s: (\d+) pages" % (re.escape(what), re.escape(title)), trace(config))
    return int(found[-1]) if found else None


def print_and_preview(ide, config, title, what, preview_keys, print_keys, shot):
    """Print Preview, then Print to a PDF file, of what is active; the checks of the printed text and pages."""
    docs = os.path.join(config, "docs")
    for name in os.listdir(docs):
        os.remove(os.path.join(docs, name))
    traced = len(re.findall(r"Print preview of %s:" % re.escape(title), trace(config)))
    ide.keys(*preview_keys, pause=0.8)
    preview = wait_for(lambda: (visible_windows("Print Preview$") or [None])[0], 20)
    check(preview is not None, "%s: the preview frame opens" % what)
    if preview:
        # The preview counts its pages as it draws its first page (the trace says so).
        wait_for(lambda: len(re.findall(r"Print preview of %s:" % re.escape(title), trace(config))) > traced, 20)
        # Then it draws that page: a settled screen whose preview shows the page filled.
        png = ide.settled(shot, lambda png: preview_page_filled(png, preview)[0])
        filled, paper, ink = preview_page_filled(png, preview)
        check(filled, "%s: the preview's page is drawn at the paper's scale (paper %s, ink %s)" % (what, paper, ink))
        # The preview's "Close" button, at its control bar's right end.
        ppos, psize = dc.geometry(preview)
        xdo("mousemove", str(ppos[0] + psize[0] - 45), str(ppos[1] + 22), "click", "1")
        if wait_for(lambda: not visible_windows("Print Preview$"), 5) is None:
            xdo("windowfocus", preview)
            xdo("key", "--window", preview, "Escape")
        check(wait_for(lambda: not visible_windows("Print Preview$"), 5) is not None,
              "%s: the preview frame closes" % what)
    shown = traced_pages(config, "Print preview of", title)
    jobs = len(re.findall(r"Printed %s: \d+ pages" % re.escape(title), trace(config)))
    ide.keys(*print_keys, pause=0.8)
    dialog, pdf = dc.printed_to_pdf(ide, docs, 60)
    check(dialog, "%s: the print dialog opens" % what)
    check(pdf is not None, "%s: printed to a PDF file" % what)
    if not pdf:
        return
    # The job's end is traced with its pages.
    wait_for(lambda: len(re.findall(r"Printed %s: \d+ pages" % re.escape(title), trace(config))) > jobs, 20)
    heights = sorted(text_heights(pdf))
    inside = [h for h in heights if 7.0 <= h <= 12.0]
    median = heights[len(heights) // 2] if heights else 0
    check(heights and 7.0 <= median <= 12.0 and len(inside) >= 0.9 * len(heights),
          "%s: the text is 7 to 12 pt high (%d words, median %.1f, %.1f to %.1f, %d inside)"
          % (what, len(heights), median, heights[0] if heights else 0, heights[-1] if heights else 0, len(inside)))
    pages = pdf_pages(pdf)
    printed = traced_pages(config, "Printed", title)
    check(pages is not None and pages == shown == printed,
          "%s: the preview and the PDF have the same pages (preview %s, job %s, PDF %s)" % (what, shown, printed, pages))
    shutil.copy(pdf, os.path.join(WORK, shot[:-4] + ".pdf"))


def first_day_print():
    config, path = example("firstday-print")
    ide = start(config, path, "/NOWELCOMESCREEN")
    try:
        check(opened(ide), "print: the example opens")
        # The programs in the tree: BeltControl (ST), Lift (IL), Sorter (FBD), Starter (LD), Stepper (SFC).
        for row, name, language in ((0, "BeltControl", "ST"), (2, "Sorter", "FBD"), (3, "Starter", "LD"),
                                    (4, "Stepper", "SFC")):
            open_program(ide, row, expanded=row != 0)
            print_and_preview(ide, config, name, "print %s (%s)" % (name, language), ("alt+f", "w"), ("alt+f", "i"),
                              "print-%s.png" % name.lower())
        print_and_preview(ide, config, "conveyor", "print the whole project", ("alt+f", "g", "v"),
                          ("alt+f", "g", "p"), "print-project.png")
        check(ide.close() == 0, "print: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def region_difference(a, b, geometry):
    out = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%", dc.crop(a, geometry), dc.crop(b, geometry),
                          "null:"], capture_output=True, text=True).stderr.strip().split(" ")[0]
    return int(float(out)) if out.replace(".", "").isdigit() else -1


def first_day_layout():
    config, path = example("firstday-layout")
    ide = start(config, path, "/NOWELCOMESCREEN")
    try:
        check(opened(ide), "layout: the example opens")
        open_program(ide, 0)  # BeltControl: its local variables above the editors
        pou = ide.settled("layout-pou.png")
        # The global variables: the tree's node after the five programs, the function blocks and functions.
        xdo("mousemove", "--window", ide.window, str(TREE_X), str(TREE_ROOT_Y), "click", "1")
        dc.wait_tree(ide, lambda png: dc.tree_selected(png) == 0)
        for _ in range(9):
            xdo("key", "Down")
        dc.wait_tree(ide, lambda png: dc.tree_selected(png) == 9)
        at = ide.mark()
        xdo("key", "Return")
        ide.wait_log(r"^editors\t", at, 20)
        globals_shot = ide.settled("layout-globals.png")
        at = ide.mark()
        ide.keys("ctrl+Tab", pause=0.1)  # back to BeltControl
        ide.wait_log(r"^editors\t", at, 20)
        back = ide.settled("layout-pou-again.png")
        pos, size = dc.geometry(ide.window)
        strips = [dc.tab_strip_top(shot, pos) for shot in (pou, globals_shot, back)]
        # What must not move: the project pane's caption and root row, the tree's left column (lines and
        # buttons, left of the selection's highlight), the local variables pane's caption, the editors' tab strip
        # (the rows about its top edge where the first picture has it: the local variables' row is as deep as
        # their tabs need).
        regions = {"the project pane's caption and root row": "228x44+2+52",
                   "the tree's left column": "40x400+2+96",
                   "the local variables pane's caption": "600x18+250+52",
                   "the editors' tab strip's top edge": "660x6+248+%d" % ((strips[0] or 247) - 3)}
        for what, region in regions.items():
            x, y = region.split("+")[1:]
            geometry = "%s+%d+%d" % (region.split("+")[0], pos[0] + int(x), pos[1] + int(y))
            for shot, name in ((globals_shot, "the global variables"), (back, "the POU again")):
                changed = region_difference(pou, shot, geometry)
                check(0 <= changed <= 40, "layout: %s stays where it was with %s active (%d pixels differ)"
                      % (what, name, changed))
        check(strips[0] is not None and strips.count(strips[0]) == 3,
              "layout: the editors' tab strip stays at its place (its top at %s, %s, %s)" % tuple(strips))
        # 800x600 with the run-time status pane: the editors keep room (judged in process by MainFrameTest's
        # AtEightHundredBySixHundredNoPaneOverlaps; the screenshot for a look).
        xdo("windowsize", ide.window, "800", "600")
        wait_for(lambda: dc.geometry(ide.window)[1] == (800, 600), 10)
        ide.command("alt+v", "r")
        small = ide.settled("layout-800x600.png")
        editors = dc.crop(small, "500x200+%d+%d" % (pos[0] + 250, pos[1] + 150))
        check(dc.colours(editors) > 3, "layout: at 800x600 the editors still show their text")
        check(ide.close() == 0, "layout: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def first_day_session():
    """On line (a simulated target), as a working day ends: two editors, the tree expanded, a watch item."""
    path = os.path.join(WORK, "firstday-session", "conveyor", "conveyor.plcprj")
    ide, daemon, folder = dc.connected_example(
        "firstday-session", edit=lambda t: t.replace('autoSaveWatchList="false"', 'autoSaveWatchList="true"'))
    config = os.path.join(WORK, "firstday-session")
    try:
        open_program(ide, 2)  # Sorter
        open_program(ide, 0, expanded=True)  # BeltControl, the editor worked in last
        tree_open = ide.screenshot("session-before.png")
        # A watch item: Debug > Insert new item, "cycles", the debug windows list's first entry (the watch).
        dc.insert_new_item(ide, "cycles", "Return")
        ide.screenshot("session-watch.png")
        check(ide.close() == 0, "session: the IDE quits")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()
    try:
        next_day(config, path, tree_open)
    finally:
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def next_day(config, path, tree_open):
    """The session's files after the quit, and the IDE started again (the target still running)."""
    status = path[:-len(".plcprj")] + ".wkpx"
    check(os.path.exists(status), "session: the workspace status is written")
    if os.path.exists(status):
        shutil.copy(status, os.path.join(WORK, "session-first-day.wkpx"))
        root = ET.parse(status).getroot()
        editors = [(e.get("kind"), e.get("name"), e.get("active")) for e in root.iter("Editor")]
        check(("object", "Sorter", None) in editors and ("object", "BeltControl", "true") in editors,
              "session: the two editors are kept, BeltControl the active one (%s)" % editors)
        items = [i.get("text") for i in root.iter("Item")]
        check(len(items) >= 2, "session: the tree's expanded items are kept (%s)" % items)
        watch = root.find("WatchList")
        check(watch is not None and "CYCLES" in ET.tostring(watch, encoding="unicode").upper(),
              "session: the watch list is kept")
    recent = dc.profile(config)
    check(recent.has_section("Recent File List") and
          os.path.normpath(recent.get("Recent File List", "File1", fallback="")) == os.path.normpath(path),
          "session: the profile's recent projects name the project first")
    # Started again without the project: File > its first recent project (the number 1) opens it.
    ide = start(config, "/NOWELCOMESCREEN")
    try:
        xdo("windowfocus", ide.window)
        at = ide.mark()
        xdo("key", "alt+f")
        ide.wait_log(r"^open\t\d+\tFile$", at, 15)
        ide.settled("session-file-menu.png")
        xdo("key", "1")
        check(opened(ide), "session: File > 1 opens the recent project")
        # The session's two editors come back, BeltControl in front, and the tree as it was.
        wait_for(lambda: ide.editors()[0] >= 2 and ide.editors()[1].startswith("BeltControl"), 20)
        pos, size = dc.geometry(ide.window)
        strip = "520x26+%d+%d" % (pos[0] + 262, pos[1] + 244)
        # The labels of the tree's rows (the selection follows the active editor).
        rows = "150x330+%d+%d" % (pos[0] + 60, pos[1] + 90)
        after = ide.settled("session-after.png", lambda png: 0 <= region_difference(tree_open, png, rows) < 2500 and
                            0 <= region_difference(tree_open, png, strip) < 800)
        changed = region_difference(tree_open, after, rows)
        check(0 <= changed < 2500, "session: the tree is expanded as it was (%d pixels differ)" % changed)
        changed = region_difference(tree_open, after, strip)
        check(0 <= changed < 800, "session: the two editors' tabs are back, BeltControl in front (%d)" % changed)
        # On line again (On-line > Connect): the watch list's rows resolve on the target's symbols; the watch
        # pane at the frame's top right shows the item's text in its first row (below the toolbar and header).
        ide.keys("alt+o", "c", pause=1.0)

        def watch_row():
            shot = ide.screenshot("session-online.png")
            w, h, data = raw(shot, "200x20+%d+%d" % (pos[0] + size[0] - 240, pos[1] + 136))
            return box(w, h, data, lambda p: max(p) < 100)
        check(wait_for(watch_row, 30) is not None, "session: on line, the watch pane lists the watch item again")
        check(ide.close() == 0, "session: the IDE closes")
        check("CYCLES" in open(status, encoding="utf-8").read().upper(), "session: the watch list is still kept")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def first_day_help():
    config, path = example("firstday-help")
    stub = os.path.join(config, "stub")
    os.makedirs(stub)
    asked = os.path.join(config, "opened.txt")
    with open(os.path.join(stub, "xdg-open"), "w") as f:
        f.write('#!/bin/sh\necho "$1" >> "%s"\n' % asked)
    os.chmod(os.path.join(stub, "xdg-open"), 0o755)
    manual = os.path.join(BIN, "Docs", "index.html")
    check(os.path.exists(manual), "help: the manual is in the program folder (%s)" % manual)
    ide = start(config, path, "/NOWELCOMESCREEN", path_first=stub)

    def last_opened(count):
        lines = wait_for(lambda: (open(asked).read().split() if os.path.exists(asked) else [None])
                         if os.path.exists(asked) and len(open(asked).read().split()) >= count else None, 10)
        return lines[-1] if lines else None

    try:
        check(opened(ide), "help: the example opens")
        open_program(ide, 0)
        ide.keys("ctrl+End", "F1", pause=1.0)  # the caret after the last word: no keyword of the manual
        st = last_opened(1)
        check(st is not None and st.startswith("file://") and st.endswith("/Docs/text-editors.html#st"),
              "help: F1 in the ST editor opens the manual's ST editor topic (%s)" % st)
        ide.keys("alt+h", "i", pause=1.0)  # Help > Index
        index = last_opened(2)
        check(index is not None and index.endswith("/Docs/index.html"), "help: Help > Index opens the manual (%s)"
              % index)
        ide.keys("alt+h", "k", pause=1.0)  # Help > Knowledgebase
        kb = last_opened(3)
        check(kb is not None and kb.endswith("/Docs/knowledgebase.html"),
              "help: Help > Knowledgebase opens the manual's questions and answers (%s)" % kb)
        ide.keys("alt+h", pause=0.8)
        ide.screenshot("help-menu.png")
        xdo("key", "Escape")
        check(ide.close() == 0, "help: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()
    checker = os.path.join(ROOT, "doc", "manual", "check_manual.py")
    result = subprocess.run([sys.executable, checker, os.path.join(BIN, "Docs")], capture_output=True, text=True)
    check(result.returncode == 0, "help: the installed manual has no dead link (%s)" % result.stdout.strip()[-300:])


def first_day_xref():
    config, path = example("firstday-xref")
    ide = start(config, path, "/NOWELCOMESCREEN")
    try:
        check(opened(ide), "xref: the example opens")
        ide.command("alt+v", "c")  # View > Cross Reference
        ide.settled("xref-empty.png")
        check(ide.close() == 0, "xref: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()
    # The project's builds write the cross reference (Project > Options > Cross Reference).
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = text.replace('crossReference="false"', 'crossReference="true"')
    text = text.replace('crossReferenceOptions="0x00000000"', 'crossReferenceOptions="0x70000FDF"')
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    ide = start(config, path, "/NOWELCOMESCREEN")
    try:
        check(opened(ide), "xref: the example opens again")
        crf = path[:-len(".plcprj")] + ".crf"
        ide.command("F7", seconds=60)
        check(wait_for(lambda: os.path.exists(crf), 60) is not None, "xref: the build writes the cross reference")

        def whole(text):
            try:
                ET.fromstring(text)
                return True
            except ET.ParseError:
                return False
        dc.wait_file(crf, whole)
        # The pane stayed open (the stored layout): the name typed into its field, Enter (the keys after the
        # click in their order); the pane's list filled.
        empty = ide.settled("xref-before.png")
        xdo("mousemove", "--window", ide.window, "1034", "616", "click", "1")
        xdo("type", "--delay", "40", "beltAxis")
        xdo("key", "Return")
        dc.screen_changed(empty, os.path.join(WORK, "xref-built.png"), None, 100)
        if os.path.exists(crf):
            root = ET.parse(crf).getroot()
            refs = [(r.get("op"), r.get("pos")) for s in root.iter() if (s.get("name") or "").upper() == "BELTAXIS"
                    for r in s.iter("ref")]
            # BeltControl's line 10 (the editor counts from 1): "beltAxis.speed := accel.value;", the file's row 9;
            # the pane shows it as "Row: 10".
            check(("WR", "PRG::BELTCONTROL#9") in refs,
                  "xref: the write to beltAxis.speed is a write at the editor's line 10 (%s)" % refs[:8])
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def first_day_text():
    config = fresh("firstday-text")
    files = {"crlf.txt": b"a := 1;\r\nb := 2;\r\n", "lf.txt": b"a := 1;\nb := 2;\n", "cr.txt": b"a := 1;\rb := 2;\r"}
    for name, data in files.items():
        with open(os.path.join(config, name), "wb") as f:
            f.write(data)
    ide = start(config, "/NOWELCOMESCREEN")
    try:
        for name, data in files.items():
            path = os.path.join(config, name)
            count = ide.editors()[0]
            ide.command("alt+f", "o")
            dialog = wait_for(lambda: (visible_windows("^Open$") or [None])[0], 10)
            check(dialog is not None, "text %s: File > Open shows the file dialog" % name)
            if not dialog:
                continue
            dc.enter_file_path(ide, dialog, path, "text-%s-dialog.png" % name[:-4])
            wait_for(lambda: not visible_windows("^Open$"), 10)
            wait_for(lambda: ide.editors()[0] > count, 20)
            ide.settled("text-%s-open.png" % name[:-4])
            # An edit: "c := 3;" typed after the last line's text, on the second line (the keys taken in their
            # order, the save waited for in the file).
            ide.keys("ctrl+Home", "Down", "End", pause=0.1)
            xdo("type", "--delay", "30", " c := 3;")
            xdo("key", "ctrl+s")
            ending = {"crlf.txt": b"\r\n", "lf.txt": b"\n", "cr.txt": b"\r"}[name]
            expected = b"a := 1;" + ending + b"b := 2; c := 3;" + ending
            saved = wait_for(lambda: open(path, "rb").read() if open(path, "rb").read() == expected else None, 20)
            check(saved is not None, "text %s: saved with its own line ends, byte for byte (%r)"
                  % (name, open(path, "rb").read()))
            ide.command("ctrl+F4")
            wait_for(lambda: ide.editors()[0] == count, 20)
        check(ide.close() == 0, "text: the IDE closes")
    finally:
        if ide.proc.poll() is None:
            ide.proc.kill()
            ide.proc.wait()


def main():
    os.makedirs(WORK, exist_ok=True)
    names = sys.argv[3:] or ["first_day_help", "first_day_text", "first_day_session", "first_day_layout",
                             "first_day_xref", "first_day_print"]
    for name in names:
        began = time.monotonic()
        globals()[name]()
        dc.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    return dc.summary()


if __name__ == "__main__":
    sys.exit(main())
