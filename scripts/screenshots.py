#!/usr/bin/env python3
"""The README's screenshots (see scripts/screenshots): made under the X server scripts/screenshots starts, or checked.

    screenshots.py <bin folder> <work folder>    makes doc/screenshots/dravonix.png and designer.png
    screenshots.py --check                       checks them (no display)

A picture carries, as PNG text, the hash of the two scripts that made it ("Script") and the menu bar titles of
the run ("Menus"). The check wants each picture linked from the README, a real screenshot (a window's size, many
colours), made by the scripts as they are now, and showing the IDE's menu bar as the IDE's sources build it (the
titles the frame's code appends to it: a menu added, renamed or taken away makes the picture stale). It looks at
no pixel of the picture, so a window's tweak leaves it passing.
"""
import hashlib
import os
import re
import subprocess
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHOTS = os.path.join(ROOT, "doc", "screenshots")
PICTURES = ("dravonix.png", "designer.png")
SCRIPTS = (os.path.join(ROOT, "scripts", "screenshots"), os.path.join(ROOT, "scripts", "screenshots.py"))
FRAME_SOURCES = os.path.join(ROOT, "Dravonix", "shell", "gui")


def script_hash():
    digest = hashlib.sha256()
    for path in SCRIPTS:
        with open(path, "rb") as f:
            digest.update(f.read())
    return digest.hexdigest()[:16]


def png_text(path):
    """The PNG's size and its text chunks: ((width, height), {key: text})."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, size, texts = 8, None, {}
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            size = (int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big"))
        elif kind == b"tEXt":
            key, _, text = body.partition(b"\0")
            texts[key.decode("latin-1")] = text.decode("latin-1")
        elif kind == b"zTXt":
            key, _, rest = body.partition(b"\0")
            texts[key.decode("latin-1")] = zlib.decompress(rest[1:]).decode("latin-1")
        at += 12 + length
    return size, texts


def add_text(path, texts):
    """Writes text chunks into the PNG, before its end."""
    with open(path, "rb") as f:
        data = f.read()
    chunks = b""
    for key, text in texts.items():
        body = key.encode("latin-1") + b"\0" + text.encode("latin-1")
        chunks += len(body).to_bytes(4, "big") + b"tEXt" + body + \
            zlib.crc32(b"tEXt" + body).to_bytes(4, "big")
    end = data.rindex(b"IEND") - 4
    with open(path, "wb") as f:
        f.write(data[:end] + chunks + data[end:])


def source_menus():
    """The top menus the IDE's frame appends to its menu bar, by their titles without mnemonics, in the sources'
    order (MainFrame.cpp and the Frame*.cpp that add the On-line, Debug and Tools menus)."""
    titles = []
    for name in sorted(os.listdir(FRAME_SOURCES)):
        if name.endswith(".cpp"):
            with open(os.path.join(FRAME_SOURCES, name), encoding="utf-8") as f:
                titles += re.findall(r'\bbar->(?:Append|Insert)\([^;]*?"([^"]+)"\)', f.read())
    return {t.replace("&", "") for t in titles}


def check():
    problems = []
    readme = open(os.path.join(ROOT, "README.md"), encoding="utf-8").read()
    wanted_menus = source_menus()
    if not wanted_menus:
        problems.append("no menu bar titles found in Dravonix/shell/gui/*.cpp (bar->Append): the check needs mending")
    for name in PICTURES:
        path = os.path.join(SHOTS, name)
        if "doc/screenshots/" + name not in readme:
            problems.append("README.md does not show doc/screenshots/%s" % name)
        if not os.path.exists(path):
            problems.append("doc/screenshots/%s is missing" % name)
            continue
        try:
            (width, height), texts = png_text(path)
        except ValueError as e:
            problems.append("doc/screenshots/%s: %s" % (name, e))
            continue
        if width < 800 or height < 500:
            problems.append("doc/screenshots/%s is %dx%d, no window's size" % (name, width, height))
        if texts.get("Script") != script_hash():
            problems.append("doc/screenshots/%s was not made by scripts/screenshots as it is now (its hash %s, the "
                            "scripts' %s)" % (name, texts.get("Script"), script_hash()))
        shown = set(filter(None, texts.get("Menus", "").split("|")))
        if wanted_menus and not wanted_menus <= shown:
            problems.append("doc/screenshots/%s shows the menu bar %s; the IDE's sources build %s" %
                            (name, sorted(shown), sorted(wanted_menus)))
    for problem in problems:
        print("screenshots: " + problem)
    if problems:
        print("screenshots: make them again with scripts/screenshots (a build with the designer, build/test)")
        return 1
    print("screenshots: %s current (made by the scripts as they are, menu bar %s)" %
          (" and ".join(PICTURES), " ".join(sorted(wanted_menus))))
    return 0


def keep(shot, window, name, menus):
    """The screenshot cut to the window, in 256 colours, with what made it: doc/screenshots/<name>."""
    x, y, width, height = window
    os.makedirs(SHOTS, exist_ok=True)
    target = os.path.join(SHOTS, name)
    subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (width, height, x, y), "+repage", "-strip", "+dither",
                    "-colors", "256", "-define", "png:exclude-chunks=date,time", target], check=True)
    add_text(target, {"Script": script_hash(), "Menus": "|".join(menus)})
    print("kept %s (%dx%d, %d bytes)" % (os.path.relpath(target, ROOT), width, height, os.path.getsize(target)))


def menus_of(record):
    """The menu bar titles (without mnemonics) of a run's menu record's last bar line."""
    bar = []
    for line in record.log():
        if line.startswith("bar\t"):
            bar = [t.replace("&", "") for t in line.split("\t")[1:]]
    return bar


def main_window(ide, window):
    """The window's rectangle on the screen, its frame included: (x, y, width, height)."""
    (x, y), (width, height) = ide.geometry(window)
    return max(x, 0), max(y, 0), width, height


