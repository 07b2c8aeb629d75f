#!/usr/bin/env bash
# Input that comes after a held click that opens a window goes to that window, to the control that
# has its keyboard, as it does once the window is up on the idle program:
# - File, "Сохранить как", then Ctrl+A, a name and Return save the document under that name;
# - File, "Экспорт в CSV" and the same write the CSV file of that name;
# - Connection, "Настройки связи", then Tab, a time-out and Tab leave the time-out in its field;
# - Help, "О программе", then Tab and space ("Условия") make the About Window tall;
# - a click into the set cell of a coded parameter (P3.2.04) opens its value editor window, and End,
#   Tab to "OK" and space set its first digit to its last entry;
# - "Прочитать" over "Все параметры" asks whether to read them all, and Tab and space answer "Нет";
# - with the program disconnected, File, "Открыть", then Ctrl+A, a file's name and Return open it.
# Each is given to the idle program (waiting for each window as a user would), to the stopped one
# and, where the program can be reading, during a read all.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_start_connected_program

type_file_name() {
    x11_step_window "$1"
    xdotool key ctrl+a
    xdotool type --delay 40 "$2"
    xdotool key Return
}

save_as() {
    x11_click_menu_item 22 88
    type_file_name "^Сохранить файл конфигурации$" "held_$X11_GIVE_STATE.pmr"
}
export_csv() {
    x11_click_menu_item 22 109
    type_file_name "CSV" "held_$X11_GIVE_STATE.csv"
}
set_timeout() {
    x11_click_menu_item 86 28
    x11_step_window "^Настройки подключения$"
    xdotool key Tab
    xdotool type --delay 40 "250"
    xdotool key Tab
}

ask_to_read_all() {
    x11_click_read
    x11_step_window "^Подтверждение$"
    xdotool key Tab space  # "Нет"
}

about_terms() {
    x11_click_menu_item 157 68
    x11_step_window "^О программе$"
    xdotool key Tab space  # "Условия"
}
about_height() { xwininfo -id "$(x11_wait_window "^О программе$")" | sed -n 's/.*Height: *//p'; }
about_is_tall() { [ "$(about_height)" = 390 ]; }

# Opens the value editor window of P3.2.04 (x11_coded_field_at_hand before), then gives it the
# keys: $1 picks the first digit's entry, Tab thrice reaches OK.
editor_pick() {
    x11_click_coded_field
    x11_step_window "^P3\.2\.04 - "
    xdotool key "$1" Tab Tab Tab space
}
editor_last() { editor_pick End; }

open_file() {
    x11_click_menu_item 22 47
    type_file_name "^Открыть файл конфигурации$" "$PWD/held_$1.pmr"
}

# The time-out field of the Comm Window, as width height x y.
timeout_field() { x11_comm_area 60 20 225 225; }

# P2 shown (what a read all reads here) and the Comm Window's time-out back at 100, the keyboard on
# the control before it, by the idle program.
timeout_back_to_100() {
    x11_show_p2
    x11_comm_with_timeout 100
    xdotool key shift+Tab  # back to where the keyboard is when the window first opens
    x11_grab_settled_area "$X11_DIR/timeout_100.png" $(timeout_field)
    x11_close_comm
}

for state in "${x11_give_states[@]}"; do
    x11_give_input "$state" save_as
    x11_wait_until "$state: Save as saved no held_$state.pmr" test -s "held_$state.pmr"
    x11_wait_until "$state: the title does not name held_$state.pmr" \
        sh -c "xdotool getwindowname $MAIN_WINDOW | grep -qF 'held_$state.pmr'"
    x11_wait_gone "^Сохранить файл конфигурации$"

    x11_give_input "$state" export_csv
    x11_wait_until "$state: the CSV export wrote no held_$state.csv" test -s "held_$state.csv"
    x11_wait_gone "CSV"

    X11_GIVE_FROM=timeout_back_to_100 x11_give_input "$state" set_timeout
    x11_area_leaves "$X11_DIR/timeout_100.png" $(timeout_field) || x11_fail "$state: the time-out field was left as it was"
    x11_compare_with_idle timeout "$state: the time-out field shows otherwise than on the idle program" "$state" $(timeout_field)
    x11_screenshot "held_dialog_timeout_$state"
    wmctrl -i -c "$(x11_wait_window "^Настройки подключения$")"
    x11_wait_gone "^Настройки подключения$"

    x11_give_input "$state" about_terms
    wait_for "$x11_patience" about_is_tall ||
        x11_fail "$state: the About Window did not show its terms (its height is $(about_height))"
    x11_screenshot "held_dialog_about_$state"
    x11_close_by_manager "$(x11_wait_window "^О программе$")"
    x11_wait_gone "^О программе$"

    # The first digit at its first entry again, by the idle program.
    X11_GIVE_STATE=idle x11_coded_field_at_hand
    X11_GIVE_STATE=idle editor_pick Home
    x11_wait_gone "^P3\.2\.04 - "
    X11_GIVE_FROM=x11_coded_field_at_hand x11_give_input "$state" editor_last
    x11_wait_gone "^P3\.2\.04 - "
    x11_wait_until "$state: the Main Window did not take the keyboard back" x11_has_keyboard "$MAIN_WINDOW"
    # The cell as the Main Window, active again, shows it: the value, the row's highlight and the
    # frame of the table's current cell.
    x11_compare_with_idle editor "$state: the set cell of P3.2.04 shows otherwise than on the idle program" \
        "$state" $(x11_coded_cell)
done
# The windows held input went to have gone, and a click into a coded field opens its editor still.
X11_GIVE_STATE=idle x11_coded_field_at_hand
X11_GIVE_STATE=idle editor_pick Home
x11_wait_gone "^P3\.2\.04 - "

x11_read_all_answered_no ask_to_read_all

# "Открыть" is given while no device is connected.
x11_disconnect_and_save
for state in idle stopped; do
    [[ " ${x11_give_states[*]} " == *" $state "* ]] || continue
    X11_GIVE_FROM=true x11_give_input "$state" open_file "$state"
    x11_wait_until "$state: File, Открыть did not open held_$state.pmr" \
        sh -c "xdotool getwindowname $MAIN_WINDOW | grep -qF 'held_$state.pmr'"
    x11_wait_gone "^Открыть файл конфигурации$"
done
x11_end_program
echo "PASS"
