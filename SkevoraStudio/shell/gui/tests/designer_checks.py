#!/usr/bin/env python3
"""The HMI designer's main frame, driven from outside under an Xvfb of its own (xdotool keys, an automation client
in a process of its own, the designer's trace at level 0x100), from private installations of dravonix:

- hosted: a profile from the extension list; File > Open project of a copy of the example opens its page project
  (made from the profile's target); the HMI menu and the three HMI toolbars (hosted.png, hosted-hmi-menu.png);
  View > HMI panes lists the five bars, choosing one toggles it (hmi-panes.png); File > Save saves the modified page
  project; File > Close asks first; F7 compiles the PLC project only;
- new_project: File > New project for the operator panel, with a default profile, makes the page project beside the
  new PLC project;
- simulation: On-line > Simulation mode switches the designer's bridge too (the IDE's Kalvani instance, attached
  silently), off detaches; a panel without simulator target shows 5130;
- end_to_end: an automation client calls "SkevoraStudio.CompileAndDownload" of the running dravonix; the page
  project takes the PLC project's communication string (profile flag 1) of a qesimtarget daemon running the HMI
  image, where "Counter" advances; a second build during the wait is refused, a failing build answers FALSE;
- window: bin/skevora on a copy of the HMI example: menu bar Project, Page, Build, View; four panes shown; with two
  closed View > Tool windows lists six with four marks, never twice; closing a modified project asks and Cancel
  keeps the window; a second start restores the layout (skevora*.png).

    designer_checks.py <bin folder> <work folder> [check...]"""
import configparser
import glob
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import skevora_checks as sk  # noqa: E402  (reads the bin and work folders from sys.argv)
import guidrive as gd  # noqa: E402  (the IDE's menu record; skevora_checks put the IDE's tests on the path)

ide = sk.ide
BIN, WORK, ROOT = sk.BIN, sk.WORK, sk.ROOT
check, xdo, wait_for, visible_windows = ide.check, ide.xdo, ide.wait_for, ide.visible_windows
CLIENT = os.path.join(BIN, "skevora_framework_client")
PROFILE = "call|SkevoraStudio.dll|AddHMIPrjProfile|i:1|s:Panel|s:HMI|s:HMI_PRJ|s:ConveyorPanel|i:%d|s:\n"


def shipped_designer_line():
    """The program's own line for the designer, as the build writes it beside the programs: the designer loaded when
    it is first needed."""
    with open(os.path.join(BIN, "QeShellExtensions.lst"), encoding="utf-8") as f:
        return next(line for line in f if "|SkevoraStudio.dll|" in line or line.strip() == "load|SkevoraStudio.dll")


DESIGNER = shipped_designer_line()


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def client_command(run, *words):
    """The automation client's command line for a call on the run's dravonix, and its environment."""
    return [CLIENT, words[0], str(run.proc.pid), *words[1:]], ide.env_for(os.path.join(run.root, "config"))


def client(run, *words, timeout=300):
    """One call of the automation client on the run's dravonix: its line of answer."""
    command, env = client_command(run, *words)
    r = subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout)
    return r.stdout.strip()


def windows_of(run):
    """The run's visible windows (xdotool's ids)."""
    return set(xdo("search", "--onlyvisible", "--pid", str(run.proc.pid)).split())


