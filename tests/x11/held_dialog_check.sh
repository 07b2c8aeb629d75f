#!/usr/bin/env bash
# Input that comes after a held click that opens a window goes to that window, to the control that
# has its keyboard, as it does once the window is up on the idle program: File, "Сохранить как",
# then Ctrl+A, a name and Return save the document under that name; File, "Экспорт в CSV" and the
# same write the CSV file of that name; Connection, "Настройки связи", then Tab, a time-out and Tab
# leave the time-out in its field. Each is given to the idle program (waiting for each window as a
# user would), to the stopped one and during a read all.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
x11_require import convert compare
x11_start
x11_start_connected_program

# Clicks a menu of the Main Window's menu bar ($1: its x) and then its item ($2: the item's y).
click_menu_item() {
    xdotool mousemove $((X + $1)) $((Y + 8)) click 1
    x11_step
    xdotool mousemove $((X + $1 + 47)) $((Y + $2)) click 1
}

# The window named $1 is up (on the idle program), or input goes on at once (on a busy one).
x11_step_window() {
    [ "$X11_GIVE_STATE" != idle ] || x11_wait_window "$1" >/dev/null
    [ "$X11_GIVE_STATE" != idle ] || x11_activate "$X11_FOUND"
}

type_file_name() {
    x11_step_window "$1"
    xdotool key ctrl+a
    xdotool type --delay 40 "$2"
    xdotool key Return
}

save_as() {
    click_menu_item 22 88
    type_file_name "^Сохранить файл конфигурации$" "held_$X11_GIVE_STATE.pmr"
}
export_csv() {
    click_menu_item 22 109
    type_file_name "CSV" "held_$X11_GIVE_STATE.csv"
}
set_timeout() {
    click_menu_item 86 28
    x11_step_window "^Настройки подключения$"
    xdotool key Tab
    xdotool type --delay 40 "250"
    xdotool key Tab
}

# The time-out field of the Comm Window, as a PNG.
grab_timeout_field() {
    local comm
    comm=$(x11_wait_window "^Настройки подключения$")
    x11_wait_still
    x11_geometry "$comm"
    x11_grab "$X11_DIR/screen.png"
    convert "$X11_DIR/screen.png" -crop "60x20+$((X + 225))+$((Y + 225))" +repage "$1"
    x11_geometry "$MAIN_WINDOW"
}

# P2 shown (what a read all reads here) and the Comm Window's time-out back at 100, the keyboard on
# the control before it, by the idle program.
timeout_back_to_100() {
    local comm
    x11_show_p2
    x11_menu 1 Return  # Connection, settings
    comm=$(x11_wait_window "^Настройки подключения$")
    x11_geometry "$comm"
    x11_click_for_keys $((X + 255)) $((Y + 235))
    xdotool key ctrl+a
    xdotool type --delay 40 "100"
    xdotool key shift+Tab  # back to where the keyboard is when the window first opens
    grab_timeout_field "$X11_DIR/timeout_100.png"
    wmctrl -i -c "$comm"
    x11_wait_gone "^Настройки подключения$"
    x11_geometry "$MAIN_WINDOW"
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
    grab_timeout_field "$X11_DIR/timeout_$state.png"
    x11_screenshot "held_dialog_timeout_$state"
    [ "$(compare -metric AE "$X11_DIR/timeout_100.png" "$X11_DIR/timeout_$state.png" null: 2>&1)" != 0 ] ||
        x11_fail "$state: the time-out field was left as it was"
    [ "$state" = idle ] || [ "$(compare -metric AE "$X11_DIR/timeout_idle.png" "$X11_DIR/timeout_$state.png" null: 2>&1)" = 0 ] ||
        x11_fail "$state: the time-out field shows otherwise than on the idle program"
    wmctrl -i -c "$(x11_wait_window "^Настройки подключения$")"
    x11_wait_gone "^Настройки подключения$"
done
x11_end_program
echo "PASS"
