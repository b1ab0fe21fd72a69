#!/usr/bin/env python3
"""A client in a process of its own asks a running IDE the members that its main frame answers.

The IDE runs on a copy of the example whose global group "Counters" keeps a declaration text that failed to
commit, with the global variables' list open in its editor (opened from the project tree as a user opens it). The client
(qe_automation_client frame) reaches the IDE through the class it serves and asks: the declaration check and
the modified state of the global-variable documents through the framework's "extfunct." functions, the reload
of the open list (it stands for every group), the reload of the global variables, a program added to a task, a
library added and one of its functions opened, the refresh of the libraries (which closes the library's editor
and leaves the list's), and a target change the frame refuses. The IDE then ends by File > Exit with exit code 0 and nothing
wrong on its output.

    automation_frame.py <bin folder> <work folder>   (under an X server of its own; exit 0 when every check holds)
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
import graphic_editor_checks as ge  # noqa: E402  (the same arguments: bin folder, work folder)
import guidrive as g  # noqa: E402

check = ge.check

# The group's declaration text as the IDE keeps one whose last commit failed.
BROKEN = ('<group name="Counters">\n\t\t\t\t\t<declaration active="true" errors="true">VAR_GLOBAL itemCount : DINT; '
          'cycles : DINNT; END_VAR</declaration>')
LIBRARY = "FUNCTION Twice : INT\nVAR_INPUT\n\tx : INT;\nEND_VAR\n{CODE:ST}\nTwice := x * 2;\nEND_FUNCTION\n"


def broken_counters(text):
    assert '<group name="Counters">' in text
    return text.replace('<group name="Counters">', BROKEN, 1)


def open_global_variables(session):
    """The global variables' list opened by a double click on its folder, the fifth row of the project tree."""
    session.focus()
    session.click(*ge.TREE_ROOT)
    g.xdo("key", "Home")
    session.click(ge.TREE_ROOT[0], ge.TREE_ROOT[1] + 4 * ge.TREE_ROW, repeat=2)
    return session.wait_editor("Global variables", 20)


def client_env(session):
    """The environment of the session's IDE as far as the class registry and the broker go."""
    env = dict(os.environ)
    env["XDG_CONFIG_HOME"] = session.config
    env["XDG_RUNTIME_DIR"] = os.path.join(session.config, "run")
    return env


def main():
    session, project = ge.start("frame", broken_counters)
    if not session:
        return 1
    client = os.path.join(ge.BIN, "qe_automation_client")
    env = client_env(session)
    try:
        registered = subprocess.run([ge.DRAVONIX, "/RegServer"], env=env, timeout=60)
        check(registered.returncode == 0, "dravonix /RegServer writes the class")
        # The IDE's frame stands: the project it opened is the client's.
        seen = {}

        def opened():
            nonlocal seen
            run = subprocess.run([client, "opened"], env=env, capture_output=True, text=True, timeout=60)
            seen = dict(line.partition(" ")[::2] for line in run.stdout.splitlines())
            return seen.get("opened") == "true"
        check(g.wait_for(opened, 30), "the running IDE's project is the client's %s" % seen)
        check(open_global_variables(session), "the global variables open from the project tree")
        library = os.path.join(os.path.dirname(project), "Twice.pll")
        with open(library, "w") as f:
            f.write(LIBRARY)

        run = subprocess.run([client, "frame", library], env=env, capture_output=True, text=True, timeout=120)
        print(run.stdout, flush=True)
        out = dict(line.partition(" ")[::2] for line in run.stdout.splitlines())
        expected = [
            ("automation", "false", "the IDE runs with its frame"),
            ("groups-on", "empty", "SetGroupParameterSupported(1)"),
            ("valid-counters", "false", "a group whose declaration failed is reported invalid"),
            ("valid-belt", "true", "a sound group is valid"),
            ("modified-before", "false", "the open list is not modified"),
            ("modified-after", "true", "ReloadGlobalVars reads the group again into the list, marked modified"),
            ("modified-counters", "true", "the list stands for every group"),
            ("refreshglobals", "true", "RefreshGlobalVariables reloads through the frame"),
            ("addtotask", "true", "AddProgramToTask"),
            ("programs1", "array:5", "the program runs in a task now"),
            ("addlib", "true", "AddLibrary"),
            ("openlib", "true", "OpenPLCObject opens the library's function"),
            ("refreshlibs", "true", "RefreshAllLibraries reads the library again"),
            ("changetarget", "false", "ChangeTarget to a target the catalogue lacks is refused by the frame"),
            ("opened-after", "true", "and the project stays open"),
        ]
        for key, value, what in expected:
            check(out.get(key) == value, "%s  [%s=%r]" % (what, key, out.get(key)))
        check(out.get("reload") not in (None, "failed") and out.get("workspace") not in (None, "failed"),
              "ReloadGlobalVars and UpdateWorkspaceGlobalVariables run")
        # The refresh closed the library's editor; the list's stays, changed by the reload.
        editors = g.wait_for(lambda: session.editors()[0] == 1 and session.editors(), 20) or session.editors()
        check(editors and editors[0] == 1 and editors[1].startswith("Global variables") and editors[1].endswith("*"),
              "the library's editor is closed, the list's stays marked changed %s" % (editors,))
    finally:
        ge.finish(session, "automation")
    print("%d failure(s)" % len(ge.checks.failures))
    return 1 if ge.checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