def conveyor(root, value="HMI\\conveyor.pajx", comm=""):
    """A copy of the example whose project holds the profile's value and the communication string: its path."""
    project = os.path.join(root, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    text = open(path, encoding="utf-8").read()
    text = text.replace("<commSettings></commSettings>", "<commSettings>%s</commSettings>" % comm)
    # The project's resources element holds the framework document, whose root is "resources" too.
    values = '<resources><resources><QeShellValues><value name="HMI_PRJ" type="8">%s</value></QeShellValues>' \
             '</resources></resources>\n</plcProject>' % value if value else "<resources></resources>\n</plcProject>"
    head, _, _ = text.rpartition("<resources></resources>")
    open(path, "w", encoding="utf-8").write(head + values + "\n")
    return path


class Run(sk.Run, gd.MenuRecord):
    """A run of the private dravonix with its menu record (<root>/menus-<n>.txt): the menus shown, the commands
    run and the program idle after them."""

    def __init__(self, root, program, *args, env=None):
        self.root = root
        env = dict(env or {})
        # A record the caller names (a check that reads it itself), else one of the run's own.
        self.menu_log = env.get("DRAVONIX_MENU_LOG") or os.path.join(
            root, "menus-%d.txt" % len(glob.glob(os.path.join(root, "menus-*.txt"))))
        if not os.path.exists(self.menu_log):
            open(self.menu_log, "w").close()
        env["DRAVONIX_MENU_LOG"] = self.menu_log
        super().__init__(root, program, *args, env=env)

    def menu(self, key, title=None):
        """Alt+letter (or a key in an open menu) and the wait for the menu it opens: the record's open line."""
        at = self.mark()
        xdo("key", key)
        return self.wait_log(r"^open\t\d+\t" + (re.escape(title) + "$" if title else ""), at, 15)


def settled(name, ready=None):
    """A screenshot in the work folder once the screen stopped changing and ready(path) holds: its path."""
    return ide.settled_screenshot(os.path.join(WORK, name), ready)


def menu_gone(menu_shot, name):
    """Until the screen no longer shows the open menu of the screenshot (a settled picture with the menu's pixels
    changed): its path."""
    return ide.screen_changed(menu_shot, os.path.join(WORK, name), None, 500)


def open_project(run, path):
    """File > Open project (Shift+Ctrl+O) of the path, as the user types it into the file dialog."""
    xdo("windowfocus", run.window)
    xdo("key", "shift+ctrl+o")
    dialog = wait_for(lambda: [w for w in visible_windows(".") if w != run.window and
                               (ide.geometry(w)[1] or (0, 0))[0] > 300], 10)
    if not dialog:
        return False
    # GTK's file chooser: the location field (Ctrl+L) once the dialog is drawn, the path once the field shows it.
    settled("open-project-dialog.png")
    xdo("windowfocus", dialog[0])
    xdo("key", "ctrl+l")
    settled("open-project-location.png")
    xdo("type", "--delay", "20", path)
    settled("open-project-path.png")
    xdo("key", "Return")
    return True


def page_project_open(run, expected, seconds=60):
    return wait_for(lambda: client(run, "call", "SkevoraStudio.GetFullPrjName") == "result " + expected, seconds)


def designer_idle(run, seconds=60):
    """Waits until the designer runs no background task (the open's preprocessing, a build)."""
    return wait_for(lambda: client(run, "call", "SkevoraStudio.IsBckOperationRunning") == "result false",
                    seconds) is not None


def layout_record(config, application, section, name):
    """The stored AUI record of a pane or bar by name: its fields, or None."""
    p = configparser.ConfigParser(interpolation=None, strict=False)
    p.optionxform = str
    p.read(os.path.join(config, "dravonix", application + ".ini"))
    if not p.has_section(section):
        return None
    for _, record in p.items(section):
        fields = dict(f.split("=", 1) for f in record.split(";") if "=" in f)
        if fields.get("name") == name:
            return fields
    return None


def right_column_panes(run, shot, drawn=False):
    """The runs of the pane captions' colour in a column 100 pixels inside the frame's right edge of a screenshot:
    one for each pane stacked in the right-hand column (and one for the toolbar rows above). The screenshot is taken
    once the screen stopped changing; drawn: also once a pane shows (a frame just mapped stays black for a while on a
    loaded machine, and two black pictures in a row look settled)."""
    origin, size = ide.geometry(run.window)
    if not origin or not size:
        return -1

    def runs_in(png):
        r = subprocess.run(["convert", png, "-crop", "1x%d+%d+%d" % (size[1] - 60, origin[0] + size[0] - 100,
                            origin[1] + 30), "+repage", "-depth", "8", "txt:-"], capture_output=True, text=True)
        runs, previous = 0, None
        for line in r.stdout.splitlines()[1:]:
            colour = line.split()[2] if len(line.split()) > 2 else ""
            if colour == "#D6DBE9" and previous != colour:
                runs += 1
            previous = colour
        return runs
    return runs_in(settled(shot, (lambda png: runs_in(png) > 0) if drawn else None))


def shown(record):
    return record is not None and not int(record.get("state", "2")) & 2


def hosted():
    root, program = sk.install("hosted", DESIGNER + PROFILE % 3)
    path = conveyor(root)
    run = Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "hosted: the IDE starts with the designer and a profile")
    title = lambda: xdo("getwindowname", run.window)
    # Without a page project the IDE's own panes keep their room: the right column holds the library tree alone.
    plain = right_column_panes(run, "hosted-no-page-project.png", drawn=True)
    check(plain > 0, "hosted: the right-hand column shows the library tree (%d)" % plain)
    check(open_project(run, path), "hosted: File > Open project shows its dialog")
    check(wait_for(lambda: title() == "conveyor - Dravonix", 30) is not None, "hosted: the PLC project opens")
    page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
    check(page_project_open(run, page) is not None,
          "hosted: the profile's page project is made from its target and opened (%s)"
          % client(run, "call", "SkevoraStudio.GetFullPrjName"))
    check(os.path.exists(page), "hosted: the page project file exists")
    # The project tree and the properties join the library tree in the right-hand column.
    check(wait_for(lambda: right_column_panes(run, "hosted.png") == plain + 2, 15) is not None,
          "hosted: the page project brings the Resources and Properties panes (%d)"
          % right_column_panes(run, "hosted.png"))
    # The HMI menu, the last of the menu bar: Alt+F opens the first, Left the last.
    xdo("windowfocus", run.window)
    run.menu("alt+f", "File")
    run.menu("Left", "HMI")
    shot = settled("hosted-hmi-menu.png")
    xdo("key", "Escape", "Escape", "Escape")
    menu_gone(shot, "hosted-hmi-menu-closed.png")

    # View > HMI panes: its list of the five bars; the fourth (Templates) chosen opens it.
    xdo("windowfocus", run.window)
    run.menu("alt+v", "View")
    run.menu("h")
    settled("hmi-panes.png")
    at = run.mark()
    xdo("key", "Down", "Down", "Down", "Return")
    run.wait_command(at)

    # A page project changed by the IDE's communication string (profile flag 1) is saved by File > Save.
    before = sha256(page)
    check(client(run, "fire", "configComm", "s:TCP:10.0.0.7:502") == "answer 0", "hosted: configComm reaches the designer")
    xdo("windowfocus", run.window)
    xdo("key", "ctrl+shift+s")
    check(wait_for(lambda: sha256(page) != before, 15) is not None, "hosted: File > Save saves the page project")
    check("TCP:10.0.0.7:502" in open(page, encoding="utf-16", errors="replace").read()
          or "TCP:10.0.0.7:502" in open(page, encoding="utf-8", errors="replace").read(),
          "hosted: the saved page project holds the new communication string")

    # F7 compiles the PLC project only: no page code is generated.
    # (HmiRuntime.plc comes with the new page project; the generated code would be conveyor.plc.)
    sources = lambda: {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(root, "conveyor", "HMI", "*.plc"))}
    before_build = sources()
    code = os.path.join(root, "conveyor", "conveyor.cod")
    stamp = lambda: os.stat(code).st_mtime_ns if os.path.exists(code) else None
    before_code = stamp()
    xdo("windowfocus", run.window)
    xdo("key", "F7")
    check(wait_for(lambda: stamp() not in (None, before_code), 90) is not None,
          "hosted: F7 compiles the PLC project (conveyor.cod written)")
    check(designer_idle(run) and sources() == before_build
          and not os.path.exists(os.path.join(root, "conveyor", "HMI", "conveyor.plc")),
          "hosted: F7 generates no page code")

    # Changed again: File > Close project asks first (the designer's project needs saving); Yes saves it.
    client(run, "fire", "configComm", "s:TCP:10.0.0.8:502")
    before = sha256(page)
    check(sk.close_project(run, "hosted-close-question.png"), "hosted: File > Close project asks first")
    check(wait_for(lambda: title() == "No name - Dravonix", 15) is not None and sha256(page) != before,
          "hosted: Yes saves the page project and closes (%s)" % title())
    check(client(run, "call", "SkevoraStudio.GetFullPrjName") == "result empty",
          "hosted: the page project is closed with the PLC project")
    check(wait_for(lambda: right_column_panes(run, "hosted-closed.png") == plain, 15) is not None,
          "hosted: its panes go with it (%d)" % right_column_panes(run, "hosted-closed.png"))
    code = run.close()
    check(code == 0, "hosted: exit code 0 (%s)" % code)
    config = os.path.join(root, "config")
    # Stored as the user left them while the page project was open (hidden only for want of one).
    check(shown(layout_record(config, "Dravonix", "BarState_CommandBars-DockBar", "dockTemplates"))
          and shown(layout_record(config, "Dravonix", "BarState_CommandBars-DockBar", "dockProperties"))
          and not shown(layout_record(config, "Dravonix", "BarState_CommandBars-DockBar", "dockActions")),
          "hosted: View > HMI panes > Templates opened that bar (%s)"
          % layout_record(config, "Dravonix", "BarState_CommandBars-DockBar", "dockTemplates"))
    warnings = run.toolkit_warnings()
    check(not warnings, "hosted: no toolkit warnings (%s)" % warnings[:3])


