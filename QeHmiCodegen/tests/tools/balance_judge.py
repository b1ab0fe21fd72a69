#!/usr/bin/env python3
"""Checks that every function block of a Structured Text file balances its blocks.

Usage: balance_judge.py FILE

Comments "(* *)", "/* */", "//" and quoted texts are skipped; the words are read without regard to
letter case. Each FUNCTION_BLOCK must end with END_FUNCTION_BLOCK, and inside it every VAR section
(VAR, VAR_INPUT, VAR_OUTPUT, VAR_IN_OUT, VAR_EXTERNAL, VAR_GLOBAL) must end with END_VAR, every IF with
END_IF, every CASE with END_CASE, every WHILE with END_WHILE, every WAITING with END_WAITING, every
REPEAT with END_REPEAT and every FOR with END_FOR, properly nested. Prints one line per block
("<name> ok" or "<name> <what is wrong>") and exits 1 when any block does not balance.
"""
import re
import sys

OPENERS = {
    "IF": "END_IF", "CASE": "END_CASE", "WHILE": "END_WHILE", "WAITING": "END_WAITING",
    "REPEAT": "END_REPEAT", "FOR": "END_FOR",
    "VAR": "END_VAR", "VAR_INPUT": "END_VAR", "VAR_OUTPUT": "END_VAR", "VAR_IN_OUT": "END_VAR",
    "VAR_EXTERNAL": "END_VAR", "VAR_GLOBAL": "END_VAR",
}
CLOSERS = set(OPENERS.values())


def words(text):
    """The words of the text outside comments and quoted texts."""
    i, n = 0, len(text)
    out = []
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
        elif text[i] in "'\"":
            quote = text[i]
            i += 1
            while i < n and text[i] != quote:
                i += 2 if text[i] == "$" else 1
            i += 1
        else:
            m = re.compile(r"[A-Za-z_$][A-Za-z0-9_$]*").match(text, i)
            if m:
                out.append(m.group(0).upper())
                i = m.end()
            else:
                i += 1
    return out


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        tokens = words(f.read())
    failed = False
    i = 0
    blocks = 0
    while i < len(tokens):
        if tokens[i] != "FUNCTION_BLOCK":
            if tokens[i] in OPENERS or tokens[i] in CLOSERS or tokens[i] == "END_FUNCTION_BLOCK":
                print("outside a block: " + tokens[i])
                failed = True
            i += 1
            continue
        name = tokens[i + 1] if i + 1 < len(tokens) else "?"
        blocks += 1
        i += 2
        stack = []
        problem = None
        while i < len(tokens) and tokens[i] != "END_FUNCTION_BLOCK":
            word = tokens[i]
            # "END_IF" and its sisters close; "IF" after "END_" never reaches here as its own word.
            if word in OPENERS:
                stack.append(OPENERS[word])
            elif word in CLOSERS:
                if not stack or stack[-1] != word:
                    problem = problem or "unexpected %s (open: %s)" % (word, stack[-1] if stack else "nothing")
                else:
                    stack.pop()
            elif word == "FUNCTION_BLOCK":
                problem = problem or "FUNCTION_BLOCK inside a block"
            i += 1
        if i >= len(tokens):
            problem = problem or "no END_FUNCTION_BLOCK"
        elif stack and not problem:
            problem = "unclosed: " + " ".join(stack)
        i += 1
        print(name + " " + (problem or "ok"))
        failed = failed or problem is not None
    if blocks == 0:
        print("no function block")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
