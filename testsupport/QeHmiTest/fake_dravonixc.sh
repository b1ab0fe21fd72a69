#!/bin/sh
# A stand-in for the command-line compiler in the page manager's tests. Writes each argument it gets on a line
# of its own, then a line "--", into the file named by QE_FAKE_COMPILER_LOG (when set), prints two lines ending
# in CR LF, and ends with the exit code in QE_FAKE_COMPILER_EXIT (0 when unset).
if [ -n "$QE_FAKE_COMPILER_LOG" ]; then
    for argument in "$@"; do
        printf '%s\n' "$argument" >> "$QE_FAKE_COMPILER_LOG"
    done
    printf -- '--\n' >> "$QE_FAKE_COMPILER_LOG"
fi
printf 'fake compiler: %d arguments\r\n' "$#"
printf 'F\303\266rderband\r\n'
exit "${QE_FAKE_COMPILER_EXIT:-0}"
