#!/usr/bin/env bash
# In a shared sticky folder (as /tmp is) of a third user, the settings file, a parameter file and a
# CSV file are another user's files that anyone may write. The real program, run there by an
# ordinary user, writes into none of them: with fs.protected_regular on, the kernel refuses that
# user's `echo >` to them, and each save shows the error box of a refused save ("Сохранить" of the
# parameter file, "Экспорт в CSV" over the CSV file, the settings at the close box). Each file
# stays byte for byte as it was and the other user's, and no other file appears but the user's log.
source "$(dirname "$0")/session.sh"
x11_require setpriv
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to plant another user's files"; exit 77; }
hold_machine_setting protected_regular "$0"
x11_start
x11_turn_on_setting protected_regular
x11_write_settings
printf '\xEF\xBB\xBF[General]\r\nModel = ПЧ Tovik Zr12\r\n[Parameter Set]\r\nP0.0.05 = 2500\r\n' >doc.pmr
printf '\xFF\xFEo\0t\0h\0e\0r\0\r\0\n\0' >doc.csv
for file in Paramora.ini doc.pmr doc.csv; do cp "$file" "$X11_DIR/before.$file"; done
chown 1234:1234 Paramora.ini doc.pmr doc.csv && chmod 666 Paramora.ini doc.pmr doc.csv
chown 4321:4321 . && chmod 1777 .
x11_as_user sh -c 'echo x >>doc.pmr' 2>/dev/null && x11_fail "the kernel lets the user write another user's file here"
x11_start_program_as_user

# Answers the error box of a refused save, once its screenshot is taken.
answer_error_box() {
    local box
    box=$(x11_wait_window "^Ошибка$") || x11_fail "no error box for the refused save of $1"
    x11_screenshot "sticky_folder_file_refused_$1"
    x11_activate "$box"
    xdotool key Return
    x11_wait_gone "^Ошибка$"
}

x11_file_open "$PWD/doc.pmr"
x11_menu 0 Down Down Return  # File, Save
answer_error_box parameter_file

x11_menu 0 Down Down Down Down Return  # File, Export to CSV
x11_wait_window "Экспорт в CSV" >/dev/null
xdotool key ctrl+a
xdotool type --delay 20 "$PWD/doc.csv"
xdotool key Return
QUESTION=$(x11_wait_window "^Внимание$") || x11_fail "no question before doc.csv would be replaced"
x11_activate "$QUESTION"
xdotool key Return  # "Да": replace it
answer_error_box csv

wmctrl -i -c "$MAIN_WINDOW"  # the close box: the settings are saved, then the program ends
answer_error_box settings
x11_wait_exit
[ "$PARAMORA_EXIT" = 0 ] || x11_fail "exit code $PARAMORA_EXIT"
for file in Paramora.ini doc.pmr doc.csv; do
    cmp -s "$file" "$X11_DIR/before.$file" || x11_fail "$file was written: $(cat -v "$file" | head -c 300)"
done
[ "$(stat -c %u Paramora.ini doc.pmr doc.csv | sort -u)" = 1234 ] || x11_fail "a file changed its owner"
[ "$(LC_ALL=C ls -A | tr '\n' ' ')" = "Paramora.ini Paramora.log doc.csv doc.pmr " ] ||
    x11_fail "unexpected files: $(ls -A | tr '\n' ' ')"
echo "PASS"
