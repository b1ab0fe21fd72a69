#!/usr/bin/env python3
"""Checks a program whose first needed libraries are a load-order hint (cmake/LoadOrder.cmake):
every hinted library is one the program loads anyway (needed by one of its real dependencies), and no hinted
library defines a strong symbol that another loaded object defines too (that one would change hands).

usage: load_order.py <program> --hint <file>... --direct <file>...
"""
import os
import subprocess
import sys


def dynamic(path):
    """(needed sonames, strong defined symbols) of one object, read by readelf."""
    needed = []
    for line in subprocess.run(["readelf", "-dW", path], capture_output=True, text=True, check=True).stdout.splitlines():
        if "(NEEDED)" in line:
            needed.append(line.split("[", 1)[1].rstrip("]"))
    strong = set()
    for line in subprocess.run(["readelf", "-W", "--dyn-syms", path], capture_output=True, text=True,
                               check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[4] == "GLOBAL" and fields[6] not in ("UND", "ABS") \
                and fields[3] in ("FUNC", "OBJECT", "TLS", "IFUNC"):
            strong.add(fields[7].replace("@@", "@"))
    return needed, strong


def main():
    args = sys.argv[1:]
    program = args[0]
    hint, direct, current = [], [], None
    for arg in args[1:]:
        if arg in ("--hint", "--direct"):
            current = hint if arg == "--hint" else direct
        else:
            current.append(os.path.basename(arg))
    # Where every object the program loads lies, as the dynamic linker finds it.
    paths = {}
    for line in subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[1] == "=>" and fields[2].startswith("/"):
            paths[fields[0]] = fields[2]
    info = {name: dynamic(path) for name, path in paths.items()}
    own_needed, _ = dynamic(program)
    faults = []
    missing = [name for name in own_needed if name not in paths]
    if missing:
        faults.append("not found by ldd: " + ", ".join(missing))
    # What the program loads without the hint, in the dynamic linker's order (breadth first from the program's
    # real dependencies): the hint must add nothing to it.
    roots = [name for name in own_needed if name not in hint or name in direct]
    unhinted = []
    for name in roots:
        if name not in unhinted:
            unhinted.append(name)
    index = 0
    while index < len(unhinted):
        for name in info.get(unhinted[index], ([], set()))[0]:
            if name not in unhinted:
                unhinted.append(name)
        index += 1
    for name in hint:
        if name not in unhinted:
            faults.append(f"{name} is hinted but not loaded otherwise: drop it from the hint")
    # A strong symbol several objects define goes to the first of them in the search order: the same one as before.
    actual = list(paths)  # ldd lists them in load order
    owners = {}
    for name in unhinted:
        for symbol in info.get(name, ([], set()))[1]:
            owners.setdefault(symbol, []).append(name)
    for symbol, names in sorted(owners.items()):
        if len(names) > 1:
            before = min(names, key=unhinted.index)
            now = min(names, key=lambda name: actual.index(name) if name in actual else len(actual))
            if before != now:
                faults.append(f"{symbol} now comes from {now} instead of {before}")
    for fault in faults:
        print(fault)
    print(f"{len(hint)} hinted libraries, {len(unhinted)} loaded, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
