# Sourced after session.sh by checks that give the same input to the program idle and busy: the
# program runs with a simulated Zr12 as its only port, and x11_give_input gives input in one of
# three states. Each wait is for what the program shows (its log, its windows, the screen where the
# input acts), never for a time or for the whole screen to stand still.
PARAMORA_BINARY=${PARAMORA_WITH_DEVICE:-}
# The device answers at once, but for the time input is given during a read: then each answer
# comes a second late, so that the read goes on however long a busy machine takes to give the
# input; once it is given, the device hurries and the read ends soon.
export PARAMORA_DEVICE_DELAY_MS=0 PARAMORA_DEVICE_DELAY_FILE=device_delay
x11_read_slowly_ms=1000
read -r -a x11_give_states <<<"${X11_GIVE_STATES:-idle stopped reading}"

# Starts the program and connects it to the device, the only port listed, as Zr12 (the first
# model); a new Zr12 document opens. Its time-out is above the device's lateness during a read.
x11_start_connected_program() {
    [ -e Paramora.ini ] || x11_write_settings
    sed -i 's/^waitTimer = [0-9]*/waitTimer = 3000/' Paramora.ini
    x11_start_program
    x11_connect_only_port
    x11_geometry "$MAIN_WINDOW"
}

# Opens the Comm Window (Connection, settings) and types the time-out given into its field. COMM
# names the window; X and Y are its.
x11_comm_with_timeout() {
    x11_menu 1 Return
    COMM=$(x11_wait_window "^Настройки подключения$")
    x11_geometry "$COMM"
    x11_click_for_keys $((X + 255)) $((Y + 235))
    xdotool key ctrl+a
    xdotool type --delay 40 "$1"
}

x11_requests_logged() { grep -ac "Запрос" Paramora.log || true; }
x11_requests_grew() { [ "$(x11_requests_logged)" -gt "$1" ]; }

# "Группа P2" in the tree (what a read all reads here), the table at its top (a notch up at a time,
# each taken in its turn before any input that comes after).
x11_show_p2() {
    x11_click_tree_item 128 150 "Группа P2"
    xdotool mousemove $((X + 569)) $((Y + 258)) click --repeat 10 --delay 10 4
}

# The tree's last pick, as the log says, begins with the text given.
x11_tree_shows() { grep -a "#Tree_Parameters" Paramora.log | tail -n1 | grep -qF "#Tree_Parameters = $1"; }

# Runs the command given, which gives input, with the program in the state named: idle; stopped
# (SIGSTOP before, SIGCONT once the window manager has handled all of it); or reading, during a
# read all, which must still run once the input has been given. Every state starts from P2 shown,
# or as the function X11_GIVE_FROM names leaves the program; X11_GIVEN_AT then marks the log. X and
# Y are the Main Window's.
x11_give_input() {
    local state=$1 before
    shift
    X11_GIVE_STATE=idle
    "${X11_GIVE_FROM:-x11_show_p2}"
    X11_GIVEN_AT=$(wc -c <Paramora.log)
    X11_GIVE_STATE=$state
    case $state in
        idle) "$@" ;;
        stopped)
            x11_signal_program STOP
            "$@"
            x11_wm_sync
            x11_signal_program CONT
            ;;
        reading)
            echo "$x11_read_slowly_ms" >device_delay
            before=$(x11_requests_logged)
            xdotool mousemove $((X + 73)) $((Y + 555)) click 1  # "Прочитать"
            x11_wait_until "the read did not start" x11_requests_grew "$before"
            "$@"
            before=$(x11_requests_logged)
            echo 0 >device_delay
            x11_wait_until "the read was over before the input was given" x11_requests_grew "$before"
            ;;
        *) x11_fail "no such state: $state" ;;
    esac
}

# Between two pieces of input given to the idle program, waits as a user would for the program to
# show what the first one did (the command given says how: a log line, a window); input given to a
# busy program comes at once.
x11_step() {
    [ "$X11_GIVE_STATE" != idle ] || x11_wait_until "idle, the program did not show what the input did ($*)" "$@"
}

# Clicks an item of the tree (x, y of the Main Window) whose pick the log names $3; the idle
# program shows it before the input goes on (a click on the item shown already changes nothing).
x11_click_tree_item() {
    if [ "$X11_GIVE_STATE" = idle ] && x11_tree_shows "$3"; then
        xdotool mousemove $((X + $1)) $((Y + $2)) click 1
        return
    fi
    x11_mark_log
    xdotool mousemove $((X + $1)) $((Y + $2)) click 1
    x11_step x11_logged_since_mark "#Tree_Parameters = $3"
    x11_step x11_no_window_named "^Загрузка параметров"  # the table filled
}

# Clicks "Группа P0" in the tree, then the set cell of the table's row given (0: P0.0.00), whose
# editor takes the keyboard.
x11_click_set_cell_of_p0() {
    x11_click_tree_item 128 73 "Группа P0"
    x11_mark_log
    xdotool mousemove $((X + 582)) $((Y + 53 + 18 * $1)) click 1
    x11_step x11_logged_since_mark "#EventType_Focus"
}

# The code column of the table (which a read does not colour), as width height x y.
x11_code_column() { echo 46 466 $((X + 273)) $((Y + 45)); }

# Gives the command (input over the table); the idle program then shows the table otherwise than
# before it: scrolled, or another row current.
x11_table_input() {
    [ "$X11_GIVE_STATE" != idle ] || x11_grab_settled_area "$X11_DIR/table_before.png" $(x11_code_column)
    "$@"
    x11_step x11_area_shows_otherwise "$X11_DIR/table_before.png" $(x11_code_column)
}

# What the input left in an area of the screen ($4...): given to the idle program, saved as the
# reference named $1 (once the program has shown it); given to a busy one, compared with that
# reference, the check failing with the message $2 unless the area comes to show the same. $3
# names the state.
x11_compare_with_idle() {
    local reference=$X11_DIR/idle_$1.png what=$2 state=$3
    shift 3
    if [ "$state" = idle ]; then
        x11_grab_settled_area "$reference" "$@"
    else
        x11_area_comes_to "$reference" "$@" || x11_fail "$what"
    fi
}
