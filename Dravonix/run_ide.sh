#!/usr/bin/env bash
# Opens the IDE on the example project: a copy of examples/conveyor in <build dir>/ide-example/conveyor (made
# on the first run and kept afterwards, so that changes made in the IDE stay; the checked-in example stays
# clean). The exit code is dravonix's.
#
#   Dravonix/run_ide.sh <build dir>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ $# -ne 1 ] || [ ! -x "$1/bin/dravonix" ]; then
    echo "usage: run_ide.sh <build dir>  (a build folder holding bin/dravonix)" >&2
    exit 64
fi
build="$(cd "$1" && pwd)"
project="$build/ide-example/conveyor"
if [ ! -e "$project/conveyor.plcprj" ]; then
    rm -rf "$project"
    mkdir -p "$(dirname "$project")"
    cp -R "$root/examples/conveyor" "$project"
fi
exec "$build/bin/dravonix" "$project/conveyor.plcprj"
