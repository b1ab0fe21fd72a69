"""Driving dravonix from outside as a user drives it (xdotool keys and clicks under an X server of the check's
own), with every wait on a state: a line of the program's menu record (DRAVONIX_MENU_LOG, see
Dravonix/shell/gui/MenuTourLog.h), a window, a pixel of a screenshot, a file. Nothing here waits a fixed time
for the program; a state not reached in its time is a failure of the check, said as such.

Used by graphic_editor_checks.py, command_tour.py, dravonix_checks.py and first_day_checks.py."""
import ctypes
import os
import re
import shutil
import subprocess
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


class Checks:
    """The checks' verdicts: each printed as it comes, the failures kept for the exit code."""

    def __init__(self):
        self.failures = []

    def check(self, condition, what):
        print(("ok   " if condition else "FAIL ") + what, flush=True)
        if not condition:
            self.failures.append(what)
        return condition

    def summary(self):
        return summary(self.failures)


def summary(failures):
    """The count of failed checks, each named again (a long log is often read from its end): the exit code."""
    print("%d failure(s)" % len(failures) + "".join("\n  FAILED: " + what for what in failures), flush=True)
    return 1 if failures else 0


def pointer():
    """The pointer's place on the screen: (x, y)."""
    r = subprocess.run(["xdotool", "getmouselocation"], capture_output=True, text=True)
    m = re.match(r"x:(-?\d+) y:(-?\d+)", r.stdout)
    return (int(m.group(1)), int(m.group(2))) if m else None


def _synced_move(args):
    """For "mousemove --sync <x> <y> ..." to screen coordinates: (the place of --sync in args, (x, y)); else None
    (no --sync among the move's options, or a move relative to a window)."""
    if args[:1] != ["mousemove"]:
        return None
    at, sync = 1, None
    while at < len(args) and args[at].startswith("--"):
        if args[at] == "--window":
            return None
        if args[at] == "--sync":
            sync = at
        at += 2 if args[at] == "--screen" else 1
    point = args[at:at + 2]
    if sync is None or len(point) < 2 or not all(re.fullmatch(r"-?\d+", a) for a in point):
        return None
    return sync, (int(point[0]), int(point[1]))


def xdo(*args):
    """xdotool's answer. A search that met a window going away while it walked the windows is made again: xdotool
    then ends at the X error with the windows found so far (a dialog still open was taken for closed). A move of
    the pointer with --sync to where it already is goes without --sync: xdotool would wait 15 s for a move that
    never comes."""
    args = [str(a) for a in args]
    move = _synced_move(args)
    if move and pointer() == move[1]:
        del args[move[0]]
    for _ in range(5):
        r = subprocess.run(["xdotool", *args], capture_output=True, text=True)
        if args[0] != "search" or "X Error" not in r.stderr:
            break
    return r.stdout.strip()


def wait_for(predicate, seconds=20.0, every=0.05):
    """Polls the predicate until it answers something true (answered) or the time is up (None)."""
    end = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            return None
        time.sleep(every)


def visible_windows(pattern):
    return [w for w in xdo("search", "--onlyvisible", "--name", pattern).split() if w]


def geometry(window):
    out = xdo("getwindowgeometry", window)
    pos = size = None
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("Position:"):
            x, y = line.split()[1].split(",")
            pos = (int(x), int(y))
        elif line.startswith("Geometry:"):
            w, h = line.split()[1].split("x")
            size = (int(w), int(h))
    return pos, size


def screenshot(path):
    subprocess.run(["import", "-window", "root", path], check=False)
    return path


def crop(png, area, suffix="crop"):
    out = "%s-%s.png" % (png[:-4], suffix)
    subprocess.run(["convert", png, "-crop", area, "+repage", out], check=False)
    return out


def colours(png):
    r = subprocess.run(["convert", png, "-format", "%k", "info:"], capture_output=True, text=True)
    out = r.stdout.strip()
    return int(out) if out.isdigit() else 0


def count_colour(png, rgb, fuzz=0):
    """Pixels of the picture within fuzz (per cent) of the colour."""
    r = subprocess.run(["convert", png, "-fuzz", "%d%%" % fuzz, "-fill", "black", "+opaque",
                        "rgb(%d,%d,%d)" % rgb, "-fill", "white", "-opaque", "rgb(%d,%d,%d)" % rgb, "-format",
                        "%[fx:int(mean*w*h+0.5)]", "info:"], capture_output=True, text=True)
    out = r.stdout.strip()
    return int(out) if out.isdigit() else 0


