#!/usr/bin/env python3
"""The floor check of scripts/layers: a table of small graphs, then an upward link planted into the build's own
configuration, which the check must name and fail on.

usage: layers_test.py <scratch build folder> [-DVAR=VALUE]...
"""
import os
import subprocess
import sys
import types

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "layers")


def load_script():
    module = types.ModuleType("layers")
    module.__file__ = SCRIPT
    exec(compile(open(SCRIPT, encoding="utf-8").read(), SCRIPT, "exec"), module.__dict__)
    return module


def main():
    layers = load_script()
    floors = [("base", [], ["Os", "Base"]), ("core", ["base"], ["Model", "Store"]),
              ("other", ["base"], ["Hmi*"]), ("gui", ["base"], ["Wx"]),
              ("app", ["core", "gui"], ["App"])]
    cases = [  # links, the problems' first words (one per problem)
        ([("Base", "Os"), ("Model", "Store"), ("Store", "Base")], []),      # down and within a floor
        ([("App", "Os")], []),                                               # down two floors
        ([("Os", "Store")], ["Os (base) links Store (core)"]),              # up
        ([("Store", "HmiModel")], ["Store (core) links HmiModel (other)"]),  # sideways
        ([("Store", "Wx")], ["Store (core) links Wx (gui)"]),                # a toolkit-free floor on the toolkit
        ([("App", "HmiModel")], ["App (app) links HmiModel (other)"]),       # below, but not stood on
        ([("Base", "Orphan")], ["Orphan stands on no floor"]),
    ]
    failures = 0
    for links, wanted in cases:
        targets = {t for link in links for t in link} | {"Os", "Base"}
        got = layers.check(targets, set(links), floors)
        if len(got) != len(wanted) or any(not g.startswith(w) for g, w in zip(got, wanted)):
            print(f"FAIL {links}: wanted {wanted}, got {got}")
            failures += 1
    # A pattern that puts one target on two floors is itself a fault of the floors file.
    if not any("several floors" in p for p in layers.check({"Model"}, set(), floors + [("top", [], ["Mod*"])])):
        print("FAIL: a target on two floors passed")
        failures += 1

    # The build's own graph with upward links planted: the check names each and fails.
    build, defines = sys.argv[1], sys.argv[2:]
    plants = [("QeTextStore", "QeProjectCore", "platform", "plc-core")]
    if "-DQE_BUILD_GUI=OFF" not in defines:
        plants.append(("DravonixShellGui", "SkevoraStudio", "ide-gui", "designer-gui"))
    command = [sys.executable, SCRIPT, "check", "--build", build] + defines
    for user, used, _, _ in plants:
        command += ["--plant", f"{user}:{used}"]
    run = subprocess.run(command, capture_output=True, text=True)
    lines = run.stdout.splitlines()
    wanted = sorted(f"layers: {user} ({floor}) links {used} ({above}): floor {floor} does not stand on {above}"
                    for user, used, floor, above in plants)
    if run.returncode != 1 or sorted(lines) != wanted:
        print(f"FAIL planted: exit {run.returncode}, output:\n{run.stdout}{run.stderr}\nwanted:\n" + "\n".join(wanted))
        failures += 1
    else:
        print("\n".join(lines))
    print(f"{len(cases) + 2 - failures} of {len(cases) + 2} checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
