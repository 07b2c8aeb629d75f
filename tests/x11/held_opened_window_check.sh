#!/usr/bin/env bash
# Held input meets a window that held input opened as the user saw it on the idle program: a click
# lands on the control under the pointer where the window manager placed the window (below its title
# bar), and a key after it goes where it goes on the idle program.
# - Connection, "Настройки связи", a click before the first digit of the time-out and "5": the
#   time-out field and the number of attempts below it show what they show on the idle program;
# - Help, "О программе", a click on "Условия" and space: the About Window, tall after the click, is
#   short again, and shows what it shows on the idle program;
# - a click into the set cell of P3.2.04, which opens its value editor window, End and a click on
#   OK: the editor closes, and the cell shows what it shows on the idle program;
# - "Прочитать" over "Все параметры" and a click on "Нет" of the question it asks: nothing is read.
# A window that a window held input opened opens in turn takes the held keys after it: File,
# "Открыть", the name of a file that is not there, Return, Return (the box about the missing file)
# and Escape leave no window. Each is given to the idle program, to the stopped one (the window
# manager stopped too, once) and, where the program can be reading, during a read all; clicks go
# where the windows are on the idle program.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_start_connected_program
[[ " ${x11_give_states[*]} " != *" stopped "* ]] || x11_give_states+=(stalled)

# Sets PLACE_X and PLACE_Y to where the window named $1, opened by the command $2 on the idle
# program, shows its inner area; the window is closed again as its close box does.
idle_place_of() {
    local window
    X11_GIVE_STATE=idle "$2"
    window=$(x11_wait_window "$1")
    x11_activate "$window"
    x11_geometry "$window"
    PLACE_X=$X PLACE_Y=$Y
    wmctrl -i -c "$window"
    x11_wait_gone "$1"
    x11_geometry "$MAIN_WINDOW"
}

open_comm() { x11_click_menu_item 86 28; }
comm_timeout_5() {
    open_comm
    x11_step_window "^Настройки подключения$"
    xdotool mousemove $((COMM_X + 228)) $((COMM_Y + 235)) click 1  # before the time-out's first digit
    x11_wm_passed_input_on
    xdotool key 5
}
# The time-out field and the number of attempts below it, as width height x y.
comm_fields() { x11_comm_area 62 52 224 224; }
# P2 shown and the time-out back at 100, by the idle program.
timeout_back_to_100() {
    x11_show_p2
    x11_comm_with_timeout 100
    x11_close_comm
}

open_about() { x11_click_menu_item 157 68; }
# The About Window is up and $1 pixels high.
about_is() { x11_window_named "^О программе$" && [ "$(xwininfo -id "$X11_FOUND" | sed -n 's/.*Height: *//p')" = "$1" ]; }
about_terms_space() {
    open_about
    x11_step_window "^О программе$"
    xdotool mousemove $((ABOUT_X + 85)) $((ABOUT_Y + 165)) click 1  # "Условия"
    x11_step about_is 390
    xdotool key space
}

open_editor() {
    x11_coded_field_at_hand
    x11_click_coded_field
}
# $1 picks the first digit's entry; OK is at (65, 315) of the editor's 450x355 inner area.
editor_pick_ok() {
    x11_click_coded_field
    x11_step_window "^P3\.2\.04 - "
    xdotool key "$1"
    xdotool mousemove $((EDITOR_X + 115)) $((EDITOR_Y + 327)) click 1
}
editor_end_ok() { editor_pick_ok End; }
# P3.2's field at hand, the first digit at its first entry again, by the idle program.
editor_back_to_first() {
    x11_coded_field_at_hand
    X11_GIVE_STATE=idle editor_pick_ok Home
    x11_wait_gone "^P3\.2\.04 - "
    x11_coded_field_at_hand
}

idle_place_of "^Настройки подключения$" open_comm
COMM_X=$PLACE_X COMM_Y=$PLACE_Y
idle_place_of "^О программе$" open_about
ABOUT_X=$PLACE_X ABOUT_Y=$PLACE_Y
idle_place_of "^P3\.2\.04 - " open_editor
EDITOR_X=$PLACE_X EDITOR_Y=$PLACE_Y

