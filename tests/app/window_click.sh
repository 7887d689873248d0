#!/usr/bin/env bash
# window_click.sh TOOL WORKDIR
#
# Plays the showcase scene (looline-tool demo) in a real window on a virtual X display, clicks its Play
# button through the X server with xdotool, and checks that the click went all the way through SDL's events,
# the pointer input and the canvas's hit test to the button's persistent call: the log must say
# "demo: button clicked (1)". Escape then closes the window, which checks the keyboard path too.
# Exits 77 (skipped) when xvfb-run or xdotool is missing.
set -u

if [[ $# -ne 2 ]]; then
    echo "usage: $0 TOOL WORKDIR" >&2
    exit 2
fi
tool=$1
workdir=$2

if [[ -z "${LOO_UNDER_XVFB:-}" ]]; then
    for needed in xvfb-run xdotool; do
        if ! command -v "$needed" >/dev/null 2>&1; then
            echo "SKIP: $needed is not installed (scripts/bootstrap installs it)"
            exit 77
        fi
    done
    # the whole check runs inside the virtual display so that xdotool talks to the same X server
    LOO_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

# a real window, whatever the caller's environment says about video drivers
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy
# In sanitizer builds the leak check stays off here: the X, D-Bus and GL libraries that SDL loads keep blocks
# until exit and are unloaded before the check runs, so their leaks cannot even be told apart by library.
# Memory errors are still caught, and the headless shot test checks the same scene for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

mkdir -p "$workdir"
log="$workdir/demo.log"
: >"$log"

# The Play button's centre in window pixels, from content/demo/test-scene.json: the card sits 30 units above
# the canvas's bottom edge, the button 270 units above the card's bottom and 235 left of its centre, in a
# 1080x1920 canvas shown in the 540x960 window (half a pixel per unit, y counted from the top):
#   x = (540 - 235) / 2 = 152,  y = 960 - (30 + 270) / 2 = 810
play_x=152
play_y=810

# enough frames to outlast a slow software rasteriser; Escape normally ends the run long before
"$tool" demo --max-frames 3000 >"$log" 2>&1 &
app=$!
# whatever ends this script (a failed check, ctest's time-out) ends the demo too
trap 'kill "$app" 2>/dev/null' EXIT
trap 'exit 143' TERM INT

finish() {
    local code=$1
    shift
    [[ $# -gt 0 ]] && echo "$*" >&2
    if kill -0 "$app" 2>/dev/null; then
        kill "$app" 2>/dev/null
        wait "$app" 2>/dev/null
    fi
    echo "---- demo log ($log)"
    cat "$log"
    exit "$code"
}

# wait_for_line TEXT SECONDS: true once the log holds TEXT; false on time-out or when the app has gone
wait_for_line() {
    local deadline=$((SECONDS + $2))
    while ((SECONDS < deadline)); do
        grep -qF -- "$1" "$log" && return 0
        kill -0 "$app" 2>/dev/null || { grep -qF -- "$1" "$log"; return; }
        sleep 0.1
    done
    return 1
}

# short synchronous searches, so that an app that dies before its window shows ends the wait at once
window=
for _ in $(seq 1 30); do
    kill -0 "$app" 2>/dev/null || finish 1 "FAIL: the demo ended before its window appeared"
    window=$(timeout 1 xdotool search --sync --name "Loo Line" 2>/dev/null | head -n 1)
    [[ -n "$window" ]] && break
done
[[ -n "$window" ]] || finish 1 "FAIL: no window named \"Loo Line\" appeared within 30 s"
# the scene is built after the window opens; a click before that would find no button
wait_for_line "demo: showing" 30 || finish 1 "FAIL: the demo did not report its scene"

xdotool mousemove --window "$window" "$play_x" "$play_y" click 1 ||
    finish 1 "FAIL: xdotool could not click the window"
wait_for_line "demo: button clicked (1)" 30 ||
    finish 1 "FAIL: the click at ($play_x, $play_y) did not reach the Play button"

# a real key press (not one sent to the window), delivered where the pointer is: over the demo's window
xdotool key Escape || finish 1 "FAIL: xdotool could not press Escape"
for _ in $(seq 1 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && finish 1 "FAIL: Escape did not close the demo within 10 s"
wait "$app"
code=$?
((code == 0)) || finish 1 "FAIL: the demo exited with $code"
grep -qF "demo: button clicked (2)" "$log" && finish 1 "FAIL: one click counted twice"
finish 0 "PASS: the scripted click reached the Play button"
