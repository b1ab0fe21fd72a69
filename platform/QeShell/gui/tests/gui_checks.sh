#!/bin/bash
# Scripted checks of the framework's test application, run by ctest under an Xvfb of its own (no window
# manager: keys go to a window after "xdotool windowfocus --sync"). Each start gets a profile folder of its own
# (XDG_CONFIG_HOME); a stub xdg-open first on PATH writes what it is asked to open to a file.
#   gui_checks.sh <qeshell_testapp> <work folder>
set -u
APP=$1
WORK=$2
rm -rf "$WORK"
mkdir -p "$WORK/bin" "$WORK/install" "$WORK/docs" "$WORK/pages"
OPENED=$WORK/xdg-open.log
cat > "$WORK/bin/xdg-open" <<EOF
#!/bin/sh
echo "\$@" >> "$OPENED"
EOF
chmod +x "$WORK/bin/xdg-open"
export PATH="$WORK/bin:$PATH"
export NO_AT_BRIDGE=1
printf '<?xml version="1.0"?>\n<resources><page name="Welcome" flags="131072" text="Welcome"/></resources>\n' \
    > "$WORK/install/Welcome.pct"
echo "%PDF-1.4" > "$WORK/docs/DRManual.pdf"

FAILS=0
ok() { echo "ok   $1"; }
fail() { echo "FAIL $1"; FAILS=$((FAILS + 1)); }
check() { if eval "$2"; then ok "$1"; else fail "$1"; fi; }

DUMP=$WORK/dump.txt
OUT=$WORK/out.txt
PID=
WIN=

new_profile() {
    export XDG_CONFIG_HOME=$WORK/config-$1
    mkdir -p "$XDG_CONFIG_HOME"
    INI=$XDG_CONFIG_HOME/dravonix/QeShellTest.ini
}

wait_for() { # <seconds> <condition>
    local end=$((SECONDS + $1))
    while ! eval "$2"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.1
    done
}

start() { # <options...>: starts the application and waits for its first layout dump
    rm -f "$DUMP"
    : > "$OUT"
    "$APP" --dump-layout "$DUMP" --install "$WORK/install" --docs "$WORK/docs" "$@" >> "$OUT" 2>> "$WORK/err.txt" &
    PID=$!
    wait_for 15 '[ -s "$DUMP" ]' || { fail "start $*"; return 1; }
    WIN=$(xdotool search --onlyvisible --name '^QeShellTest' 2>/dev/null | head -1)
    [ -n "$WIN" ] || WIN=$(xdotool search --onlyvisible --name 'QeShellTest' | head -1)
}

key() { xdotool windowfocus --sync "$WIN" key --clearmodifiers "$@"; }

dump() { rm -f "$DUMP"; key ctrl+d; wait_for 5 '[ -s "$DUMP" ]'; }

quit() { # quits through the application's quit command; answers its exit status
    key ctrl+q
    local n=0
    while kill -0 "$PID" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.1; n=$((n + 1)); done
    if kill -0 "$PID" 2>/dev/null; then kill "$PID"; fail "quit"; fi
    wait "$PID"
}

field() { grep "^$1 " "$DUMP" | head -1; } # the dump line of a pane or bar

screenshot() { import -window root "$WORK/screen.png"; }

