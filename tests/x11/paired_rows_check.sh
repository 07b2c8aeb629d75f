#!/usr/bin/env bash
# One thing gone wrong on the line costs at most the row it fell on: read all of P0.0 (25 rows,
# time-out 100 ms, 3 attempts) from a Zr12 whose every register holds its own address, so that a
# row showing another register's value shows it, in three cases:
#   late: a device that takes one request at a time and answers in 150 ms answers the frame of
#         P0.0.09 300 ms later than the others;
#   copy: a device 400 ms late sends the answer to the frame of P0.0.09 twice, 30 ms apart;
#   stop: the program is stopped (SIGSTOP) for 10 s while the first frame of a row of P0.0 is out
#         to a device 150 ms late, which answers meanwhile; every fourth row from P0.0.10 on is
#         never answered. Read after the wake, P0.0
#         takes within 5 s of what it takes without the stop (no latency learned from the stop).
# Each row shows its register's own value or is marked failed, and only the row the fault fell on
# may fail. What each row took is read from the trace in the log, which says for every row
# ("Читаем параметр") the register word it showed ("Значение регистра"); a row without one was
# marked failed.
source "$(dirname "$0")/session.sh"
PARAMORA_BINARY=${PARAMORA_WITH_DEVICE:-}
x11_require
x11_start

rows=25
stop_s=10
slower_allowed_ms=5000
faults=()

count_since() { tail -c +$((1 + $1)) Paramora.log | grep -ac "$2" || true; }
log_size() { if [ -e Paramora.log ]; then wc -c <Paramora.log; else echo 0; fi; }
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# P0.0 in the tree: the first subgroup under "Группа P0", which the tree shows opened.
show_p0_0() {
    local mark
    mark=$(log_size)
    if ! grep -a "#Tree_Parameters" Paramora.log | tail -n1 | grep -q "= Группа P0"; then  # (a click on the item shown changes nothing)
        xdotool mousemove $((X + 128)) $((Y + 73)) click 1
        x11_wait_until "the tree did not show P0" sh -c "tail -c +$((1 + mark)) Paramora.log | grep -aq '#Tree_Parameters = Группа P0'"
    fi
    xdotool key Down
    x11_wait_until "the tree did not show P0.0" sh -c "tail -c +$((1 + mark)) Paramora.log | grep -aq '#Tree_Parameters = P0\.0'"
    x11_wait_still
}

# Starts the program (the device as the environment given says), connects and shows P0.0.
start_with_device() {
    x11_start_program
    x11_connect_only_port
    x11_geometry "$MAIN_WINDOW"
    show_p0_0
}

# Clicks "Прочитать" and sets READ_MARK to the log's length then; READ_CLICKED to the time.
click_read() {
    READ_MARK=$(log_size)
    READ_CLICKED=$(now_ms)
    xdotool mousemove $((X + 73)) $((Y + 555)) click 1
}

