#!/usr/bin/env bash
# Input given while the program is busy acts afterwards in the order it was given, each piece
# meeting the windows as it would have live (the table showing the rows a tree click put in), the
# wheel as the mouse: a click on "Группа P0" in the tree, two notches of the wheel over the table
# and a click on the table leave P0 scrolled by two notches with the row under the pointer
# selected; a click on P4.1 in the tree, a click on the table's row P4.1.05 and Down make P4.1.06
# the current row. Each is given to the idle program, to the stopped one and during a read all from
# a slow device, and leaves the table the same (the code column, which a read does not colour, is
# compared).
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_start_connected_program

notch() { xdotool mousemove $((X + 569)) $((Y + 258)) click 5; }
click_row() { xdotool mousemove $((X + 400)) $((Y + $1)) click 1; }
wheel_then_click() {
    x11_click_tree_item 128 73 "Группа P0"
    x11_table_input notch
    x11_table_input notch
    x11_table_input click_row 258
}
click_then_down() {
    x11_click_tree_item 131 279 "P4.1"
    x11_table_input click_row 143  # P4.1.05
    x11_table_input xdotool key Down
}

for input in "wheel_then_click Группа P0" "click_then_down P4.1 "; do
    read -r given tree_item <<<"$input"
    for state in "${x11_give_states[@]}"; do
        x11_give_input "$state" "$given"
        X11_LOG_MARK=$X11_GIVEN_AT
        x11_wait_until "$given, $state: the tree did not show $tree_item" \
            x11_logged_since_mark "#Tree_Parameters = $tree_item"
        x11_compare_with_idle "$given" "$given, $state: the input left the table otherwise than on the idle program" \
            "$state" $(x11_code_column)
        x11_screenshot "input_during_exchange_${given}_$state"
    done
done
x11_end_program
echo "PASS"
