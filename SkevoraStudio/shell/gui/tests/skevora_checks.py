#!/usr/bin/env python3
"""Process checks of the HMI designer inside dravonix, driven from outside under an Xvfb of their own. Each check runs
dravonix from a private installation (its bin folder of links to the build's, with its own extension list,
registry and catalogue copy), so that old ".def" files, converted catalogues and a missing catalogue server touch
nothing of the build or the source tree:

- start-up: dravonix loads the designer, which finds the shipped HMI device; old ".def" files of both kinds land in
  their own catalogue categories, each converted once; a second start shows no box; without the catalogue server
  the designer shows box 5199 and the IDE still opens; every run ends with exit code 0;
- saves: with the framework's GUI test extension loaded, File > Save and File > Close run its save pair, a failing save
  keeps the project open, and the pair survives the project's reopening.

    skevora_checks.py <bin folder> <work folder>

Screenshots are left in <work folder>."""
import glob
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "Dravonix", "tests"))
import dravonix_checks as ide  # noqa: E402  (reads the bin and work folders from sys.argv)

BIN, WORK = ide.BIN, ide.WORK
check, xdo, wait_for, visible_windows, geometry = ide.check, ide.xdo, ide.wait_for, ide.visible_windows, ide.geometry


def install(name, extensions, catalogue_server=True, def_files=None):
    """A private installation <work>/<name>: inst/dravonix/bin (links to the build's files, dravonix itself hard
    linked so that its program folder is this one), the catalogue <work>/<name>/Catalog (a copy of the example's, as
    "..\\..\\Catalog" of the installation folder finds it). Answers (root, bin)."""
    root = os.path.join(WORK, name)
    shutil.rmtree(root, ignore_errors=True)
    program = os.path.join(root, "inst", "dravonix", "bin")
    os.makedirs(program)
    for entry in os.listdir(BIN):
        source, target = os.path.join(BIN, entry), os.path.join(program, entry)
        if entry in ("QeShellExtensions.lst", "registry.ini"):
            continue
        if entry == "dravonix":
            try:
                os.link(source, target)
            except OSError:
                shutil.copy2(source, target)
        else:
            os.symlink(source, target)
    # The simulator lies beside the program folder, as in the build ("../Kalvani/Kalvani").
    kalvani = os.path.join(os.path.dirname(os.path.abspath(BIN)), "Kalvani")
    if os.path.isdir(kalvani):
        os.symlink(kalvani, os.path.join(os.path.dirname(program), "Kalvani"))
    with open(os.path.join(program, "QeShellExtensions.lst"), "w") as f:
        f.write(extensions)
    with open(os.path.join(BIN, "registry.ini")) as f:
        sections = f.read().split("\n[")
    if not catalogue_server:
        sections = [s for s in sections if "QeCatalogHost4" not in s]
    with open(os.path.join(program, "registry.ini"), "w") as f:
        f.write("\n[".join(sections))
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor", "target"), os.path.join(root, "Catalog"))
    for relative, text in (def_files or {}).items():
        path = os.path.join(program, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    os.makedirs(os.path.join(root, "config"), exist_ok=True)
    return root, program


class Run:
    """One run of the private dravonix with the designer's trace in a file of its own."""

    def __init__(self, root, program, *args, env=None):
        self.trace_folder = os.path.join(root, "trace-%d" % len(glob.glob(os.path.join(root, "trace-*"))))
        os.makedirs(self.trace_folder)
        environment = ide.env_for(os.path.join(root, "config"))
        environment.update({"DRAVONIX_TRACE": "0x100", "DRAVONIX_TRACE_FILE": "1", "TMPDIR": self.trace_folder})
        environment.update(env or {})
        self.stderr_path = os.path.join(self.trace_folder, "stderr.txt")
        with open(self.stderr_path, "w") as stderr:
            self.proc = subprocess.Popen([os.path.join(program, "dravonix"), *args], env=environment,
                                         stdout=subprocess.DEVNULL, stderr=stderr)
        ide.Ide.started.append(self.proc)
        self.boxes_answered = 0
        self.window = None

    def trace(self):
        text = ""
        for path in glob.glob(os.path.join(self.trace_folder, "dravonix-trace-*.log")):
            with open(path, encoding="utf-8", errors="replace") as f:
                text += f.read()
        return text

    def frame(self):
        """The main frame once it shows; boxes before it (small windows of the same title) are answered with
        Return and counted."""
        # One list for both looks: a frame that shows between two searches is not a box.
        windows = visible_windows("Dravonix$")
        for window in windows:
            _, size = geometry(window)
            if size and size[0] >= 600:
                return window
        for window in windows:
            _, size = geometry(window)
            if not size or size[0] >= 600:
                continue  # not known yet, or the frame grown meanwhile
            xdo("windowfocus", window)
            xdo("key", "Return")
            self.boxes_answered += 1
            wait_for(lambda: window not in visible_windows("Dravonix$"), 10)
        return None

    def wait_frame(self, seconds=60):
        self.window = wait_for(self.frame, seconds)
        return self.window

    def toolkit_warnings(self):
        """The toolkit's complaints on the program's standard error (GTK's criticals and warnings)."""
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return [line for line in f.read().splitlines() if "Gtk-" in line or "GLib-" in line]

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(WORK, name)], check=False)

    def close(self):
        for attempt in range(2):
            if self.window:
                xdo("windowfocus", self.window)
                xdo("key", "--window", self.window, "alt+F4")
            try:
                return self.proc.wait(20)
            except subprocess.TimeoutExpired:
                if attempt == 1:
                    self.proc.kill()
                    return self.proc.wait()
        return self.proc.returncode


