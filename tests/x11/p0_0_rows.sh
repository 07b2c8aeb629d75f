# Sourced after session.sh by checks that read all of P0.0 (25 rows) from the program with its
# simulated Zr12 (paramora_with_device, every register holding its own address) and judge which
# value each row took, from the log: for every row ("Читаем параметр") the register its first
# request asks for and the register word it showed ("Значение регистра"); a row without one was
# marked failed. Faults found are added to `faults`.
PARAMORA_BINARY=${PARAMORA_WITH_DEVICE:-}
rows=25
faults=()

count_since() { tail -c +$((1 + $1)) Paramora.log | grep -ac "$2" || true; }
log_size() { if [ -e Paramora.log ]; then wc -c <Paramora.log; else echo 0; fi; }
now_ms() { echo $(($(clock_now_us) / 1000)); }

# P0.0 in the tree: the first subgroup under "Группа P0", which the tree shows opened. Only what the
# program in hand logged tells what its tree shows: an earlier one's last line is not its state.
show_p0_0() {
    local mark
    mark=$(log_size)
    if ! tail -c +$((1 + ${PROGRAM_MARK:-0})) Paramora.log | grep -a "#Tree_Parameters" | tail -n1 | grep -q "= Группа P0"; then  # (a click on the item shown changes nothing)
        xdotool mousemove $((X + 128)) $((Y + 73)) click 1
        x11_wait_until "the tree did not show P0" sh -c "tail -c +$((1 + mark)) Paramora.log | grep -aq '#Tree_Parameters = Группа P0'"
    fi
    xdotool key Down
    x11_wait_until "the tree did not show P0.0" sh -c "tail -c +$((1 + mark)) Paramora.log | grep -aq '#Tree_Parameters = P0\.0'"
    x11_wait_still
}

# Starts the program (the device as the environment given says), connects and shows P0.0.
start_with_device() {
    PROGRAM_MARK=$(log_size)
    x11_start_program
    x11_connect_only_port
    x11_geometry "$MAIN_WINDOW"
    show_p0_0
}

# Clicks "Прочитать" and sets READ_MARK to the log's length then; READ_CLICKED to the time.
click_read() {
    READ_OVER=0
    READ_MARK=$(log_size)
    READ_CLICKED=$(now_ms)
    xdotool mousemove $((X + 73)) $((Y + 555)) click 1
}

# Waits until the read has begun all its rows and then takes a click on the tree, which it does as
# soon as the read is over, up to $1 s after the click; sets READ_MS to the time from the click,
# and READ_OVER to 1. False where the read is not over by then.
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
    READ_OVER=1
}

# The rows of the read since READ_MARK, one a line: its code, the register its first request asks
# for ("-" before it asked), and the register word it showed, "failed", or "unfinished" for the
# row in hand where the read was not over.
read_rows() {
    tail -c +$((1 + READ_MARK)) Paramora.log | tr -d '\r' | sed 's/^[^=]*= //' |
        awk -v over="$READ_OVER" '
            function hex(text,   n, i) {
                for (i = 1; i <= length(text); ++i) n = 16 * n + index("0123456789ABCDEF", substr(text, i, 1)) - 1
                return n
            }
            function flush() { if (code != "") print code, (register == "" ? "-" : register), (value == "" ? "failed" : value) }
            /^Читаем параметр: / { flush(); code = $3; register = ""; value = "" }
            /^Запрос [0-9]+: / && code != "" && register == "" { register = hex($5 $6) }
            /^Значение регистра: / && code != "" { value = $3 }
            END { if (!over && value == "") value = "unfinished"; flush() }'
}

# The rows of the read since READ_MARK whose exchange showed a reply of these bytes (as the trace
# writes them, a blank after each), on one line: where a copy of an answer showed.
rows_with_reply() {
    tail -c +$((1 + READ_MARK)) Paramora.log | tr -d '\r' | sed 's/^[^=]*= //' |
        awk -v bytes=": $1" '
            /^Читаем параметр: / { code = $3 }
            !/^Запрос / && code != "" && index($0, bytes) > 0 { print code }' | sort -u | tr '\n' ' '
}

# Judges the read of case $1: every row shows its register's own value or failed, and only the
# rows $2 names may fail.
judge_rows() {
    local name=$1 allowed=$2 listed wrong failed
    listed=$(read_rows)
    echo "$name: the rows (code, register, shown):"
    sed 's/^/    /' <<<"$listed"
    wrong=$(awk '$3 != "failed" && $3 != "unfinished" && $3 != $2' <<<"$listed" | wc -l)
    failed=$(awk -v allowed=" $allowed " '$3 == "failed" && index(allowed, " " $1 " ") == 0' <<<"$listed" | wc -l)
    echo "$name: $wrong of $rows rows show another register's value; $failed failed besides $allowed"
    [ "$(wc -l <<<"$listed")" = "$rows" ] || faults+=("$name: $(wc -l <<<"$listed") rows read, not $rows")
    [ "$wrong" = 0 ] || faults+=("$name: $wrong of $rows rows show another register's value")
    [ "$failed" = 0 ] || faults+=("$name: $failed rows failed besides $allowed")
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

# Ends the check: PASS, or each fault found.
end_with_faults() {
    if [ "${#faults[@]}" -gt 0 ]; then
        printf 'FAIL: %s\n' "${faults[@]}"
        exit 1
    fi
    echo "PASS"
}
