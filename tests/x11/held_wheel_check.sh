#!/usr/bin/env bash
# Every held notch of the wheel scrolls as it would have live, after a change of the tree too: from
# a list at its top ("P4.1", whose few rows need no scrolling, or "Все параметры"), a click on
# "Группа P0", two notches 60 ms apart over the table and a click on a row, given within a fraction
# of a second, leave the table scrolled by two notches with the row under the pointer selected, as
# the same input given to the idle program with pauses does. Given to the stopped program, and from
# P4.1 during its read (the device answers late, so that its seven rows take seconds); the code
# column (which a read does not colour) is compared.
source "$(dirname "$0")/session.sh"
PARAMORA_DEVICE_DELAY_MS=${PARAMORA_DEVICE_DELAY_MS:-600}
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_write_settings
sed -i 's/^waitTimer = 100/waitTimer = 1500/' Paramora.ini  # above the device's lateness
x11_start_connected_program

tree_shows() { grep -a "#Tree_Parameters" Paramora.log | tail -n1 | grep -q "= $list_tag"; }

# The list (its tag in the log, its place in the tree) shown, the table scrolled to its top.
show_list() {
    if ! tree_shows; then
        xdotool mousemove $((X + list_x)) $((Y + list_y)) click 1
        x11_wait_until "the tree did not show $list_tag" tree_shows
    fi
    xdotool mousemove $((X + 569)) $((Y + 258)) click --repeat 10 4
    x11_wait_still
}
X11_GIVE_FROM=show_list

notches_after_tree_click() {
    xdotool mousemove $((X + 128)) $((Y + 73)) click 1  # "Группа P0"
    x11_step
    xdotool mousemove $((X + 569)) $((Y + 258))
    if [ "$X11_GIVE_STATE" = idle ]; then
        xdotool click 5
        x11_step
        xdotool click 5
        x11_step
    else
        xdotool click --repeat 2 --delay 60 5
    fi
    xdotool mousemove $((X + 400)) $((Y + 258)) click 1
}

for from in "P4.1 131 279 ${x11_give_states[*]}" "#All 128 60 idle stopped"; do
    read -r list_tag list_x list_y states <<<"$from"
    for state in $states; do
        [[ " ${x11_give_states[*]} " == *" $state "* ]] || continue
        before=$(grep -ac "#Tree_Parameters = Группа P0" Paramora.log || true)
        x11_give_input "$state" notches_after_tree_click
        x11_wait_until "from $list_tag, $state: the tree did not show Группа P0" \
            bash -c "[ \$(grep -ac '#Tree_Parameters = Группа P0' Paramora.log) -gt $before ]"
        x11_wait_still
        x11_screenshot "held_wheel_${list_tag#\#}_$state"
        x11_grab "$X11_DIR/screen.png"
        convert "$X11_DIR/screen.png" -crop "46x466+$((X + 273))+$((Y + 45))" +repage "$X11_DIR/$state.png"
        [ "$state" = idle ] || [ "$(compare -metric AE "$X11_DIR/idle.png" "$X11_DIR/$state.png" null: 2>&1)" = 0 ] ||
            x11_fail "from $list_tag, $state: the notches left the table otherwise than on the idle program"
    done
done
x11_end_program
echo "PASS"
