#!/usr/bin/env bash
# Held input reaches the drop-down a held click or key opened, as it would have live: after a click
# on "Группа P0" and one on P0.0.00's set cell (a list), a click on the list's arrow, Down and
# Return pick the next entry; so do Alt+Down, Down and Return, and a double click on the cell, "2"
# and Return. The list logs its focus and the pick, nothing more up to the next command, and its
# cell shows the same on the idle program, the stopped one and one busy reading all.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_start_connected_program

drop_down_open() { x11_program_shows 2; }
open_list() { x11_click_set_cell_of_p0 0; }
by_arrow() {
    open_list
    xdotool mousemove $((X + 684)) $((Y + 53)) click 1
    x11_step drop_down_open
    xdotool key Down Return
}
by_keys() {
    open_list
    xdotool key alt+Down
    x11_step drop_down_open
    xdotool key Down Return
}
by_keys_up() {
    open_list
    xdotool key alt+Down
    x11_step drop_down_open
    xdotool key Up Return
}
by_double_click() {
    x11_click_tree_item 128 73 "Группа P0"
    xdotool mousemove $((X + 582)) $((Y + 53)) click --repeat 2 --delay 80 1
    x11_step drop_down_open
    xdotool key 2 Return
}

for way in by_arrow by_keys by_double_click; do
    for state in "${x11_give_states[@]}"; do
        x11_give_input "$state" "$way"
        X11_LOG_MARK=$X11_GIVEN_AT
        x11_wait_until "$way, $state: the list logged no pick" x11_logged_since_mark "#EventType_Change"
        x11_program_windows_come_to 1 || x11_fail "$way, $state: the drop-down stayed open"
        x11_compare_with_idle "$way" "$way, $state: the list's cell shows otherwise than on the idle program" \
            "$state" 150 18 $((X + 542)) $((Y + 44))
        x11_screenshot "held_popup_${way}_$state"
        # The next command, taken after whatever the drop-down's closing raised, ends what the
        # input raised in the log.
        X11_GIVE_STATE=idle x11_show_p2
        lines=$(tail -c +$((X11_GIVEN_AT + 1)) Paramora.log | sed '/#Tree_Parameters = Группа P2/q' |
            grep -ao "#EventType_[A-Za-z]*" | tr '\n' ' ' || true)
        [ "$lines" = "#EventType_Focus #EventType_Change " ] || x11_fail "$way, $state: the list logged $lines"
        # Back to the first entry for the next way.
        x11_mark_log
        X11_GIVE_STATE=idle by_keys_up
        x11_wait_until "the list did not go back to its first entry" x11_logged_since_mark "#EventType_Change"
    done
done
x11_end_program
echo "PASS"