DEF_FILES = {
    # A PLC target: the IDE's.
    "plc.def": 'TARGVER "Old PLC 2.1" "old.tgt" "old.img"\n',
    "Targets/old.tgt": "CONFIGURATION Old END_CONFIGURATION\n",
    "Targets/old.img": "image\n",
    # A display target (its display definition and a font name it): the designer's.
    "panel.def": 'TARGVER "Old panel 1.5" "panel.tgt" "panel.def" "sans.plf"\n',
    "Targets/panel.tgt": "CONFIGURATION Panel END_CONFIGURATION\n",
    "Targets/panel.def": "; display\n",
    "Fonts/sans.plf": "font\n",  # "<targets>\\..\\Fonts"
}


def start_up():
    root, program = install("startup", "load|SkevoraStudio.dll\n", def_files=DEF_FILES)
    run = Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "start-up: the IDE's frame shows with the designer loaded")
    settled("startup.png")
    trace = run.trace()
    check("SkevoraStudio: 2 HMI target(s)" in trace and "ConveyorPanel" in trace and "Oldpanel_HMI_1p5" in trace,
          "start-up: the designer finds the shipped HMI device and the converted panel (%s)"
          % [line for line in trace.splitlines() if "SkevoraStudio" in line])
    check(run.boxes_answered == 0 and "SkevoraStudio: box" not in trace, "start-up: no box")
    check(run.close() == 0, "start-up: the IDE ends with exit code 0")
    catalog = os.path.join(root, "Catalog")
    hmi = sorted(os.path.basename(p) for p in glob.glob(os.path.join(catalog, "ConvertedHMIDefs", "*.PCT")))
    plc = sorted(os.path.basename(p) for p in glob.glob(os.path.join(catalog, "ConvertedTargetDefs", "*.PCT")))
    check(hmi == ["Old panel_1.5.PCT"], "start-up: the display definition lands in ConvertedHMIDefs (%s)" % hmi)
    check(plc == ["Old PLC_2.1.PCT"], "start-up: the PLC definition lands in ConvertedTargetDefs (%s)" % plc)
    check(os.path.exists(os.path.join(program, "plc.def.BAK")) and os.path.exists(os.path.join(program, "panel.def.BAK")),
          "start-up: both old files are renamed .BAK")
    check(os.path.exists(os.path.join(program, "Targets", "panel.tgt")),
          "start-up: the IDE leaves the display target's files alone")
    stamps = {p: os.path.getmtime(p) for p in glob.glob(os.path.join(catalog, "Converted*", "*.PCT"))}

    # A second start: nothing left to convert, no box.
    run = Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "second start: the frame shows")
    trace = run.trace()
    check(run.boxes_answered == 0 and "SkevoraStudio: box" not in trace, "second start: no box")
    check({p: os.path.getmtime(p) for p in glob.glob(os.path.join(catalog, "Converted*", "*.PCT"))} == stamps,
          "second start: nothing is converted again")
    check(run.close() == 0, "second start: exit code 0")


def no_catalogue_server():
    root, program = install("nocatalog", "load|SkevoraStudio.dll\n", catalogue_server=False)
    run = Run(root, program, "/NOWELCOMESCREEN")
    check(run.wait_frame() is not None, "without the catalogue server: the IDE still opens")
    settled("no-catalogue.png")
    trace = run.trace()
    check("SkevoraStudio: box: Catalog Manager not correctly installed !" in trace,
          "without the catalogue server: the designer shows box 5199")
    check(run.boxes_answered >= 1, "without the catalogue server: a box had to be answered (%d)" % run.boxes_answered)
    check(run.close() == 0, "without the catalogue server: exit code 0")


def settled(name, ready=None):
    """A screenshot in the work folder once the screen stopped changing and ready(path) holds: its path."""
    return ide.settled_screenshot(os.path.join(WORK, name), ready)


def answer_question(run, shot=None):
    """Waits for a question box beside the frame and answers its default (Yes); false when none came."""
    question = wait_for(lambda: [w for w in visible_windows("Dravonix$") if w != run.window], 10)
    if shot:
        settled(shot)
    if question:
        xdo("windowfocus", question[0])
        xdo("key", "Return")
    return question is not None


def close_project(run, shot):
    """File > Close project, its save question answered Yes."""
    before = settled(shot[:-4] + "-before.png")
    xdo("windowfocus", run.window)
    xdo("key", "alt+f")
    ide.screen_changed(before, os.path.join(WORK, shot[:-4] + "-menu.png"), None, 200)  # the File menu shows
    xdo("key", "l")
    return answer_question(run, shot)


