# Sourced after session.sh by checks that give the same input to the program idle and busy: the
# program runs with a simulated Zr12 as its only port, and x11_give_input gives input in one of
# three states. Each wait is for what the program shows (its log, its windows, the screen where the
# input acts), never for a time or for the whole screen to stand still.
PARAMORA_BINARY=${PARAMORA_WITH_DEVICE:-}
# The device answers at once, but for the time input is given during a read: then each answer
# comes a second late, so that the read goes on while a busy machine gives the input; once it is
# given, the device hurries and the read ends soon. The log shows whether the read went on past the
# input, and where it did not, the input is given again.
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

# An area of the Comm Window (open) as width height x y on the screen, from its width, height and
# place in the window ($1 to $4). X and Y stay the Main Window's.
x11_comm_area() {
    x11_geometry "$(x11_wait_window "^Настройки подключения$")"
    echo "$1" "$2" $((X + $3)) $((Y + $4))
    x11_geometry "$MAIN_WINDOW"
}

# Closes the Comm Window as its close box does, once the idle program has shown what it was given.
x11_close_comm() {
    wmctrl -i -c "$(x11_wait_window "^Настройки подключения$")"
    x11_wait_gone "^Настройки подключения$"
    x11_geometry "$MAIN_WINDOW"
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
x11_tree_shows() {
    local last
    last=$(grep -a "#Tree_Parameters" Paramora.log | tail -n1)
    [[ "$last" == *"#Tree_Parameters = $1"* ]]
}

# Runs the command given, which gives input, with the program in the state named: idle; stopped
# (SIGSTOP before, SIGCONT once the window manager has handled all of it); stalled, stopped as the
# window manager is too, as a loaded machine keeps both from running, the manager running only to
# pass on each piece of input before the next; or reading, during a read all, which must still run
# once the input has been given. Every state starts from P2 shown, or as the function X11_GIVE_FROM
# names leaves the program; X11_GIVEN_AT then marks the log. X and Y are the Main Window's.
x11_give_input() {
    local state=$1 attempt
    shift
    for attempt in 1 2 3; do
        X11_DOING="giving $* to the $state program (from ${X11_GIVE_FROM:-x11_show_p2})"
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
            stalled)
                x11_signal_program STOP
                x11_stop_wm
                "$@"
                own_signal wm CONT
                x11_wm_sync
                x11_signal_program CONT
                ;;
            reading)
                x11_give_during_read "$@" && break
                echo "$state, attempt $attempt: the read was over before all the input was given; giving it again"
                continue
                ;;
            *) x11_fail "no such state: $state" ;;
        esac
        break
    done
    [ "$state" != reading ] || [ -n "$X11_READ_WENT_ON" ] ||
        x11_fail "the read was over before all the input was given, three times"
    X11_DOING="looking at what $* did, given to the $state program"
}

# Gives the input during a read all, each answer of the device late while it is given; false
# where the read was over before all of it was given (it then went to the idle program). The log
# judges: a request the program sent after the input shows the read still went on.
x11_give_during_read() {
    local before
    X11_READ_WENT_ON=""
    echo "$x11_read_slowly_ms" >device_delay
    before=$(x11_requests_logged)
    x11_click_read
    x11_wait_until "the read did not start" x11_requests_grew "$before"
    "$@"
    before=$(x11_requests_logged)
    echo 0 >device_delay
    wait_for "$x11_patience" x11_requests_grew "$before" || return 1
    X11_READ_WENT_ON=1
}

# Between two pieces of input given to the idle program, waits as a user would for the program to
# show what the first one did (the command given says how: a log line, a window); input given to a
# busy program comes at once, once the window manager has passed on what came before it.
x11_step() {
    if [ "$X11_GIVE_STATE" = idle ]; then
        x11_wait_until "idle, the program did not show what the input did ($*)" "$@"
    else
        x11_wm_passed_input_on
    fi
}

# A window manager holds the pointer after a click until it has acted on it (openbox on every click
# into a window, kwin on one into a window that is not active), while keys typed meanwhile reach the
# program at once: a manager a loaded machine kept from running longer than the user's pause hands
# the program keys before the clicks given first. The next piece of input is given once the manager
# has passed on the one before (in the stalled state it runs only for that).
x11_wm_passed_input_on() {
    [ "$X11_GIVE_STATE" != stalled ] || own_signal wm CONT
    x11_wm_sync
    [ "$X11_GIVE_STATE" != stalled ] || x11_stop_wm
}

# Stops the window manager where it holds no grab of the X server: stopped inside one, it would keep
# every other client waiting, this check's tools too, until it runs again.
x11_stop_wm() {
    local attempt
    for attempt in 1 2 3; do
        own_signal wm STOP
        timeout 10 xprop -root _NET_NUMBER_OF_DESKTOPS >/dev/null 2>&1 && return 0
        own_signal wm CONT
        x11_wm_sync
    done
    x11_fail "the X server did not answer while the window manager was stopped, three times"
}

