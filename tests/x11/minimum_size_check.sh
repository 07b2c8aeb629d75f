#!/usr/bin/env bash
# The Main Window cannot be dragged smaller than 800 x 600, frame and title bar included.
source "$(dirname "$0")/session.sh"
x11_require
x11_start
x11_start_program
x11_wait_managed "$MAIN_WINDOW" "the Main Window"

# Drag the frame's bottom-right corner far up and to the left: the first move starts the drag, the
# second resizes. A window manager a busy machine leaves waiting reads the press, the moves and the
# release only later, and makes no drag of a button already up: each step waits for the manager to
# act on the one before, as a hand would.
read -r left right top bottom <<<"$(x11_frame "$MAIN_WINDOW")"
x11_geometry "$MAIN_WINDOW"
start_size="$((WIDTH + left + right))x$((HEIGHT + top + bottom))"
xdotool mousemove $((X + WIDTH + right - 1)) $((Y + HEIGHT + bottom - 1)) mousedown 1
x11_wm_sync
xdotool mousemove --sync $((X + 200)) $((Y + 150))
x11_wm_sync
xdotool mousemove --sync $((X + 100)) $((Y + 100))
size_changed() { [ "$(x11_outer_size "$MAIN_WINDOW")" != "$start_size" ]; }
wait_for "$x11_patience" size_changed || true
xdotool mouseup 1
x11_wm_sync
x11_screenshot minimum-size
size=$(x11_outer_size "$MAIN_WINDOW")
[ "$size" = "800x600" ] || x11_fail "dragged to the smallest size, the window measures $size with its frame"

x11_end_program
echo "PASS"
