#!/usr/bin/env bash
# Every held notch of the wheel scrolls as it would have live, after a change of the tree too: from
# a list at its top ("P4.1", whose few rows need no scrolling, or "Все параметры"), a click on
# "Группа P0", two notches 60 ms apart over the table and a click on a row's set cell, given
# within a fraction of a second, leave the table scrolled by two notches with the row under the
# pointer current, as the same input given to the idle program with pauses does. Given to the
# stopped program, and from P4.1 during its read (two seconds a row while the input is given); the
# code column (which a read does not colour) is compared.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_read_slowly_ms=2000  # P4.1 has seven rows
x11_require import convert compare
x11_start
x11_start_connected_program

# The list (its tag in the log, its place in the tree) shown, the table at its top.
show_list() {
    x11_click_tree_item "$list_x" "$list_y" "$list_tag"
    xdotool mousemove $((X + 569)) $((Y + 258)) click --repeat 10 --delay 10 4
}
X11_GIVE_FROM=show_list

notch() { xdotool mousemove $((X + 569)) $((Y + 258)) click 5; }
notches_after_tree_click() {
    x11_click_tree_item 128 73 "Группа P0"
    if [ "$X11_GIVE_STATE" = idle ]; then
        x11_table_input notch
        x11_table_input notch
    else
        xdotool mousemove $((X + 569)) $((Y + 258)) click --repeat 2 --delay 60 5
    fi
    xdotool mousemove $((X + 582)) $((Y + 258)) click 1
}

for from in "P4.1 131 279 ${x11_give_states[*]}" "#All 128 60 idle stopped"; do
    read -r list_tag list_x list_y states <<<"$from"
    for state in $states; do
        [[ " ${x11_give_states[*]} " == *" $state "* ]] || continue
        x11_give_input "$state" notches_after_tree_click
        X11_LOG_MARK=$X11_GIVEN_AT
        x11_wait_until "from $list_tag, $state: the tree did not show Группа P0 and a row's editor" \
            x11_logged_since_mark "#EventType_Focus"
        x11_compare_with_idle "${list_tag#\#}" "from $list_tag, $state: the notches left the table otherwise than on the idle program" \
            "$state" $(x11_code_column)
        x11_screenshot "held_wheel_${list_tag#\#}_$state"
    done
done
x11_end_program
echo "PASS"
