#!/usr/bin/env python3
"""End to end: clients in processes of their own drive the IDE through "QePlc.QeCommand".

No IDE runs: "dravonix /RegServer" writes the class into a registry hive of a temporary home, and the object
broker starts "dravonix -Embedding" for the first client. The simulated target (qesimtarget, a process of its
own) runs what the client downloads; the client reads the program's cycle counter twice, 200 ms apart.
A client killed while it holds GetDeviceLink's communication lock has the lock given back (traced at mask
0x10000000), and the server ends once its last client is gone.

Usage: automation_e2e.py <bin folder> <source root>   (under xvfb-run; exit 0 when every check holds)
"""
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

failures = []


def check(what, condition, detail=""):
    print(("ok   " if condition else "FAIL ") + what + (("  [" + detail + "]") if detail and not condition else ""))
    if not condition:
        failures.append(what)


def lines_of(text):
    values = {}
    for line in text.splitlines():
        key, _, value = line.partition(" ")
        values[key] = value
    return values


def servers(runtime):
    """The pids of the "dravonix -Embedding" processes of this test (its runtime folder in their environment)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                words = f.read().split(b"\0")
            with open("/proc/%s/environ" % entry, "rb") as f:
                environment = f.read().split(b"\0")
        except OSError:
            continue
        if (words and words[0].endswith(b"/dravonix") and b"-Embedding" in words
                and ("XDG_RUNTIME_DIR=" + runtime).encode() in environment):
            found.append(int(entry))
    return found


def wait_for_exit(runtime, seconds):
    for _ in range(seconds * 10):
        if not servers(runtime):
            return True
        time.sleep(0.1)
    return False


def main():
    bin_dir, root = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    home = tempfile.mkdtemp(prefix="qe-automation-")
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    env["TMPDIR"] = os.path.join(home, "tmp")
    for folder in ("config", "run", "tmp", "state"):
        os.makedirs(os.path.join(home, folder), mode=0o700)
    project_dir = os.path.join(home, "conveyor")
    shutil.copytree(os.path.join(root, "examples", "conveyor"), project_dir)
    project = os.path.join(project_dir, "conveyor.plcprj")
    socket = os.path.join(home, "plc.sock")
    comm = "SIM:target=plc1#UNIX:" + socket
    client = os.path.join(bin_dir, "qe_automation_client")
    sim = None
    try:
        registered = subprocess.run([os.path.join(bin_dir, "dravonix"), "/RegServer"], env=env, timeout=60)
        check("dravonix /RegServer writes the class", registered.returncode == 0)
        sim = subprocess.Popen([os.path.join(bin_dir, "qesimtarget"), "--image", os.path.join(project_dir, "conveyor.imgx"),
                                "--socket", socket, "--state", os.path.join(home, "state"), "--name", "plc1", "--id",
                                "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
        check("the simulated target starts", sim.stdout.readline().strip() == "ready")

        # The whole walk, with every member's trace line at mask 4 in the server's trace file.
        walk_env = dict(env, DRAVONIX_TRACE="0x4", DRAVONIX_TRACE_FILE="1")
        run = subprocess.run([client, "scenario", project, comm], env=walk_env, capture_output=True, text=True,
                             timeout=300)
        out = lines_of(run.stdout)
        print(run.stdout)
        expected = [
            ("created", "yes", "the broker started dravonix -Embedding for the client"),
            ("automation", "true", "the server runs started by COM"),
            ("open", "0", "Open answers 0"),
            ("opened", "true", "the project is open"),
            ("compile", "0", "Compile starts the build"),
            ("compiled-wait", "yes", "Compiling falls back to false"),
            ("errors", "0", "the example builds without errors"),
            ("programs0", "array:5", "GetProgramsList(0): the five programs"),
            ("programs1", "array:4", "GetProgramsList(1): four run in a task"),
            ("programs2", "array:1", "GetProgramsList(2): the SFC chart Stepper runs in none"),
            ("addvar", "object", "AddGlobalVariable with two dimensions"),
            ("addvar-dims", "array:2", "its Dims"),
            ("addvar-text", "nothing", "a text as size gives no variable"),
            ("connect", "0", "Connect to the simulated target"),
            ("download", "0", "Download the build"),
            ("cycles-type", "VT_I4", "ReadValue of a DINT"),
            ("disconnect", "0", "Connect(false)"),
            ("read-disconnected", "empty", "ReadValue while disconnected is VT_EMPTY"),
            ("name-restored", "cycles", "a refused name is restored"),
            ("item-length", "nothing", "Item(Length) is null"),
            ("second-opened", "true", "a second client shares the project"),
            ("instance-opened", "false", "CreateNewInstance has a project manager of its own"),
            ("close", "0", "Close"),
            ("kept-name", "''", "a wrapper kept across Close answers the empty value"),
            ("second-after-close", "false", "the second client sees the close"),
            ("done", "yes", "the walk ends"),
        ]
        for key, value, what in expected:
            check(what, out.get(key) == value, "%s=%r" % (key, out.get(key)))
        check("TaskPeriod 100.001 ms is kept to the microsecond", abs(float(out.get("taskperiod", "0")) - 100.001) < 1e-4,
              out.get("taskperiod", ""))
        grow = int(out.get("cycles-grow", "0"))
        check("the running program's counter grows in 200 ms (10 ms task)", 14 <= grow <= 26, str(grow))
        check("the server ends after its last client", wait_for_exit(env["XDG_RUNTIME_DIR"], 20))
        traces = "".join(open(f, encoding="utf-8", errors="replace").read()
                         for f in glob.glob(os.path.join(env["TMPDIR"], "dravonix-trace-*.log")))
        for line in ("OLE: CQeCommand::Open " + project + " 1", "OLE: CQeCommand::Compile 1",
                     "OLE: CQeCommand::GetProgramsList 2", "OLE: CQeCommand::SetTaskPeriod Slow 100.00",
                     "OLE: CQeCommand::AddGlobalVariable added DINT", "OLE: CQeCommand::LockExternalApp"):
            check("trace line " + line, line in traces)
        # Started by COM, LockExternalApp counts nothing (the program ends with its clients anyway).
        check("LockExternalApp counts nothing in a server started by COM",
              "CDravonixApp::LockExternalApp 1" not in traces)

        # A client dies holding GetDeviceLink's lock: the server gives the lock back on its UI thread.
        for f in glob.glob(os.path.join(env["TMPDIR"], "dravonix-trace-*.log")):
            os.remove(f)
        lock_env = dict(env, DRAVONIX_TRACE="0x10000004", DRAVONIX_TRACE_FILE="1")
        holder = subprocess.Popen([client, "holdlock", project, comm], env=lock_env, stdout=subprocess.PIPE,
                                  text=True)
        held = ""
        for _ in range(10):
            line = holder.stdout.readline()
            held += line
            if line.startswith("locked") or not line:
                break
        check("GetDeviceLink answers the device object", "link object" in held, held)
        holder.send_signal(signal.SIGKILL)
        holder.wait()
        check("the server ends after the killed client", wait_for_exit(env["XDG_RUNTIME_DIR"], 20))
        traces = "".join(open(f, encoding="utf-8", errors="replace").read()
                         for f in glob.glob(os.path.join(env["TMPDIR"], "dravonix-trace-*.log")))
        check("the killed client's lock is taken", "fun GetDeviceLink" in traces)
        check("and given back", "LeaveCriticalSection" in traces and "fun CQeCommand" in traces)

        # OpenFullInstance turns the program started by COM into the full IDE, which stays after its client.
        # (the output goes to a file: the IDE the broker starts inherits the client's, and stays)
        out_file = os.path.join(home, "full.out")
        with open(out_file, "w") as out_stream:
            subprocess.run([client, "full"], env=env, stdout=out_stream, stderr=subprocess.DEVNULL, timeout=120)
        seen = lines_of(open(out_file).read())
        check("ShowMainWnd is refused while started by COM", seen.get("showbefore") == "false", str(seen))
        check("OpenFullInstance(true)", seen.get("full") == "true" and seen.get("automation-after") == "false",
              str(seen))
        check("ShowMainWnd shows the new main frame", seen.get("show") == "true", str(seen))
        time.sleep(2)
        found = servers(env["XDG_RUNTIME_DIR"])
        check("the full IDE stays after its client", len(found) == 1, str(found))
        for pid in found:
            os.kill(pid, signal.SIGTERM)
        check("and ends when asked", wait_for_exit(env["XDG_RUNTIME_DIR"], 20))

        # A running IDE with its main frame serves the class itself: a client sees the IDE's open project.
        ide = subprocess.Popen([os.path.join(bin_dir, "dravonix"), project], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        try:
            seen = {}
            # The first call waits for the IDE's frame: a request that reaches the IDE while it is still starting
            # can go unanswered (a known gap of the start-up, see the README).
            for _ in range(60):
                shown = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Dravonix$"],
                                       capture_output=True, text=True).stdout.strip()
                if shown:
                    break
                time.sleep(0.5)
            time.sleep(2)
            for _ in range(40):
                time.sleep(0.5)
                run = subprocess.run([client, "opened"], env=env, capture_output=True, text=True, timeout=60)
                seen = lines_of(run.stdout)
                if seen.get("opened") == "true":
                    break
            check("a running IDE's project is the client's", seen.get("opened") == "true", str(seen))
            run = subprocess.run([client, "ide"], env=env, capture_output=True, text=True, timeout=60)
            seen = lines_of(run.stdout)
            check("the IDE runs with its frame (not started by COM)", seen.get("automation") == "false", str(seen))
            check("OpenPLCObject opens the object's editor in the IDE", seen.get("openobject") == "true", str(seen))
            check("OpenPLCObject of an unknown name is false", seen.get("openmissing") == "false", str(seen))
            check("GetQeCOMInterface answers the framework's object", seen.get("framework") == "object", str(seen))
            check("Save through the frame", seen.get("save") == "0" and seen.get("modified") == "false", str(seen))
        finally:
            ide.terminate()
            try:
                ide.wait(timeout=20)
            except subprocess.TimeoutExpired:
                ide.kill()
                ide.wait()
    finally:
        for pid in servers(env["XDG_RUNTIME_DIR"]):  # a server this test's clients started and left behind
            os.kill(pid, signal.SIGTERM)
        if sim:
            sim.terminate()
            sim.wait()
        shutil.rmtree(home, ignore_errors=True)
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
