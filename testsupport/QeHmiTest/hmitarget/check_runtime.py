#!/usr/bin/env python3
"""Checks the fixture's HMI runtime library: every routine of routines.txt is a FUNCTION returning USINT
whose inputs have the listed types in their order, no routine is declared twice, and every control block
type the generator declares (by kind and version) is there with accMode. Usage: check_runtime.py [library]
Prints one line per fault; exit status 1 when there is any."""
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCKS = ['Animation', 'Animation01', 'Animation02', 'Button', 'Button01', 'Button02', 'Button03', 'Button04',
          'Button05', 'CheckBox00', 'CheckBox01', 'CheckBox02', 'ComboBox00', 'ComboBox01', 'ComboBox02',
          'ComboBox03', 'CustomCtrl', 'EditBox', 'EditBox01', 'EditBox02', 'EditBox03', 'Image', 'Image01',
          'Image02', 'Line00', 'Line01', 'Progress', 'Progress01', 'Progress02', 'Rect00', 'Rect01', 'Static',
          'Static01', 'Static02', 'TextBox', 'Chart', 'Chart02', 'Trend']


def units(text, keyword):
    """(name, return type or None, inputs [(name, type)]) of every unit of the keyword."""
    found = []
    pattern = re.compile(r'^%s\s+(\w+)(?:\s*:\s*(\w+))?\s*$(.*?)^END_%s' % (keyword, keyword), re.M | re.S | re.I)
    for m in pattern.finditer(text):
        inputs = []
        block = re.search(r'^VAR_INPUT\s*$(.*?)^END_VAR', m.group(3), re.M | re.S | re.I)
        if block:
            for line in block.group(1).splitlines():
                v = re.match(r'\s*(\w+)\s*:\s*([^;]+);', line)
                if v:
                    inputs.append((v.group(1), v.group(2).strip()))
        found.append((m.group(1), m.group(2), inputs))
    return found


def main():
    library = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, 'HmiRuntime.plc')
    text = open(library, encoding='utf-8').read()
    faults = []
    functions = {}
    for name, result, inputs in units(text, 'FUNCTION'):
        if name in functions:
            faults.append('%s declared twice' % name)
        functions[name] = (result, [t for _, t in inputs])
    for line in open(os.path.join(HERE, 'routines.txt')):
        if not line.strip() or line.startswith('#'):
            continue
        fields = line.split()
        name, types = fields[0], fields[1:]
        if name not in functions:
            faults.append('%s missing' % name)
            continue
        result, declared = functions[name]
        if (result or '').upper() != 'USINT':
            faults.append('%s returns %s, not USINT' % (name, result))
        if [t.upper() for t in declared] != [t.upper() for t in types]:
            faults.append('%s takes (%s), not (%s)' % (name, ', '.join(declared), ', '.join(types)))
    blocks = {name: inputs for name, _, inputs in units(text, 'FUNCTION_BLOCK')}
    for name in BLOCKS:
        if name not in blocks:
            faults.append('block %s missing' % name)
        elif 'accMode' not in [n for n, _ in blocks[name]]:
            faults.append('block %s has no accMode' % name)
    if not re.search(r'^\s*sysLangID\s*:', text, re.M):
        faults.append('sysLangID missing')
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
