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
source "$(dirname "$0")/p0_0_rows.sh"
x11_require
x11_start

stop_s=10
slower_allowed_ms=5000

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

end_with_faults