# The colour at a point of the last screenshot as "r g b".
pixel() { convert "$WORK/screen.png" -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'; }

# The colour at the centre of a dumped rectangle: pane lines are "pane id name open x y w h content".
pane_centre() {
    local line
    line=$(grep "^pane [0-9]* $1 " "$DUMP")
    set -- $line
    pixel $(($5 + $7 / 2)) $(($6 + $8 / 2))
}

near() { # <r g b> <r g b>: every channel within 40
    local a=($1) b=($2)
    [ ${#a[@]} -eq 3 ] || return 1
    for i in 0 1 2; do
        local d=$((a[i] - b[i]))
        [ ${d#-} -le 40 ] || return 1
    done
}

# ---- 5. windowless runs
new_profile batch
( for _ in $(seq 20); do xdotool search --onlyvisible --name QeShellTest 2>/dev/null; sleep 0.05; done ) > "$WORK/seen.txt" &
WATCH=$!
"$APP" --batch-exit 3
STATUS=$?
wait $WATCH
check "--batch-exit 3 ends with 3" '[ $STATUS -eq 3 ]'
check "--batch-exit shows no window" '[ ! -s "$WORK/seen.txt" ]'
"$APP" --batch-exit 0
check "--batch-exit 0 ends with 0" '[ $? -eq 0 ]'

# ---- 1. layout
new_profile layout
start
check "default layout: panes 101-103 open, 104 closed" \
    'field "pane 101" | grep -q " 1 [0-9]" && field "pane 102" | grep -q "pane102 1 " && field "pane 103" | grep -q "pane103 1 " && field "pane 104" | grep -q "pane104 0 "'
screenshot
check "pane 101 shows its content colour" 'near "$(pane_centre pane101)" "220 40 40"'
check "pane 102 shows its content colour" 'near "$(pane_centre pane102)" "40 200 40"'
check "pane 103 shows its content colour" 'near "$(pane_centre pane103)" "40 40 220"'
check "extension pane in dockResources" 'near "$(pane_centre dockResources)" "128 0 128"'
check "extension pane in dockProperties" 'near "$(pane_centre dockProperties)" "255 128 0"'
check "an unresolved pane answer leaves dockTemplates empty" 'grep "^pane [0-9]* dockTemplates " "$DUMP" | grep -q " 0$"'
check "three extension toolbars docked" 'for b in 5221 5222 5223; do field "bar $b" | grep -q "^bar $b 1 " || exit 1; done'
check "extension menu in the menu bar" 'grep -q "^menus [0-9]* 1" "$DUMP"'
check "extension menu lists its entry once" 'grep -qx "testext-items Ext Command" "$DUMP"'
key ctrl+2
dump
cp "$DUMP" "$WORK/before-restart.txt"
check "the toggle key closes pane 102" 'field "pane 102" | grep -q "pane102 0 "'
quit
check "quit ends with 0" '[ $? -eq 0 ]'
check "the layout is stored in the profile" 'grep -q "^\[BarState_CommandBars-Summary\]" "$INI"'
check "the layout export is well-formed XML" 'xmllint --noout "$XDG_CONFIG_HOME"/dravonix/QeShellTest_BarState.barlayout.xml'
PAGE="$WORK/pages/1234.\$\$TEST\$\$"
start --open "$PAGE"
check "after a restart pane 102 is still closed" 'field "pane 102" | grep -q "pane102 0 "'
screenshot
set -- $(grep "^child " "$DUMP")
CHILD=$(pixel $(($3 + $5 / 2)) $(($4 + $6 / 2)))
check "after a restart the documents show in the centre" 'near "$CHILD" "0 200 200"'
same_rects() { # the open panes' rectangles of two dumps within 2 px
    python3 - "$1" "$2" <<'EOF'
import sys
def panes(f):
    r = {}
    for line in open(f):
        p = line.split()
        if p[0] == "pane" and p[3] == "1":
            r[p[2]] = list(map(int, p[4:8]))
    return r
a, b = panes(sys.argv[1]), panes(sys.argv[2])
sys.exit(0 if a.keys() == b.keys() and all(abs(x - y) <= 2 for k in a for x, y in zip(a[k], b[k])) else 1)
EOF
}
check "after a restart the other panes are within 2 px" 'same_rects "$WORK/before-restart.txt" "$DUMP"'
quit
sed -i 's/^Version=.*/Version=garbled/' "$INI"
start
check "a garbled summary gives the default layout" 'field "pane 102" | grep -q "pane102 1 " && field "pane 104" | grep -q "pane104 0 "'
key ctrl+2
key ctrl+r
wait_for 5 'grep -q "layout reset" "$OUT"'
cp "$INI" "$WORK/after-reset.ini"
check "the reset removes the layout sections" '! grep -q "_CommandBars-" "$INI"'
check "the reset removes the layout files" '! ls "$XDG_CONFIG_HOME"/dravonix/*.barlayout.xml >/dev/null 2>&1'
quit
check "after the reset the profile is not written again" 'cmp -s "$INI" "$WORK/after-reset.ini"'
start
check "after the reset the next start shows the default" 'field "pane 102" | grep -q "pane102 1 "'
quit
cp "$INI" "$WORK/before-suppress.ini"
start --suppress-save
key ctrl+4
quit
check "with the suppress flags the profile is byte-identical" 'cmp -s "$INI" "$WORK/before-suppress.ini"'

# ---- 2. MDI and pseudo paths
new_profile mdi
start --open "$PAGE"
check "a pseudo path opens an MDI child of the extension's template" 'grep -q "^child 1234.\$\$TEST\$\$ " "$DUMP"'
check "extension menu in the template's menu" 'grep -q "^childmenus 1" "$DUMP"'
check "no file is created for a pseudo path" '[ ! -e "$PAGE" ]'
check "open documents list the page" 'grep -qxF "document $PAGE" "$DUMP"'
check "open documents list the start page" 'grep -qxF "document \$\$QeFrameworkWindow:Start,1" "$DUMP"'
check "a path in other letter case counts as open" 'grep -q "^open-other-case 1" "$DUMP"'

# ---- 3. extension hosting: clicks, update handler, messages from a thread, buttons added by command
screenshot
# The main frame with its docked panes, the extension's toolbars and an MDI child.
cp "$WORK/screen.png" "$WORK/main-frame.png"
button() { grep "^button $1 $2 " "$DUMP"; } # button <bar> <command> <index> x y w h
set -- $(button 5223 33300)
xdotool mousemove $(($5 + $7 / 2)) $(($6 + $8 / 2)) click 1
wait_for 5 'grep -q "^ext command 33300" "$OUT"'
check "a click on an extension button reaches the registered frame" 'grep -q "^ext command 33300" "$OUT"'
set -- $(button 5223 33301); GREY=$(pixel $(($5 + $7 / 2)) $(($6 + $8 / 2)))
set -- $(button 5223 33302); LIVE=$(pixel $(($5 + $7 / 2)) $(($6 + $8 / 2)))
check "the update handler greys its button" '[ -n "$GREY" ] && ! near "$GREY" "$LIVE"'
key ctrl+t
wait_for 5 'grep -q "^ext message 2b20" "$OUT"'
check "0x2B20 posted from a thread reaches the frame on the UI thread" 'grep -q "^ext message 2b20 on ui thread" "$OUT"'
BEFORE=$(grep "^button 5223 " "$DUMP" | awk '{print $3}' | tr '\n' ' ')
key ctrl+b
wait_for 5 'grep -q "add ok" "$OUT"'
dump
check "the added button sits at index 12" 'button 5223 32775 | grep -q "^button 5223 32775 12 "'
screenshot
set -- $(button 5223 32775)
ADDED=$(pixel $(($5 + $7 / 2)) $(($6 + $8 / 2)))
check "the added button shows the command's image" 'near "$ADDED" "255 0 255"'
key ctrl+shift+b
wait_for 5 'grep -q "remove ok" "$OUT"'
dump
check "removing the button restores the toolbar" '[ "$(grep "^button 5223 " "$DUMP" | awk "{print \$3}" | tr "\n" " ")" = "$BEFORE" ]'

# ---- 4. help and tooltips of the pane container
: > "$OPENED"
set -- $(grep "^pane 101 " "$DUMP")
xdotool mousemove $(($5 + $7 / 2)) $(($6 + $8 / 2)) click 1
key F1
sleep 0.5
check "F1 in a pane opens nothing" '[ ! -s "$OPENED" ]'
set -- $(grep "^child " "$DUMP")
xdotool mousemove $(($3 + $5 / 2)) $(($4 + $6 / 2)) click 1
key F1
wait_for 5 '[ -s "$OPENED" ]'
check "F1 in an MDI child opens the help's start page" 'grep -q "^file://.*DRManual.pdf" "$OPENED"'
key ctrl+k
wait_for 5 'grep -q "tooltip answer" "$OUT"'
check "a child's tooltip request reaches the main window" 'grep -q "^tooltip request" "$OUT" && grep -q "^tooltip answer pane tip" "$OUT"'

# ---- 6. about box and splash
: > "$OPENED"
key ctrl+a
wait_for 5 'grep -q "^about build" "$OUT"'
check "the about box shows the build text" 'grep -q "^about build \"Build: " "$OUT"'
set -- $(grep "^about build" "$OUT" | sed 's/.*link //')
xdotool mousemove $(($1 + $3 / 2)) $(($2 + $4 / 2)) click 1
wait_for 5 '[ -s "$OPENED" ]'
check "a click on the address opens it" 'grep -q "^https://example.invalid/dravonix" "$OPENED"'
ABOUT=$(xdotool search --onlyvisible --name '^About$' | head -1)
[ -n "$ABOUT" ] && xdotool windowfocus --sync "$ABOUT" key Return
sleep 0.3
quit

new_profile splash
# The splash lives 5 s from the program's first idle turn after it shows, counted on the program's own clock (the
# script's sight of it can be late by seconds on a loaded machine): it shows, goes by itself, and lived its time.
splash_up() { xdotool search --onlyvisible --name "^Splash$" >/dev/null 2>&1; }
"$APP" --splash --no-ext > "$WORK/splash-out.txt" 2>> "$WORK/err.txt" &
PID=$!
check "the splash shows" 'wait_for 15 splash_up'
check "the splash goes by itself" 'wait_for 30 "grep -q ^splash.lived \"$WORK/splash-out.txt\"" && wait_for 10 "! splash_up"'
LIVED=$(sed -n 's/^splash lived \([0-9]*\) ms$/\1/p' "$WORK/splash-out.txt")
check "the splash lived 5 s from the first idle turn (${LIVED:-?} ms)" '[ "${LIVED:-0}" -ge 4950 ] && [ "$LIVED" -lt 15000 ]'
WIN=$(xdotool search --onlyvisible --name 'QeShellTest' | head -1)
quit

luminance() { local c=($1); echo $(((2126 * c[0] + 7152 * c[1] + 722 * c[2]) / 25500)); } # 0 ... 100
caption_probe() { # a point in pane 101's caption bar, just above its content
    set -- $(grep "^pane 101 " "$DUMP")
    pixel $(($5 + $7 - 40)) $(($6 - 10))
}
new_profile light
start --no-ext
screenshot
LIGHT=$(luminance "$(caption_probe)")
quit
new_profile dark
start --no-ext --dark
screenshot
DARK=$(luminance "$(caption_probe)")
quit
check "the light caption is bright (luminance $LIGHT%)" '[ "$LIGHT" -gt 60 ]'
check "the dark caption is dark (luminance $DARK%)" '[ "$DARK" -lt 30 ]'

echo "screenshot of the main frame: $WORK/main-frame.png"
if [ $FAILS -ne 0 ]; then
    echo "$FAILS checks failed; standard error of the runs:"
    grep -v "Gtk-\|GLib-\|^$" "$WORK/err.txt" | tail -20
    exit 1
fi
echo "all checks passed"