def new_project():
    root, program = sk.install("newproject", DESIGNER + PROFILE % 2)
    projects = os.path.join(root, "projects")
    os.makedirs(projects)
    ide.write_settings(os.path.join(root, "config"), Lastdir=projects)
    run = Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "new project: the IDE starts")
    title = lambda: xdo("getwindowname", run.window)
    xdo("windowfocus", run.window)
    run.menu("alt+f", "File")
    xdo("key", "e")
    dialog = wait_for(lambda: (visible_windows("^New project$") or [None])[0], 10)
    check(dialog is not None, "new project: File > New project shows its dialog")
    if dialog:
        xdo("windowfocus", dialog)
        xdo("type", "--delay", "30", "Fresh")
        # The target: the operator panel (the second device), which the default profile makes a page project for.
        # Return in the name field is the dialog's OK (the target list would take it for itself).
        for key in ("Tab", "Tab", "Down", "shift+Tab", "shift+Tab"):
            xdo("key", key)
        settled("new-project-name.png")
        xdo("key", "Return")
        check(wait_for(lambda: title() == "Fresh - Dravonix", 40) is not None, "new project: it opens (%s)" % title())
        page = os.path.join(projects, "Fresh", "HMI", "Fresh.pajx")
        check(os.path.exists(page), "new project: the page project is made beside it")
        check(page_project_open(run, page) is not None, "new project: and opened (%s)"
              % client(run, "call", "SkevoraStudio.GetFullPrjName"))
        settled("new-project-hmi.png")
    run.proc.kill()
    run.proc.wait()