def dark_pixels(png, below=110):
    """Pixels darker than the grey level (lines and text on a light background)."""
    r = subprocess.run(["convert", png, "-colorspace", "gray", "-threshold", "%d" % int(below * 100 / 255) + "%",
                        "-negate", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"], capture_output=True, text=True)
    out = r.stdout.strip()
    return int(out) if out.isdigit() else 0


def differing_pixels(a, b):
    out = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True,
                         text=True).stderr.strip().split(" ")[0]
    try:
        return int(float(out))
    except ValueError:
        return -1


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_char)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


_x11 = {}


def _grab_x11():
    """The root window's pixels read straight from the X server (a few milliseconds, where a screenshot program
    takes a second on a loaded machine): PPM bytes, or None where the server's pictures are not 32-bit BGRX."""
    if "lib" not in _x11:
        try:
            x11 = ctypes.CDLL("libX11.so.6")
            x11.XOpenDisplay.restype = ctypes.c_void_p
            x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
            x11.XDefaultRootWindow.restype = ctypes.c_ulong
            x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
            x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                      ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
            x11.XGetImage.restype = ctypes.POINTER(_XImage)
            x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
            display = x11.XOpenDisplay(None)
            _x11["lib"], _x11["display"] = (x11, display) if display else (None, None)
        except OSError:
            _x11["lib"] = None
    x11, display = _x11.get("lib"), _x11.get("display")
    if not x11:
        return None
    w, h = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), 0, 0, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return None
    try:
        i = image.contents
        if i.bits_per_pixel != 32 or i.byte_order != 0 or i.red_mask != 0xFF0000 or i.bytes_per_line != 4 * w:
            return None
        raw = ctypes.string_at(i.data, i.bytes_per_line * h)
    finally:
        x11.XDestroyImage(image)
    rgb = bytearray(w * h * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = raw[2::4], raw[1::4], raw[0::4]
    return b"P6\n%d %d\n255\n" % (w, h) + bytes(rgb)


def grab():
    """The screen's pixels now (a PPM picture's bytes: quick to take and to compare)."""
    return _grab_x11() or subprocess.run(["import", "-window", "root", "ppm:-"], capture_output=True).stdout


def settled_screenshot(path, ready=None, seconds=20.0):
    """A screenshot of the screen once it stopped changing (two pictures in a row alike) and, when given, ready(path)
    answers true for it: the path. When the time is up the last picture stays at the path (the check's own
    probe then says what it lacks)."""
    end = time.monotonic() + seconds
    previous = grab()
    while True:
        now = grab()
        late = time.monotonic() > end
        if now == previous or late:
            subprocess.run(["convert", "ppm:-", path], input=now, check=False)
            if now == previous and (ready is None or ready(path)):
                return path
            if late:
                print("(the screen did not settle on what %s wants in %.0f s)" % (os.path.basename(path), seconds),
                      flush=True)
                return path
        previous = now
        time.sleep(0.05)


def area_bytes(ppm, area):
    """The pixels of a PPM picture's area ("WxH+X+Y") as bytes, row after row (quick to compare)."""
    head = re.match(rb"P6\s+(\d+)\s+(\d+)\s+\d+\s", ppm)
    if not head:
        return b""
    width = int(head.group(1))
    w, h, x, y = (int(v) for v in re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)$", area).groups())
    data = ppm[head.end():]
    return b"".join(data[((y + row) * width + x) * 3:((y + row) * width + x + w) * 3] for row in range(h))


def settled_area(area, differs_from=None, seconds=20.0):
    """The area's pixels (area_bytes) once they stopped changing (two pictures in a row alike) and, when given,
    differ from the bytes differs_from (a key's effect seen there): the bytes, or None when the time is up.
    Much quicker than a settled screenshot where only a small part of the screen matters."""
    end = time.monotonic() + seconds
    previous = area_bytes(grab(), area)
    while True:
        time.sleep(0.02)
        now = area_bytes(grab(), area)
        if now == previous and (differs_from is None or now != differs_from):
            return now
        if time.monotonic() > end:
            return None
        previous = now


def screen_changed(before, path, area=None, least=1, seconds=20.0):
    """A settled screenshot at path that differs from the picture before (in the area "WxH+X+Y" when given) by at
    least that many pixels: the path (the last picture taken when the time is up)."""
    def changed(shot):
        if area is None:
            return differing_pixels(before, shot) >= least
        return differing_pixels(crop(before, area, "area"), crop(shot, area, "area")) >= least
    return settled_screenshot(path, changed, seconds)


def file_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return None


def wait_file(path, predicate, seconds=20.0):
    """Until the file's text answers the predicate true (a save is written whole and read back): the text, or
    None when the time is up."""
    def read():
        text = file_text(path)
        return text if text is not None and predicate(text) else None
    return wait_for(read, seconds)


def wait_mtime(path, since, seconds=20.0):
    """Until the file was written after the modification time since (a save): true, or None."""
    def written():
        try:
            return os.stat(path).st_mtime_ns != since
        except OSError:
            return False
    return wait_for(written, seconds)


def mtime(path):
    try:
        return os.stat(path).st_mtime_ns
    except OSError:
        return None


def env_for(config, menu_log):
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = config
    gtk = os.path.join(config, "gtk-3.0")
    os.makedirs(gtk, exist_ok=True)
    with open(os.path.join(gtk, "settings.ini"), "w") as f:
        # A steady caret and no animations: two pictures of an unchanged window are the same.
        f.write("[Settings]\ngtk-cursor-blink=false\ngtk-enable-animations=false\n")
    env["XDG_RUNTIME_DIR"] = os.path.join(config, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    env["NO_AT_BRIDGE"] = "1"
    env["DRAVONIX_MENU_LOG"] = menu_log
    return env


def example_copy(folder, edit=None):
    """A fresh copy of the example project in the folder: the project file's path. edit(text) changes its text."""
    project = os.path.join(folder, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    if edit:
        with open(path, encoding="utf-8") as f:
            text = f.read()
        with open(path, "w", encoding="utf-8") as f:
            f.write(edit(text))
    return path


class MenuRecord:
    """The program's menu record (DRAVONIX_MENU_LOG, see Dravonix/shell/gui/MenuTourLog.h) read back: the menus
    shown, the commands run and the program idle after them, the editors open. self.menu_log is the file."""

    def log(self):
        with open(self.menu_log, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def mark(self):
        """The record's length now: waits look at what comes after it."""
        return len(self.log())

    def wait_log(self, pattern, since, seconds=20):
        """The first line after the mark that matches the pattern (a regular expression), or None."""
        rx = re.compile(pattern)

        def found():
            for line in self.log()[since:]:
                if rx.search(line):
                    return line
            return None
        return wait_for(found, seconds)

    def editors(self):
        """(count, active title) of the last editors line of the record; (0, "") before any."""
        for line in reversed(self.log()):
            if line.startswith("editors\t"):
                parts = line.split("\t")
                return int(parts[1]), parts[2] if len(parts) > 2 else ""
        return 0, ""

    def wait_editor(self, title, seconds=20):
        """Until the active editor's title starts with the text (a changed document's carries " *")."""
        return wait_for(lambda: self.editors()[1].startswith(title), seconds)

    def wait_command(self, since, seconds=20):
        """Until a command ran after the mark and the program is idle again (or holds a modal dialog): the run
        line, or None when no command ran."""
        if not self.wait_log(r"^run\t", since, seconds):
            return None
        run = self.wait_log(r"^run\t", since, 1)
        self.wait_log(r"^(idle|modal)\t%s$" % re.escape(run.split("\t")[1]), since, seconds)
        return run


class Session(MenuRecord):
    """One run of dravonix on a project, its output in <folder>/output.txt and its menu record in
    <folder>/menus.txt."""

    def __init__(self, program, folder, *args, title="Dravonix$", extra_env=None):
        self.folder = folder
        self.config = os.path.join(folder, "config")
        os.makedirs(self.config, exist_ok=True)
        self.menu_log = os.path.join(folder, "menus.txt")
        self.output_path = os.path.join(folder, "output.txt")
        open(self.menu_log, "w").close()
        env = env_for(self.config, self.menu_log)
        env.update(extra_env or {})
        self.output = open(self.output_path, "w")
        self.proc = subprocess.Popen([program, *args], env=env, stdout=self.output, stderr=subprocess.STDOUT,
                                     cwd=folder)
        self.read_at = 0
        self.window = wait_for(lambda: self.alive() and (visible_windows(title) or [None])[0], 60)
        # The first idle time writes the menu bar: the program listens from then on.
        wait_for(lambda: not self.alive() or self.menu_bar(), 60)

    # --- the process
    def alive(self):
        return self.proc.poll() is None

    def text_output(self):
        if not self.output.closed:
            self.output.flush()
        with open(self.output_path, errors="replace") as f:
            return f.read()

    def faults(self):
        """The lines of the output that say something went wrong: a crash report, a program error, a sanitizer
        report, a GTK or GLib critical or warning."""
        bad = re.compile(r"crashed: signal|Program error|ERROR: AddressSanitizer|runtime error:|"
                         r"LeakSanitizer|Gtk-CRITICAL|Gtk-WARNING|GLib-CRITICAL|GLib-GObject-WARNING|"
                         r"GLib-GObject-CRITICAL|GLib-WARNING|Gdk-CRITICAL|Pango-CRITICAL")
        return [line for line in self.text_output().splitlines() if bad.search(line)]

    def close(self, seconds=30):
        """File > Exit, a save question answered No; the exit code (None when it had to be killed)."""
        for _ in range(3):
            if not self.alive() or not self.window:
                break
            self.menu_command("File", "Exit")
            question = wait_for(lambda: not self.alive() or self.new_dialog(), 15)
            if question and question is not True and self.alive():
                xdo("windowactivate", "--sync", question)
                xdo("key", "alt+n")
            if wait_for(lambda: not self.alive(), 15):
                break
        try:
            code = self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        self.output.close()
        return code

    def kill(self):
        if self.alive():
            self.proc.kill()
            self.proc.wait()
        self.output.close()

    def new_dialog(self):
        """A visible top-level window of the program other than its main window (a dialog), or None."""
        main = xdo("getwindowname", self.window)
        for w in xdo("search", "--onlyvisible", "--pid", self.proc.pid).split():
            name = xdo("getwindowname", w)
            if w != self.window and name and name != main:
                return w
        return None

    # --- input
    def focus(self):
        xdo("windowactivate", "--sync", self.window)

    def command(self, *keys, seconds=20, focus=True):
        """Keys that run a menu command (accelerators or menu navigation): waits until the program ran it and is
        idle again; the run line (None when no command ran)."""
        if focus:
            self.focus()
        at = self.mark()
        for key in keys:
            xdo("key", key)
        return self.wait_command(at, seconds)

    def menu_bar(self):
        """The menu bar's titles with their mnemonics ("&File"), from the record's last bar line."""
        for line in reversed(self.log()):
            if line.startswith("bar\t"):
                return line.split("\t")[1:]
        return []

    def open_menu(self, title, seconds=10):
        """Opens the menu bar's menu of that title (without "&") by its mnemonic: (title, items), or None."""
        for label in self.menu_bar():
            if label.replace("&", "") == title and "&" in label:
                letter = label[label.index("&") + 1].lower()
                self.focus()
                at = self.mark()
                xdo("key", "alt+" + letter)
                return self.wait_menu(at, title, seconds)
        return None

    def menu_command(self, title, *path, seconds=20, until=None):
        """Runs the item of a menu bar menu by its labels (a submenu's label, then the item's), walking the menu
        by keys as a user does: the menu's mnemonic opens it, Down and Right reach the item, Return runs it.
        The run line, or None when the menu or an item was not found or not enabled."""
        # Right after a project opens its commands may still be disabled (the project is read on a task).
        menu = self.open_enabled(title, path[0], seconds) if path else None
        return self.run_in_menu(menu, path, seconds, until) if menu else None

    def open_enabled(self, title, label, seconds):
        """Opens the menu bar's menu, closed and opened again until its item of that label is enabled: the open
        menu, or None (closed) when the time is up."""
        end = time.monotonic() + seconds
        while True:
            menu = self.open_menu(title)
            if menu is not None and self.enabled_along(menu, [label]):
                return menu
            self.close_menu()
            if time.monotonic() > end or not self.alive():
                return None
            time.sleep(0.5)

    def close_menu(self):
        at = self.mark()
        xdo("key", "Escape")
        self.wait_log(r"^idle\t|^highlight\t-3$", at, 1)

    def wait_commands(self, title="Project", label="New program...", seconds=60):
        """Waits until the menu's item is enabled (the project read after an opening): true when it is."""
        ready = self.open_enabled(title, label, seconds) is not None
        if ready:
            self.close_menu()
        return ready

    @staticmethod
    def enabled_along(menu, path):
        """Whether the open menu's first label along the path is an enabled item (the submenus' items are
        looked at as they open)."""
        return any(i["label"] == path[0] and "e" in i["flags"] for i in menu[1]) if path else False

    def run_in_menu(self, menu, path, seconds=20, until=None):
        """Walks the open menu along the labels and runs the last one (see menu_command). The wait for the
        program after the command ends early once until() answers true (a window of a toolkit's own dialog,
        which writes no record while it runs)."""
        for depth, label in enumerate(path):
            items = [i for i in menu[1] if "e" in i["flags"]]
            target = next((i for i in items if i["label"] == label), None)
            if target is None or not self.highlight(target["id"], items):
                for _ in range(depth + 2):
                    xdo("key", "Escape")
                return None
            if depth + 1 < len(path):
                at = self.mark()
                xdo("key", "Right")
                # GTK opens a submenu when its item is highlighted; Right moves into it.
                menu = self.last_menu(label) or self.wait_menu(at, label)
                if menu is None:
                    return None
        at = self.mark()
        xdo("key", "Return")
        run = self.wait_log(r"^run\t", at, seconds)
        if run:
            done = re.compile(r"^(idle|modal)\t%s$" % run.split("\t")[1])
            wait_for(lambda: any(done.search(line) for line in self.log()[at:]) or (until and until()), seconds)
        return run

    def last_menu(self, title):
        """The last menu of that title the record shows: (title, items), or None."""
        log = self.log()
        for n in range(len(log) - 1, -1, -1):
            parts = log[n].split("\t")
            if parts[0] == "open" and parts[2] == title:
                return self.menu_at(n, log)
        return None

    def menu_at(self, n, log):
        serial, name = log[n].split("\t")[1], log[n].split("\t", 2)[2]
        items = []
        for row in log[n + 1:]:
            parts = row.split("\t")
            if parts[0] == "item" and parts[1] == serial:
                items.append({"id": parts[3], "flags": parts[4], "label": parts[5] if len(parts) > 5 else ""})
        return name, items

    def wait_menu(self, since, title=None, seconds=10):
        """The next menu shown after the mark (of that title when given): (title, items); items are dicts of
        id, flags, label."""
        rx = re.compile(r"^open\t\d+\t" + (re.escape(title) + "$" if title else ""))

        def found():
            log = self.log()
            for n in range(since, len(log)):
                if rx.search(log[n]):
                    return n, log
            return None
        hit = wait_for(found, seconds)
        if not hit:
            return None
        # The items follow their open line at once (written in one go).
        return self.menu_at(*hit)

    def highlighted(self):
        # Leaving an item writes wxID_NONE (-3) before the next item's id.
        last = [line for line in self.log() if line.startswith("highlight\t") and line != "highlight\t-3"]
        return last[-1].split("\t")[1] if last else None

    def highlight(self, item_id, items):
        """Moves the highlight with Down until the item with the id is highlighted (the keys of the open menu)."""
        for _ in range(len(items) + 2):
            if self.highlighted() == item_id:
                return True
            at = self.mark()
            xdo("key", "Down")
            self.wait_log(r"^highlight\t(?!-3$)", at, 3)
        return self.highlighted() == item_id

    def click(self, x, y, button=1, repeat=1):
        xdo("mousemove", "--sync", x, y)
        xdo("click", "--repeat", repeat, "--delay", 90, button)

    def shot(self, name):
        return screenshot(os.path.join(self.folder, name))


def changed_by(area, act, seconds=20.0):
    """Does act() (keys, a click) and waits until the screen's area ("WxH+X+Y") settles on pixels other than it
    showed settled before: the new bytes, or None when the time is up (said, so that a check's later probe is
    read with it)."""
    before = settled_area(area, seconds=seconds)
    act()
    after = settled_area(area, before, seconds)
    if after is None:
        print("(the area %s did not change in %.0f s)" % (area, seconds), flush=True)
    return after


def keys_changed(area, *keys, seconds=20.0):
    """Presses the keys and waits until the area shows their effect (changed_by): the new bytes, or None."""
    return changed_by(area, lambda: [xdo("key", key) for key in keys], seconds)
