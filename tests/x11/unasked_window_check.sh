#!/usr/bin/env bash
# A window the program opens of itself at the end of a command takes none of the input given
# before it appeared, however that input waited. Connect, to a device that does not answer, ends
# its exchange in "Предупреждение"; a space, Return and a click where the box's OK will be, given
# after the click on "Подключить", answer neither that box nor anything behind it (no button is
# clicked but "Подключить", once), whether they were held behind the click (the program stopped)
# or given during the exchange (which Qt leaves unread while the program repaints): the box shows
# as on the idle program and waits for its answer.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/busy_program.sh"
export PARAMORA_DEVICE_ANSWERS=0  # the device never answers
x11_require import convert compare
x11_start
x11_start_program
x11_file_new 0  # Zr12

# The Comm Window up with a time-out of 1000 ms: the identification takes its three attempts, then
# warns.
x11_comm_with_timeout 1000

connect_x=$((X + 95)) connect_y=$((Y + 305))
click_connect() { xdotool mousemove "$connect_x" "$connect_y" click 1; }
# The input that must not answer the box: keys that would press its OK, and a click where the OK
# shows on the idle program.
input_before_box() { xdotool key space Return mousemove "$ok_x" "$ok_y" click 1; }
for state in idle stopped typing; do
    x11_mark_log
    requests=$(x11_requests_logged)
    case $state in
        idle)
            x11_grab "$X11_DIR/before_box.png"
            click_connect
            ;;
        stopped)
            x11_signal_program STOP
            click_connect
            input_before_box
            x11_wm_sync
            x11_signal_program CONT
            ;;
        typing)
            click_connect
            x11_wait_until "the identification did not begin" x11_requests_grew "$requests"
            input_before_box
            x11_no_window_named "^Предупреждение$" || x11_fail "the exchange was over before the input was given"
            ;;
    esac
    box=$(x11_wait_window "^Предупреждение$")
    xdotool mousemove "$connect_x" "$connect_y"  # where the idle program has it: off the OK
    x11_geometry "$box"
    ok_x=$((X + WIDTH - 49)) ok_y=$((Y + HEIGHT - 22))
    if [ "$state" = idle ]; then
        # The box mapped is not yet the box painted (a busy machine, a compositing manager): the
        # idle program's picture of it is taken once its place shows something new.
        convert "$X11_DIR/before_box.png" -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage "$X11_DIR/under_box.png"
        x11_area_leaves "$X11_DIR/under_box.png" "$WIDTH" "$HEIGHT" "$X" "$Y" || x11_fail "idle: the box never showed"
    fi
    # The box painted, as on the idle program, comes after the input given before it; and the box is
    # still there to be answered.
    x11_compare_with_idle box "$state: the box shows otherwise than on the idle program" "$state" \
        "$WIDTH" "$HEIGHT" "$X" "$Y"
    x11_screenshot "unasked_window_$state"
    x11_window_named "^Предупреждение$" || x11_fail "$state: the box was answered by input given before it appeared"
    x11_activate "$box"
    xdotool key Return
    x11_wait_gone "^Предупреждение$"
    buttons=$(tail -c +$((X11_LOG_MARK + 1)) Paramora.log | grep -ao "#Button_[A-Za-z]*" | tr '\n' ' ' || true)
    [ "$buttons" = "#Button_Connect " ] || x11_fail "$state: the buttons clicked were $buttons"
done
x11_close_by_manager "$COMM"
x11_wait_gone "^Настройки подключения$"
x11_end_program
echo "PASS"