def simulation():
    root, program = sk.install("simulation", DESIGNER + PROFILE % 3)
    path = conveyor(root)
    rot = os.path.join(ide.env_for(os.path.join(root, "config"))["XDG_RUNTIME_DIR"], "qe", "rot")
    ide.end_kalvani(ide.kalvani_pids(rot))
    run = Run(root, program, path, "/NOWELCOMESCREEN")
    kalvani = []
    try:
        check(run.wait_frame() is not None, "simulation: the IDE starts with the example")
        check(page_project_open(run, os.path.join(root, "conveyor", "HMI", "conveyor.pajx")) is not None,
              "simulation: the page project is open")
        xdo("windowfocus", run.window)
        run.menu("alt+o")
        xdo("key", "m")
        chooser = wait_for(lambda: (visible_windows("^Choose workspace$") or [None])[0], 10)
        check(chooser is not None, "simulation: the IDE's workspace dialog shows")
        if chooser:
            xdo("windowfocus", chooser)
            xdo("type", "--delay", "60", "conveyor")
            xdo("key", "Return")
        check(wait_for(lambda: "SkevoraStudio: simulation on" in run.trace(), 40) is not None,
              "simulation: the designer attaches to the IDE's simulator instance")
        kalvani = ide.kalvani_pids(rot)
        check(len(kalvani) == 1, "simulation: one simulator instance, shared (%s)" % kalvani)
        check("Choose workspace" not in run.trace(), "simulation: the designer asks nothing")
        settled("simulation-designer.png")
        windows = lambda: windows_of(run)
        before = windows()
        xdo("windowfocus", run.window)
        run.menu("alt+o")
        xdo("key", "m")
        # Off: a question the IDE may ask on the way (a window of its own that was not there) answered with its
        # default, until the designer says it is off.
        off = lambda: "SkevoraStudio: simulation off" in run.trace()
        for _ in range(2):
            asked = wait_for(lambda: off() or (windows() - before), 20)
            if asked and asked is not True:
                question = sorted(asked)[0]
                xdo("windowfocus", question)
                xdo("key", "Return")
                wait_for(lambda: off() or question not in windows(), 10)
        check(wait_for(lambda: "SkevoraStudio: simulation off" in run.trace(), 20) is not None,
              "simulation: off detaches the designer")
    finally:
        run.proc.kill()
        run.proc.wait()
        ide.end_kalvani(kalvani + ide.kalvani_pids(rot))

    # A panel without simulator target: 5130, the designer's mode stays off.
    root, program = sk.install("nosimtarget", DESIGNER + PROFILE % 3)
    panel = os.path.join(root, "Catalog", "ConveyorPanel.PCT")
    text = open(panel, encoding="utf-8").read()
    start, end = text.find("<simulation>"), text.find("</simulation>") + len("</simulation>")
    open(panel, "w", encoding="utf-8").write(text[:start] + text[end:])
    path = conveyor(root)
    run = Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        check(run.wait_frame() is not None and page_project_open(run, os.path.join(root, "conveyor", "HMI",
                                                                                   "conveyor.pajx")) is not None,
              "no simulator target: the page project is open")
        # The call returns once the box is answered: the client runs beside the check, which answers the box
        # (left alone, the call waited for the broker's four-minute timeout).
        before = windows_of(run)
        command, env = client_command(run, "fire", "simulationMode", "b:1")
        caller = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        check(wait_for(lambda: "SkevoraStudio: box: No target definition file for simulator (TGSX) found." in
                       run.trace(), 20) is not None, "no simulator target: the designer shows 5130")
        box = wait_for(lambda: sorted(windows_of(run) - before), 10)
        if box:
            xdo("windowfocus", box[0])
            xdo("key", "Return")
        try:
            caller.wait(30)
        except subprocess.TimeoutExpired:
            caller.kill()
            caller.wait()
        check(box is not None and caller.returncode == 0,
              "no simulator target: the box answered, the call returns (%s)" % caller.returncode)
        check("SkevoraStudio: simulation on" not in run.trace(), "no simulator target: the mode stays off")
    finally:
        run.proc.kill()
        run.proc.wait()


