#!/usr/bin/env bash
# A device that changes its pace does not start a chain of rows that take the row before's value:
# the program with its device (9600 baud, one request at a time, every register holding its own
# address; time-out 100 ms, 3 attempts) reads all of P0.0 with the device answering in 10 ms; the
# device is then slowed to 120 ms, sends its answer to the second request for P0.0.05 (0x0405)
# twice, 50 ms apart, and P0.0 is read again. Each row shows its register's own value or is marked
# failed, and only a copied row and a row its copy showed in may fail. Whether the chain starts
# depends on how soon after the copy the program asks the next row, so P0.0.11 and P0.0.17 are
# copied the same way. Here, not in the app's tests: the harness's program asks the next row a
# little sooner after the copy, and the device's late answer then comes after that row's time-out,
# which the program rightly puts in doubt.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/p0_0_rows.sh"
x11_require
x11_start

export PARAMORA_DEVICE_OWN_VALUES=1 PARAMORA_DEVICE_DELAY_FILE=device_delay \
    PARAMORA_DEVICE_COPY_AT=0x0405:2:50,0x040B:2:50,0x0411:2:50
echo 10 >device_delay
start_with_device
click_read
wait_read_end 120 || x11_fail "the read at 10 ms was not over within two minutes"
judge_rows "at 10 ms" ""

echo 120 >device_delay
sleep 0.1  # the device looks at the file every 10 ms
show_p0_0
click_read
wait_read_end 120 || x11_fail "the read at 120 ms was not over within two minutes"
# Its first row's first attempt timed out, or the device was not slowed yet.
first_outcome=$(tail -c +$((1 + READ_MARK)) Paramora.log |
    grep -am1 -e "Превышено время ожидания" -e "Значение регистра" || true)
[[ "$first_outcome" == *"Превышено время ожидания"* ]] ||
    x11_fail "the device had not slowed down when the second read began"
copies=""
for row in 05 11 17; do
    showed=$(rows_with_reply "01 03 02 04 $(printf %02X $((10#$row))) ")
    echo "P0.0.$row's answer, sent twice, showed in $showed"
    copies+="P0.0.$row $showed"
done
judge_rows "at 120 ms with copies" "$copies"
x11_end_program
end_with_faults