for state in "${x11_give_states[@]}"; do
    X11_GIVE_FROM=timeout_back_to_100 x11_give_input "$state" comm_timeout_5
    x11_compare_with_idle comm "$state: the time-out and attempts show otherwise than on the idle program" \
        "$state" $(comm_fields)
    x11_screenshot "held_opened_window_comm_$state"
    x11_close_comm

    x11_give_input "$state" about_terms_space
    x11_wait_until "$state: the About Window did not come back to its short height" about_is 190
    x11_compare_with_idle about "$state: the About Window shows otherwise than on the idle program" \
        "$state" 300 190 "$ABOUT_X" "$ABOUT_Y"
    x11_screenshot "held_opened_window_about_$state"
    x11_close_by_manager "$(x11_wait_window "^О программе$")"
    x11_wait_gone "^О программе$"

    X11_GIVE_FROM=editor_back_to_first x11_give_input "$state" editor_end_ok
    x11_wait_gone "^P3\.2\.04 - "
    x11_wait_until "$state: the Main Window did not take the keyboard back" x11_has_keyboard "$MAIN_WINDOW"
    x11_compare_with_idle editor "$state: the set cell of P3.2.04 shows otherwise than on the idle program" \
        "$state" $(x11_coded_cell)
done

# The question "Прочитать" over "Все параметры" asks: Qt lays its buttons out from the bottom right
# corner, "Нет" the last.
answer_no() {
    x11_click_read
    x11_step_window "^Подтверждение$"
    xdotool mousemove $((QUESTION_X + QUESTION_WIDTH - 59)) $((QUESTION_Y + QUESTION_HEIGHT - 22)) click 1
}
X11_GIVE_STATE=idle x11_show_all
x11_click_read
question=$(x11_wait_window "^Подтверждение$")
x11_activate "$question"
x11_geometry "$question"
QUESTION_X=$X QUESTION_Y=$Y QUESTION_WIDTH=$WIDTH QUESTION_HEIGHT=$HEIGHT
xdotool key Tab space  # "Нет"
x11_wait_gone "^Подтверждение$"
x11_geometry "$MAIN_WINDOW"
x11_read_all_answered_no answer_no

# The box about a missing file is the program's third window, beside the Main Window and Открыть
# (OPEN_DIALOG, on the idle program). The idle program is given each key once the window manager has
# given the keyboard to the window it is for, as the user sees it: a window manager a loaded machine
# keeps from running can show the box well before it moves the keyboard there, and a key given
# meanwhile goes to the dialog the box blocks.
box_has_keyboard() {
    local active
    x11_program_shows 3 && active=$(xdotool getactivewindow 2>/dev/null) &&
        [ "$active" != "$MAIN_WINDOW" ] && [ "$active" != "$OPEN_DIALOG" ] &&
        xdotool search --onlyvisible --pid "$PARAMORA_PID" 2>/dev/null | grep -qx "$active"
}
open_dialog_has_keyboard_again() { x11_program_shows 2 && x11_is_active "$OPEN_DIALOG"; }
open_absent_file() {
    x11_click_menu_item 22 47
    x11_step_window "^Открыть файл конфигурации$"
    OPEN_DIALOG=$X11_FOUND
    xdotool key ctrl+a
    xdotool type --delay 40 "$PWD/absent.pmr"
    xdotool key Return
    x11_step_up box_has_keyboard
    xdotool key Return
    x11_step open_dialog_has_keyboard_again
    xdotool key Escape
}
x11_disconnect_and_save
for state in idle stopped; do
    [[ " ${x11_give_states[*]} " == *" $state "* ]] || continue
    X11_GIVE_FROM=true x11_give_input "$state" open_absent_file
    x11_wait_gone "^Открыть файл конфигурации$"
    x11_wait_program_windows 1
done
x11_end_program
echo "PASS"
