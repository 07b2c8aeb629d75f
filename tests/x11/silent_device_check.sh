#!/usr/bin/env bash
# A device that falls silent after Connect (powered off, its cable pulled at the drive) costs each
# row of a read its attempts, and once two rows have shown it silent, at most a time-out more and
# the line's quiet before the row:
# read P0.0's 25 rows at the settings' time-out of 100 ms and 3 attempts, and judge from the
# program's log what each row cost (silent_rows.awk): the waits as the program planned them, which
# its trace gives beside how long each took where a busy machine woke it late. The wall time is only
# reported beside what the log accounts for: a busy machine slows every wake-up, and the read's
# speed is the benchmark's (paramora_bench silent-device).
source "$(dirname "$0")/session.sh"
judge=$(cd "$(dirname "$0")" && pwd)/silent_rows.awk
PARAMORA_BINARY=${PARAMORA_WITH_DEVICE:-}
x11_require
export PARAMORA_DEVICE_ANSWERS=1  # the identification at Connect
x11_start

# The quiet the program waits before each row follows the device's pace, which its one answer at
# Connect shows: a device answering it in c ms is given some twice that and 10 ms before each row.
# The check holds that quiet to a time-out, or to three times the answer at Connect and 25 ms
# where that is longer: a busy machine may hold the device's answer up (it runs in the program's
# process), and the program then rightly plans the quiet longer. Read once at the device's usual
# pace (some 11 ms at Connect), once with a slow answer at Connect (90 ms late) and once with one
# slower than the time-out (115 ms late): a device taken for silent is given a time-out past each
# row's attempts, whatever the pace of answers it would owe one after another.
read_silent_rows() {
    export PARAMORA_DEVICE_DELAY_MS=$1
    rm -f Paramora.log
    x11_start_program
    x11_connect_only_port
    local connect_ms
    connect_ms=$(grep -a "Ответ через" Paramora.log | head -n1 | sed 's/.*Ответ через \([0-9]*\) мс.*/\1/')
    [ -n "$connect_ms" ] || x11_fail "the log shows no answer at Connect"
    echo "the device, $1 ms late, answered at Connect after $connect_ms ms"

    # P0.0 in the tree: the first subgroup under "Группа P0", which the tree shows opened.
    x11_geometry "$MAIN_WINDOW"
    xdotool mousemove $((X + 128)) $((Y + 73)) click 1
    x11_wait_until "the tree did not show P0" grep -aq "#Tree_Parameters = Группа P0" Paramora.log
    xdotool key Down
    x11_wait_until "the tree did not show P0.0" grep -aq "#Tree_Parameters = P0\.0" Paramora.log
    x11_wait_still

    local rows=25 attempts timeout quiet
    attempts=$(x11_setting repeatCount) timeout=$(x11_setting waitTimer)
    quiet=$((3 * connect_ms + 25 > timeout ? 3 * connect_ms + 25 : timeout))
    # Only to end a hang: some twenty times what the read takes on a quiet machine.
    local hang_ms=180000 tree_clicks took
    tree_clicks=$(count "#Tree_Parameters = Группа P0")
    x11_mark_log
    clicked=$(date +%s%N)
    xdotool mousemove $((X + 73)) $((Y + 555)) click 1  # "Прочитать"
    # Once the last row's last attempt has timed out, a click on the tree is taken as soon as the read
    # is over: its line in the log marks the end.
    until [ "$(count "Превышено время ожидания")" -ge $((rows * attempts)) ]; do
        [ "$(since_click_ms)" -le "$hang_ms" ] ||
            x11_fail "the read of $rows rows came to $(count "Превышено время ожидания") time-outs" \
                "in $((hang_ms / 1000)) s"
        sleep 0.05
    done
    x11_screenshot "silent_device_read_$1ms"
    xdotool mousemove $((X + 128)) $((Y + 73)) click 1
    until [ "$(count "#Tree_Parameters = Группа P0")" -gt "$tree_clicks" ]; do
        [ "$(since_click_ms)" -le "$hang_ms" ] ||
            x11_fail "the program did not take a click after the read"
        sleep 0.02
    done
    took=$(since_click_ms)
    tail -c +$((X11_LOG_MARK + 1)) Paramora.log >read.log
    # Two whole waits in silence show a device that has answered nothing since to be silent (README).
    awk -v rows="$rows" -v attempts="$attempts" -v timeout="$timeout" -v quiet="$quiet" -v shown=2 \
        -v took="$took" -f "$judge" read.log ||
        x11_fail "the log does not show each silent row costing its attempts and at most a time-out" \
            "more, and the quiet before it at most $quiet ms (above)"
    x11_end_program
}
count() { grep -ac "$1" Paramora.log || true; }
since_click_ms() { echo $((($(date +%s%N) - clicked) / 1000000)); }

read_silent_rows 10
read_silent_rows 90
read_silent_rows 115
echo "PASS"