# Waits until the read has begun all its rows and then takes a click on the tree, which it does as
# soon as the read is over, up to $1 s after the click; sets READ_MS to the time from the click.
# False where the read is not over by then.
wait_read_end() {
    local deadline=$((READ_CLICKED + 1000 * $1)) tree_clicks
    until [ "$(count_since "$READ_MARK" "Читаем параметр: ")" -ge "$rows" ]; do
        [ "$(now_ms)" -le "$deadline" ] || return 1
        sleep 0.05
    done
    tree_clicks=$(count_since "$READ_MARK" "#Tree_Parameters = Группа P0")
    xdotool mousemove $((X + 128)) $((Y + 73)) click 1
    until [ "$(count_since "$READ_MARK" "#Tree_Parameters = Группа P0")" -gt "$tree_clicks" ]; do
        [ "$(now_ms)" -le "$deadline" ] || return 1
        sleep 0.02
    done
    READ_MS=$(($(now_ms) - READ_CLICKED))
}

# The rows of the read since READ_MARK, one a line: its code, the register its first request asks
# for, and the register word it showed or "failed".
read_rows() {
    tail -c +$((1 + READ_MARK)) Paramora.log | tr -d '\r' | sed 's/^[^=]*= //' |
        awk '
            function hex(text,   n, i) {
                for (i = 1; i <= length(text); ++i) n = 16 * n + index("0123456789ABCDEF", substr(text, i, 1)) - 1
                return n
            }
            function flush() { if (code != "") print code, register, (value == "" ? "failed" : value) }
            /^Читаем параметр: / { flush(); code = $3; register = ""; value = "" }
            /^Запрос [0-9]+: / && code != "" && register == "" { register = hex($5 $6) }
            /^Значение регистра: / && code != "" { value = $3 }
            END { flush() }'
}

# Judges the read of case $1: every row shows its register's own value or failed, and only the
# rows $2 names may fail.
judge_rows() {
    local name=$1 allowed=$2 listed wrong failed
    listed=$(read_rows)
    echo "$name: the rows (code, register, shown):"
    sed 's/^/    /' <<<"$listed"
    wrong=$(awk '$3 != "failed" && $3 != $2' <<<"$listed" | wc -l)
    failed=$(awk -v allowed=" $allowed " '$3 == "failed" && index(allowed, " " $1 " ") == 0' <<<"$listed" | wc -l)
    echo "$name: $wrong of $rows rows show another register's value; $failed failed besides $allowed"
    [ "$(wc -l <<<"$listed")" = "$rows" ] || faults+=("$name: $(wc -l <<<"$listed") rows read, not $rows")
    [ "$wrong" = 0 ] || faults+=("$name: $wrong of $rows rows show another register's value")
    [ "$failed" = 0 ] || faults+=("$name: $failed rows failed besides $allowed")
}

# late and copy: the program with its device, the fault at a frame of P0.0.09 ($4: which, from 1).
one_fault() {
    local name=$1
    export PARAMORA_DEVICE_OWN_VALUES=1 PARAMORA_DEVICE_DELAY_MS=$2 "$3=0x0409:$4:$5"
    start_with_device
    click_read
    wait_read_end 120 || x11_fail "$name: the read of P0.0 was not over within two minutes"
    echo "$name: the read took $READ_MS ms"
    judge_rows "$name" P0.0.09
    x11_end_program
    unset PARAMORA_DEVICE_DELAY_MS "$3"
}

# The row whose first frame is out, in ROW_OUT: the log ends on that frame (the program traces each
# frame as it sends it, after the row's line). False where the log ends otherwise. One process a
# look, so that looks come often on a busy machine.
first_frame_out() {
    local lines
    mapfile -t lines < <(tail -n 2 Paramora.log)
    [[ "${lines[1]:-}" == *"= Запрос 1: "* && "${lines[0]}" == *"= Читаем параметр: "* ]] || return 1
    ROW_OUT=${lines[0]##*: }
    ROW_OUT=${ROW_OUT%$'\r'}
}

# stop: the device in a process of its own, which goes on while the program is stopped.
stopped_during_read() {
    local stopped="" baseline_ms silent_rows="P0.0.10 P0.0.14 P0.0.18 P0.0.22"
    own_start device env PARAMORA_DEVICE_ONLY="$X11_DIR/device_path" PARAMORA_DEVICE_OWN_VALUES=1 \
        PARAMORA_DEVICE_DELAY_MS=150 PARAMORA_DEVICE_SILENT_REGISTERS=0x040A,0x040E,0x0412,0x0416 "$PARAMORA_BINARY" >"$X11_DIR/device.log" 2>&1
    x11_wait_until "the device did not start" test -s "$X11_DIR/device_path"
    export PARAMORA_DEVICE_PORT
    PARAMORA_DEVICE_PORT=$(cat "$X11_DIR/device_path")
    start_with_device
    click_read
    wait_read_end 120 || x11_fail "stop: the read of P0.0 without a stop was not over within two minutes"
    baseline_ms=$READ_MS
    echo "stop: without a stop the read took $baseline_ms ms"
    judge_rows "without a stop" "$silent_rows"
    show_p0_0
    click_read
    # The program is stopped while the first frame of an answered row from P0.0.06 to P0.0.12 is out
    # (each first frame times out before the device answers it, 150 ms after it was sent): a silent
    # row comes one to four rows later.
    local deadline reads=1
    deadline=$(clock_after "$x11_patience")
    until [ -n "$stopped" ]; do
        ! clock_passed "$deadline" || x11_fail "stop: the read did not come to P0.0.06"
        first_frame_out && [[ "$ROW_OUT" > P0.0.05 && " $silent_rows " != *" $ROW_OUT "* ]] || { sleep 0.005; continue; }
        if ! [[ "$ROW_OUT" < P0.0.13 ]]; then
            # The looks came too seldom to find a first frame out (a busy machine): the read is let
            # end, and read again.
            wait_read_end $((baseline_ms / 1000 + 60)) || x11_fail "stop: a read without a stop was not over"
            [ "$reads" -lt 5 ] || x11_fail "stop: in $reads reads the program was never stopped with the first frame of a row out"
            reads=$((reads + 1))
            show_p0_0
            click_read
            deadline=$(clock_after "$x11_patience")
            continue
        fi
        x11_signal_program STOP
        local row=$ROW_OUT
        if first_frame_out && [ "$ROW_OUT" = "$row" ]; then
            stopped=$row
        else
            x11_signal_program CONT
        fi
    done
    sleep "$stop_s"
    x11_signal_program CONT
    echo "stop: the program was stopped for $stop_s s with the first frame of $stopped out"
    if wait_read_end $((baseline_ms / 1000 + stop_s + 60)); then
        echo "stop: with the stop the read took $READ_MS ms"
        [ $((READ_MS - 1000 * stop_s)) -le $((baseline_ms + slower_allowed_ms)) ] ||
            faults+=("stop: the read took $((READ_MS - 1000 * stop_s)) ms besides the stop, against $baseline_ms ms without it")
    else
        faults+=("stop: the read was not over $((baseline_ms / 1000 + 60)) s after the stop")
    fi
    judge_rows stop "$stopped $silent_rows"
    x11_end_program
    unset PARAMORA_DEVICE_PORT
}

stopped_during_read
# At 150 ms each first frame times out, and the second is answered: that one is 300 ms late.
one_fault late 150 PARAMORA_DEVICE_LATE_AT 2 300
one_fault copy 400 PARAMORA_DEVICE_COPY_AT 1 30

if [ "${#faults[@]}" -gt 0 ]; then
    printf 'FAIL: %s\n' "${faults[@]}"
    exit 1
fi
echo "PASS"
