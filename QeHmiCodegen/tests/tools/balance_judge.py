#!/usr/bin/env python3
"""Checks that the blocks of a generated Structured Text file open and close in pairs, properly nested:
VAR sections, PROGRAM, FUNCTION_BLOCK, IF, CASE, WHILE, FOR, REPEAT and WAITING. Comments ("(* *)", "/* */",
"//"), strings and pragmas are skipped; "PROGRAM x WITH task;" binds a task and opens nothing. Prints one line per fault and
exits 1 when there is any."""
import re
import sys

OPENERS = {
    "VAR": "END_VAR", "VAR_GLOBAL": "END_VAR", "VAR_INPUT": "END_VAR", "VAR_OUTPUT": "END_VAR",
    "VAR_IN_OUT": "END_VAR", "VAR_EXTERNAL": "END_VAR", "PROGRAM": "END_PROGRAM",
    "FUNCTION_BLOCK": "END_FUNCTION_BLOCK", "FUNCTION": "END_FUNCTION", "IF": "END_IF", "CASE": "END_CASE",
    "WHILE": "END_WHILE", "FOR": "END_FOR", "REPEAT": "END_REPEAT", "WAITING": "END_WAITING",
}
CLOSERS = set(OPENERS.values())


def strip(text):
    out, i, n = [], 0, len(text)
    while i < n:
        if text.startswith("(*", i):
            end = text.find("*)", i + 2)
            i = n if end < 0 else end + 2
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text[i] == "{":
            end = text.find("}", i + 1)
            i = n if end < 0 else end + 1
        elif text[i] in "'\"":
            quote, i = text[i], i + 1
            while i < n and text[i] != quote:
                i += 2 if text[i] == "$" else 1
            i += 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def main(path):
    text = strip(open(path, encoding="utf-8").read())
    faults, stack = [], []
    tokens = re.finditer(r"[A-Za-z_$][A-Za-z0-9_$]*|;", text)
    previous = []
    for match in tokens:
        word = match.group(0).upper()
        line = text.count("\n", 0, match.start()) + 1
        if word in OPENERS:
            # "PROGRAM x WITH t;" is a task binding.
            if word == "PROGRAM" and re.match(r"\s*\w+\s+WITH\b", text[match.end():], re.I):
                continue
            # "VAR_GLOBAL CONSTANT" and "VAR RETAIN" stay one opener.
            stack.append((word, line))
        elif word in CLOSERS:
            if not stack:
                faults.append(f"line {line}: {word} without opener")
            elif OPENERS[stack[-1][0]] != word:
                faults.append(f"line {line}: {word} closes {stack[-1][0]} of line {stack[-1][1]}")
                stack.pop()
            else:
                stack.pop()
    for word, line in stack:
        faults.append(f"line {line}: {word} not closed")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