def saves():
    root, program = install("saves", "load|QeShellGuiTestExt.dll\n")
    project = os.path.join(root, "conveyor")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    log = os.path.join(root, "saves.log")
    lines = lambda: open(log).read().split() if os.path.exists(log) else []

    run = Run(root, program, path, "/NOWELCOMESCREEN", env={"QESHELL_TEST_LOG": log})
    check(run.wait_frame() is not None, "saves: the IDE opens the example with the test extension")
    title = lambda: xdo("getwindowname", run.window)
    check(wait_for(lambda: title() == "conveyor - Dravonix", 20) is not None, "saves: the project is open")
    settled("saves-open.png")
    xdo("windowfocus", run.window)
    xdo("key", "ctrl+shift+s")  # File > Save project
    check(wait_for(lambda: lines() == ["save"], 10) is not None, "saves: File > Save runs the extension's save (%s)"
          % lines())
    # File > Close project: the extension's project needs saving, so the question comes; Yes.
    check(close_project(run, "saves-question.png"), "saves: closing asks whether to save")
    check(wait_for(lambda: title() == "No name - Dravonix", 15) is not None and lines() == ["save", "save"],
          "saves: Yes runs the save and closes the project (%s, %s)" % (title(), lines()))
    # Opened again through File > Open project: the pair is still there.
    xdo("windowfocus", run.window)
    xdo("key", "shift+ctrl+o")
    dialog = wait_for(lambda: [w for w in visible_windows(".") if w != run.window and
                               (geometry(w)[1] or (0, 0))[0] > 300], 10)
    check(dialog is not None, "saves: File > Open project shows its dialog")
    if dialog:
        # GTK's file chooser: the location field (Ctrl+L) once the dialog is drawn, the path once it shows.
        settled("saves-dialog.png")
        xdo("windowfocus", dialog[0])
        xdo("key", "ctrl+l")
        settled("saves-dialog-location.png")
        xdo("type", "--delay", "20", path)
        settled("saves-dialog-path.png")
        xdo("key", "Return")
    check(wait_for(lambda: title() == "conveyor - Dravonix", 20) is not None, "saves: the project opens again")
    settled("saves-reopened.png")
    xdo("windowfocus", run.window)
    xdo("key", "ctrl+shift+s")
    check(wait_for(lambda: lines() == ["save", "save", "save"], 10) is not None,
          "saves: after the reopening File > Save still runs the pair (%s)" % lines())
    # Leaving asks too (the extension's project needs saving); Yes saves and the program ends. On a loaded machine
    # the key can be lost, so while the program runs on, Alt+F4 goes again and a question still up is answered.
    code = None
    for attempt in range(3):
        xdo("windowfocus", run.window)
        xdo("key", "--window", run.window, "alt+F4")
        answer_question(run, "saves-leave-question.png")
        try:
            code = run.proc.wait(20)
            break
        except subprocess.TimeoutExpired:
            settled("saves-leave-%d.png" % attempt)
    if code is None:
        run.proc.kill()
        code = run.proc.wait()
    check(code == 0 and lines() == ["save"] * 4, "saves: leaving saves once more and ends with 0 (%s, %s)"
          % (code, lines()))

    # A save that fails keeps the project open. A copy of its own: a run that had to be killed above leaves the
    # project with the question of restoring its backup.
    os.remove(log)
    project = os.path.join(root, "conveyor-failing")
    shutil.copytree(os.path.join(ROOT, "examples", "conveyor"), project)
    path = os.path.join(project, "conveyor.plcprj")
    run = Run(root, program, path, "/NOWELCOMESCREEN", env={"QESHELL_TEST_LOG": log, "QESHELL_TEST_SAVE_FAILS": "1"})
    check(run.wait_frame() is not None and wait_for(lambda: title() == "conveyor - Dravonix", 30) is not None,
          "failing save: the project is open (%s)" % (title() if run.window else "no frame"))
    settled("saves-failing-open.png")
    check(close_project(run, "saves-failing-question.png"), "failing save: closing asks whether to save")
    check(wait_for(lambda: lines() == ["save", "failed"], 10) is not None, "failing save: the save ran and failed (%s)"
          % lines())
    # The question answered and the failed save's outcome drawn: the screen stopped changing, the box gone.
    wait_for(lambda: not [w for w in visible_windows("Dravonix$") if w != run.window], 10)
    settled("saves-failed.png")
    check(title() == "conveyor - Dravonix", "failing save: the project stays open (%s)" % title())
    run.proc.kill()
    run.proc.wait()


def main():
    os.makedirs(WORK, exist_ok=True)
    for name in (sys.argv[3:] or ["start_up", "no_catalogue_server", "saves"]):
        began = time.monotonic()
        globals()[name]()
        ide.end_left_ides()
        print("time %s: %.1f s" % (name, time.monotonic() - began))
    print("%d failure(s)" % len(ide.failures))
    return 1 if ide.failures else 0


if __name__ == "__main__":
    sys.exit(main())
