#!/usr/bin/env bash
# The program stopped for a while (a suspended laptop) costs the time it was stopped and no more:
# read all of P0.0 from the program's own device (9600 baud, every register holding its own
# address, answering in 5 ms; time-out 100 ms, 3 attempts), the first frame of P0.0.05 lost, and
# the program stopped (SIGSTOP) 30 ms after that frame for 20 s, then continued. The process stops
# itself (PARAMORA_DEVICE_STOP_AT), at a moment no look from outside could hit. Each row shows its
# register's own value or is marked failed, only P0.0.05 may fail, and no row from P0.0.05 on is
# planned to wait on the line (the traced "Ожидание тишины на линии: N мс", or its "(по плану M мс)"
# where the machine woke the program late) longer than the rule ever waits for an answer,
# (2 × attempts + 1) time-outs, besides the stop. The read's time by the log's stamps, less the
# stop, is set beside what its trace accounts for, for information.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/p0_0_rows.sh"
x11_require
x11_start

stop_s=20
look_ms=100  # how often wait_for looks: the stop began at most this long before it was seen

program_stopped() {
    local stat
    read -r stat <"/proc/$PARAMORA_PID/stat" || return 1
    stat=${stat##*) }
    [ "${stat%% *}" = T ]
}

# The rows of the read since READ_MARK from P0.0.05 on, one a line: its code, the sum of its waits
# on the line as the program planned them and as they took, its time-outs and its replies' times
# ("-" for none), as the trace gives them.
rows_waits() {
    tail -c +$((1 + READ_MARK)) Paramora.log | tr -d '\r' | sed 's/^[^=]*= //' |
        awk '
            function flush() { if (code >= "P0.0.05") print code, planned, waits, timeouts, (replies == "" ? "-" : replies) }
            /^Читаем параметр: / { flush(); code = $3; planned = 0; waits = 0; timeouts = 0; replies = "" }
            /^Ожидание тишины на линии: / { waits += $5; planned += ($8 == "плану" ? $9 : $5) }
            /^Превышено время ожидания/ { ++timeouts }
            /^Ответ через / { replies = replies (replies == "" ? "" : ",") $3 }
            END { flush() }'
}

# The seconds between the log's stamps (dd/mm/yy hh:mm:ss) of the read's first row and its last line.
read_seconds() {
    tail -c +$((1 + READ_MARK)) Paramora.log | tr -d '\r' |
        grep -a -e "Читаем параметр" -e "Значение регистра" -e "Превышено время ожидания" | sed -n '1p;$p' |
        awk '{ split($2, t, ":"); s[NR] = t[1] * 3600 + t[2] * 60 + t[3] } END { print s[2] - s[1] }'
}

export PARAMORA_DEVICE_OWN_VALUES=1 PARAMORA_DEVICE_DELAY_MS=5 PARAMORA_DEVICE_LOST_AT=0x0405:1 \
    PARAMORA_DEVICE_STOP_AT=0x0405:1:30
for start in 1 2 3; do
    rm -f Paramora.log
    start_with_device
    click_read
    x11_wait_until "the program did not stop at P0.0.05's lost frame" program_stopped
    stopped_at=$(now_ms)
    # A machine that held the program up past the first attempt's time-out stopped it elsewhere.
    first_frame_out && [ "$ROW_OUT" = P0.0.05 ] && break
    x11_signal_program CONT
    echo "the program stopped past P0.0.05's first attempt: starting again"
    [ "$start" -lt 3 ] || x11_fail "in three starts the program never stopped within P0.0.05's first attempt"
    x11_end_program
done
sleep "$stop_s"
x11_signal_program CONT
stopped_ms=$(($(now_ms) - stopped_at + look_ms))
echo "the program was stopped for $stopped_ms ms at most, 30 ms after P0.0.05's first frame went out"
wait_timer_ms=$(x11_setting waitTimer)
attempts=$(x11_setting repeatCount)
longest_ms=$(((2 * attempts + 1) * wait_timer_ms))
if ! wait_read_end $((stop_s + 60)); then
    faults+=("the read was not over 60 s after the program was continued")
    x11_signal_program STOP  # held where it is, for its log to be judged
fi

judge_rows "stopped 20 s" P0.0.05
echo "the rows from P0.0.05 on (code, planned and traced waits in ms, time-outs, replies in ms):"
rows_waits | sed 's/^/    /'
while read -r code planned _; do
    allowed=$longest_ms why="the longest wait for an answer, $longest_ms ms"
    if [ "$code" = P0.0.05 ]; then
        allowed=$((longest_ms + stopped_ms)) why="the stop's $stopped_ms ms and $why"
    fi
    [ "$planned" -le "$allowed" ] || faults+=("$code was planned to wait $planned ms on the line, more than $why")
done < <(rows_waits)

accounted_ms=$(rows_waits | awk -v t="$wait_timer_ms" '{ sum += $3 + $4 * t } END { print sum }')
echo "the read took $(read_seconds) s by the log's stamps, $stopped_ms ms of them stopped; from P0.0.05 on the" \
    "traced waits and time-outs account for $accounted_ms ms (for information)"
[ "$READ_OVER" = 0 ] || x11_end_program
end_with_faults