def take():
    here = os.path.join(ROOT, "SkevoraStudio", "shell", "gui", "tests")
    sys.path.insert(0, os.path.join(ROOT, "Dravonix", "tests"))
    sys.path.insert(0, here)
    import designer_checks as dc  # noqa: E402  (the helpers read the bin and work folders from sys.argv)
    import tree_checks as tc  # noqa: E402
    import first_day_checks as fd  # noqa: E402
    ide = dc.ide

    # dravonix on a copy of the example, the FBD program Sorter (the third program) open from the project tree.
    config, path = fd.example("readme-ide")
    run = ide.Ide(config, path)
    try:
        ide.check(run.window is not None and fd.opened(run), "dravonix: the example opens")
        fd.open_program(run, 2)
        shot = run.settled("dravonix.png", lambda png: ide.colours(png) > 50)
        menus = menus_of(run)
        ide.check("Project" in menus, "dravonix: the menu bar is recorded (%s)" % menus)
        keep(shot, main_window(ide, run.window), "dravonix.png", menus)
    finally:
        ide.check(run.close() == 0, "dravonix: Alt+F4 ends it with 0")

    # The designer in dravonix: the example with its HMI profile opens its page project; the page Main opened from
    # the Resources pane's project tree.
    root, program = dc.sk.install("readme-designer", dc.DESIGNER + dc.PROFILE % 3)
    path = dc.conveyor(root)
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    run = dc.Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        made = run.wait_frame(120) is not None and dc.page_project_open(run, page, 180) is not None
        ide.check(made, "designer: the page project opens with the example")
        dc.designer_idle(run)
        if made and tc.open_page_main(run, "designer"):
            shot = dc.settled("designer.png", lambda png: ide.colours(png) > 50)
            menus = menus_of(run)
            ide.check("HMI" in menus, "designer: the menu bar holds HMI (%s)" % menus)
            keep(shot, main_window(ide, run.window), "designer.png", menus)
    finally:
        ide.xdo("windowfocus", run.window)
        ide.xdo("key", "--window", run.window, "alt+F4")
        ide.wait_for(lambda: run.proc.poll() is not None, 20)
        run.close()
    ide.end_left_ides()
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        sys.exit(check())
    sys.exit(take())