def end_to_end():
    root, program = sk.install("endtoend", DESIGNER + PROFILE % 3)
    daemon, comm, folder = ide.start_daemon(os.path.join(ROOT, "examples", "conveyor", "target", "hmi", "hmi.imgx"))
    check(comm is not None, "end to end: the simulated target starts")
    path = conveyor(root, comm=comm or "")
    run = Run(root, program, path, "/NOWELCOMESCREEN")
    try:
        page = os.path.join(root, "conveyor", "HMI", "conveyor.pajx")
        check(run.wait_frame() is not None and page_project_open(run, page) is not None,
              "end to end: the page project is open")
        # The open's preprocessing runs in the background; a build asked meanwhile is refused.
        check(designer_idle(run), "end to end: the page project's preprocessing ends")
        # A second build while the first one waits: started from another client, refused.
        first = subprocess.Popen([CLIENT, "call", str(run.proc.pid), "SkevoraStudio.CompileAndDownload", "b:1",
                                  "b:0"], env=ide.env_for(os.path.join(root, "config")), stdout=subprocess.PIPE,
                                 text=True)
        check(wait_for(lambda: client(run, "call", "SkevoraStudio.IsBckOperationRunning") == "result true", 60)
              is not None, "end to end: the build runs, and the IDE answers other clients meanwhile")
        second = client(run, "call", "SkevoraStudio.Compile", "b:1")
        answer = first.communicate(timeout=300)[0].strip()
        check(answer == "result true", "end to end: CompileAndDownload with wait answers TRUE (%s)" % answer)
        check(second == "result false", "end to end: a second build during the wait is refused (%s)" % second)
        symbols = os.path.join(root, "conveyor", "HMI", "conveyor.sym.xml")
        watch = subprocess.run([sys.executable, os.path.join(ROOT, "programs", "dravonixc", "tests", "simquery.py"),
                                "--socket", comm.split("#UNIX:")[1], "watch", symbols, "Counter", "--interval", "0.2"],
                               capture_output=True, text=True) if comm else None
        check(watch is not None and watch.returncode == 0 and len(set(watch.stdout.split())) > 1,
              "end to end: Counter advances on the target (%s)" % (watch.stdout.strip() if watch else "no target"))
        # A runtime source the compiler does not read: the build answers FALSE.
        with open(os.path.join(root, "conveyor", "HMI", "HmiRuntime.plc"), "a") as f:
            f.write("\nTHIS IS NO SOURCE\n")
        answer = client(run, "call", "SkevoraStudio.CompileAndDownload", "b:1", "b:0")
        check(answer == "result false", "end to end: a failing build answers FALSE (%s)" % answer)
    finally:
        run.proc.kill()
        run.proc.wait()
        daemon.kill()
        daemon.wait()
        shutil.rmtree(folder, ignore_errors=True)