# P3.2 shown afresh, the set cell of P3.2.04 (a coded parameter) showing its field, which a click
# into (x11_click_coded_field) opens the value editor window with.
x11_coded_field_at_hand() {
    x11_show_p2
    x11_click_tree_item 131 241 "P3.2"
    xdotool mousemove $((X + 620)) $((Y + 130)) click 1
}
# Far enough from the click before not to make a double click with it.
x11_click_coded_field() { xdotool mousemove $((X + 645)) $((Y + 130)) click 1; }
# The set cell of P3.2.04 as width height x y: the value, the row's highlight and the frame of the
# table's current cell.
x11_coded_cell() { echo 150 18 $((X + 542)) $((Y + 116)); }

# Disconnects (Connection, "Отключить"), then saves the document (File, Save), so that File,
# "Открыть", which is disabled while a device is connected, asks no question before its dialog.
x11_disconnect_and_save() {
    X11_GIVE_STATE=idle
    x11_mark_log
    x11_click_menu_item 86 49
    x11_wait_until "the program did not disconnect" x11_logged_since_mark "#Button_Disconnect"
    x11_menu 0 Down Down Return
    x11_wait_until "the document was not saved" sh -c "! xdotool getwindowname $MAIN_WINDOW | grep -qF '*'"
}

# "Все параметры" in the tree, which "Прочитать" asks about before it reads them all.
x11_show_all() { x11_click_tree_item 128 60 "#All"; }
x11_click_read() { xdotool mousemove $((X + 73)) $((Y + 555)) click 1; }  # "Прочитать"

# Gives the command $1, which clicks "Прочитать" and answers "Нет" to the question it asks, to the
# idle and the stopped program: the click is taken, and nothing is read (taken after the answer, a
# click on the tree is taken at once).
x11_read_all_answered_no() {
    local state
    for state in idle stopped; do
        [[ " ${x11_give_states[*]} " == *" $state "* ]] || continue
        X11_GIVE_FROM=x11_show_all x11_give_input "$state" "$1"
        x11_wait_gone "^Подтверждение$"
        X11_GIVE_STATE=idle x11_show_p2
        X11_LOG_MARK=$X11_GIVEN_AT
        x11_logged_since_mark "#Button_ReadParameters" || x11_fail "$state: the click on Прочитать was not taken"
        ! x11_logged_since_mark "Запрос" || x11_fail "$state: the question was answered Да"
    done
}

# Clicks a menu of the Main Window's menu bar ($1: its x) and then its item ($2: the item's y).
x11_menu_open() { x11_program_shows 2; }
x11_click_menu_item() {
    xdotool mousemove $((X + $1)) $((Y + 8)) click 1
    x11_step x11_menu_open
    xdotool mousemove $((X + $1 + 47)) $((Y + $2)) click 1
}

# A window the input opened is up, shown by the command given (on the idle program); to a busy one
# the user goes on after the moment a window takes to come up once the program runs: the program
# judges that moment by its own work, which on a loaded machine takes longer than the few
# milliseconds between xdotool's keys (input given before it was meant for the windows behind, as
# on the idle program). The user's pause is part of the input given, not a wait for the program:
# twice what the same window took to come up on the idle program just before (from the input
# before it to the window seen), and a second at least.
declare -gA x11_window_up_us=()
x11_step_up() {
    local began pause_us
    began=$(clock_now_us)
    if [ "$X11_GIVE_STATE" = idle ]; then
        x11_wait_until "idle, the window did not come up ($*)" "$@"
        x11_window_up_us[$*]=$(($(clock_now_us) - began))
    else
        x11_wm_passed_input_on
        pause_us=$((2 * ${x11_window_up_us[$*]:-0}))
        [ "$pause_us" -ge 1000000 ] || pause_us=1000000
        sleep "$((pause_us / 1000000)).$(printf '%06d' $((pause_us % 1000000)))"
    fi
}

# The same for the window named $1, which the idle program's window manager then makes active.
x11_step_window() {
    x11_step_up x11_window_named "$1"
    [ "$X11_GIVE_STATE" != idle ] || x11_activate "$X11_FOUND"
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
        x11_area_comes_to "$reference" "$@" || x11_fail "$what ($(x11_difference "$reference" "$reference.now.png"))"
    fi
}

# What a run's log can say of two grabs that differ: how many pixels, where, and which window has
# the keyboard.
x11_difference() {
    local pixels box
    pixels=$(compare -metric AE "$1" "$2" null: 2>&1 || true)
    box=$(convert "$1" "$2" -compose difference -composite -threshold 0 -trim -format '%wx%h%X%Y' info: 2>/dev/null || true)
    echo "$pixels pixels differ, within $box of the area; active: '$(xdotool getactivewindow getwindowname 2>/dev/null || true)'"
}