def hmi_example(folder):
    """A copy of the HMI example with the panel's target files, as a page project that opens: its .pajx."""
    shutil.copytree(os.path.join(ROOT, "examples", "hmi"), folder)
    target = os.path.join(ROOT, "examples", "conveyor", "target", "hmi")
    for name in ("hmi.tgt", "hmi.def", "hmi.imgx", "hmi.ppjx", "HmiRuntime.plc"):
        shutil.copy(os.path.join(target, name), folder)
    pajx = os.path.join(folder, "counter.pajx")
    open(pajx, "w", encoding="utf-8").write(
        '<?xml version="1.0" encoding="UTF-8"?>\n<pagProject name="counter">\n  <pages>counter.pagx</pages>\n'
        '  <target id="ConveyorPanel"><def>hmi.def</def><tgt>hmi.tgt</tgt></target>\n'
        '  <bitmaps><bitmap>Logo.plk</bitmap><bitmap>LampOff.plk</bitmap><bitmap>LampOn.plk</bitmap></bitmaps>\n'
        '</pagProject>\n')
    return pajx


class Skevora:
    """One run of bin/skevora from the private installation, its window found by its title."""

    def __init__(self, root, program, *args):
        self.root = root
        self.trace_folder = os.path.join(root, "trace-%d" % len(glob.glob(os.path.join(root, "trace-*"))))
        os.makedirs(self.trace_folder)
        env = ide.env_for(os.path.join(root, "config"))
        env.update({"DRAVONIX_TRACE": "0x100", "DRAVONIX_TRACE_FILE": "1", "TMPDIR": self.trace_folder})
        self.proc = subprocess.Popen([os.path.join(program, "skevora"), *args], env=env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        ide.Ide.started.append(self.proc)
        self.window = wait_for(lambda: (visible_windows("^Skevora") or [None])[0], 60)

    def title(self):
        return xdo("getwindowname", self.window)

    TREE_FILLED = re.compile(r"SkevoraStudio: project tree: [1-9]\d* nodes")

    def trees(self):
        """How many times the project tree was filled with a project's nodes so far."""
        return len(self.TREE_FILLED.findall(self.trace()))

    def opened(self, pajx, seconds=30, trees_before=0):
        """Until the title names the project and the project tree holds its nodes, filled more than
        `trees_before` times (the title comes first; a key or a menu sent in between meets a window still filling
        its panes): whether both came."""
        return wait_for(lambda: self.title() == "Skevora - " + pajx and self.trees() > trees_before,
                        seconds) is not None

    def trace(self):
        text = ""
        for path in glob.glob(os.path.join(self.trace_folder, "*trace-*.log")):
            with open(path, encoding="utf-8", errors="replace") as f:
                text += f.read()
        return text

    def close_window(self):
        self.keys("alt+F4", pause=0.2)

    def keys(self, *keys, pause=0.2):
        # No click first: the window, activated, gives the keyboard to its project tree itself. A short pacing
        # pause between keys; a step that needs what they did waits for it.
        xdo("windowfocus", self.window)
        for key in keys:
            xdo("key", key)
            time.sleep(pause)

    def menu(self, key, name):
        """A key that opens a menu (Alt+letter, a submenu's letter), focused on the window: waits until the
        screen shows the menu and stopped changing; the screenshot's path."""
        before = settled(name[:-4] + "-before.png")
        xdo("windowfocus", self.window)
        xdo("key", key)
        return ide.screen_changed(before, os.path.join(WORK, name), None, 200)

    def tool_windows_lines(self):
        return [line for line in self.trace().splitlines() if "SkevoraStudio: tool windows:" in line]

    def tool_windows(self, name):
        """View > Tool windows opened: waits until the designer traced its list and the screen shows it."""
        count = len(self.tool_windows_lines())
        self.menu("alt+v", name)
        xdo("key", "w")
        wait_for(lambda: len(self.tool_windows_lines()) > count, 15)
        return settled(name)


def window():
    root, program = sk.install("window", "")
    pajx = hmi_example(os.path.join(root, "hmi"))
    config = os.path.join(root, "config")
    run = Skevora(root, program, pajx)
    check(run.window is not None, "skevora: its window shows")
    if run.window is None:
        return
    check(run.opened(pajx), "skevora: the page project opens (%s)" % run.title())
    settled("skevora.png")
    # View: its panes, the toolbars and "Tool windows".
    shot = run.menu("alt+v", "skevora-view.png")
    xdo("key", "Escape")
    menu_gone(shot, "skevora-view-closed.png")
    # Tool windows opened twice: the six panes, the four shown marked.
    for shot in ("skevora-tool-windows.png", "skevora-tool-windows-again.png"):
        run.tool_windows(shot)
        xdo("key", "Escape", "Escape", "Escape")
        menu_gone(os.path.join(WORK, shot), shot[:-4] + "-closed.png")
    lines = [line for line in run.trace().splitlines() if "SkevoraStudio: tool windows:" in line]
    check(len(lines) >= 2 and all(line.endswith("6 items, 4 checked") for line in lines[-2:]),
          "skevora: Tool windows lists six panes with four marks, each time (%s)" % lines[-2:])

    # A modified project (Build > Build/Download Events, OK) asks at the close; Cancel keeps the window.
    run.menu("alt+a", "skevora-build-menu.png")
    xdo("key", "End", "Return")
    dialog = wait_for(lambda: (visible_windows("^Build/Download Events$") or [None])[0], 10)
    check(dialog is not None, "skevora: Page > Build/Download Events shows its dialog")
    if dialog:
        settled("skevora-build-events.png")
        xdo("windowfocus", dialog)
        xdo("key", "Return")
    check(wait_for(lambda: run.title().startswith("Skevora*"), 10) is not None,
          "skevora: the project is modified (%s)" % run.title())
    # The box's trace line is looked for among all lines since the close: the panes trace their layout after it.
    # Alt+F4 right after the dialog closed was lost now and then (nothing traced, the window kept): once more then.
    for _ in range(2):
        traced = len(run.trace().splitlines())
        run.close_window()
        question = wait_for(lambda: [w for w in visible_windows(".") if w != run.window and
                                     "Save the current project" in "".join(run.trace().splitlines()[traced:])], 10)
        if question or "Save the current project" in "".join(run.trace().splitlines()[traced:]):
            break
    check(question is not None, "skevora: closing a modified project asks")
    settled("skevora-close-question.png")
    xdo("key", "Escape")
    wait_for(lambda: not [w for w in question or [] if w in visible_windows(".")], 10)
    settled("skevora-close-cancelled.png")
    check(run.proc.poll() is None and visible_windows("^Skevora"), "skevora: Cancel keeps the window")
    # Closed, the question answered with its default (Yes, save): the layout is stored.
    run.close_window()
    question = wait_for(lambda: [w for w in visible_windows(".") if w != run.window], 10)
    if question:
        xdo("windowfocus", question[0])
        xdo("key", "Return")
    try:
        code = run.proc.wait(20)
    except subprocess.TimeoutExpired:
        run.proc.kill()
        code = run.proc.wait()
    check(code == 0, "skevora: ends with 0 (%s)" % code)
    section = "ToolWindow\\DefaultBar_CommandBars-DockBar"
    states = {name: shown(layout_record(config, "Skevora", section, name)) for name in
              ("pane59425", "pane59426", "pane59427", "pane59428", "pane59429", "pane59431")}
    check(states == {"pane59425": True, "pane59426": True, "pane59427": False, "pane59428": True,
                     "pane59429": True, "pane59431": False},
          "skevora: four panes shown, actions and templates closed (%s)" % states)

    # A second start: the layout as left, here with the properties pane closed first (the output pane would show
    # again: opening a project shows it).
    run = Skevora(root, program, pajx)
    check(run.window is not None, "skevora: a second start shows the window")
    run.opened(pajx)
    run.menu("alt+v", "skevora-second-view.png")
    run.keys("Down", "Return")
    menu_gone(os.path.join(WORK, "skevora-second-view.png"), "skevora-second-view-closed.png")
    run.close_window()
    run.proc.wait(20)
    run = Skevora(root, program, pajx)
    run.opened(pajx)
    settled("skevora-second.png")
    check(not shown(layout_record(config, "Skevora", section, "pane59425")),
          "skevora: the second start keeps the properties pane closed")
    run.tool_windows("skevora-third-tool-windows.png")
    xdo("key", "Escape", "Escape", "Escape")
    lines = run.tool_windows_lines()
    check(lines and lines[-1].endswith("6 items, 3 checked"), "skevora: the layout is restored (%s)" % lines[-1:])
    run.close_window()
    try:
        run.proc.wait(20)
    except subprocess.TimeoutExpired:
        run.proc.kill()


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["hosted", "new_project", "simulation", "end_to_end", "window"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
