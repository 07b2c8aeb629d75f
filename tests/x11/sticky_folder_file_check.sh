#!/usr/bin/env bash
# In a shared sticky folder (as /tmp is) of a third user, the settings file, a parameter file and a
# CSV file are another user's files that anyone may write. With fs.protected_regular on, the kernel
# refuses the user's own `echo >` to them, to root too: in a folder anyone may write at level 1, in
# one only its group may write at level 2. The real program writes into none of them, and hands
# none of them a new file either, as root could: each save shows the error box of a refused save
# ("Сохранить" and "Сохранить как" of the parameter file, "Экспорт в CSV" over the CSV file, the
# settings at the close box). Each file stays byte for byte as it was and the other user's, and no
# other file appears but the program's log. Run as an ordinary user in a folder anyone may write
# at level 1, and as root in a folder its group may write at level 2.
source "$(dirname "$0")/session.sh"
x11_require setpriv
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to plant another user's files"; exit 77; }
hold_machine_setting protected_regular "$0"
x11_start

# Answers the error box of a refused save, once its screenshot is taken.
answer_error_box() {
    local box
    box=$(x11_wait_window "^Ошибка$") || x11_fail "no error box for the refused save of $1"
    x11_screenshot "sticky_folder_file_refused_$1"
    x11_activate "$box"
    xdotool key Return
    x11_wait_gone "^Ошибка$"
}

# Answers "Да" to the question before a file is replaced.
replace_it() {
    local question
    question=$(x11_wait_window "^Внимание$") || x11_fail "no question before $1 would be replaced"
    x11_activate "$question"
    xdotool key Return
}

# refused_saves SAVER LEVEL MODE: SAVER (root or user) runs the program in a folder of that MODE, with
# fs.protected_regular at LEVEL.
refused_saves() {
    local saver=$1 level=$2 mode=$3 file
    mkdir "$X11_DIR/work/$saver" && cd "$X11_DIR/work/$saver"
    x11_turn_on_setting protected_regular "$level"
    x11_write_settings
    printf '\xEF\xBB\xBF[General]\r\nModel = ПЧ Tovik Zr12\r\n[Parameter Set]\r\nP0.0.05 = 2500\r\n' >doc.pmr
    printf '\xFF\xFEo\0t\0h\0e\0r\0\r\0\n\0' >doc.csv
    for file in Paramora.ini doc.pmr doc.csv; do cp "$file" "$X11_DIR/before.$saver.$file"; done
    chown 1234:1234 Paramora.ini doc.pmr doc.csv && chmod 666 Paramora.ini doc.pmr doc.csv
    chown 4321:65534 . && chmod "$mode" .
    if [ "$saver" = root ]; then
        sh -c 'echo x >>doc.pmr' 2>/dev/null && x11_fail "the kernel lets root write another user's file here"
        x11_start_program
    else
        x11_as_user sh -c 'echo x >>doc.pmr' 2>/dev/null && x11_fail "the kernel lets the user write another user's file here"
        x11_start_program_as_user
    fi

    x11_file_open "$PWD/doc.pmr"
    x11_menu 0 Down Down Return  # File, Save
    answer_error_box "${saver}_parameter_file"

    x11_menu 0 Down Down Down Return  # File, Save as
    x11_activate "$(x11_wait_window "Сохранить файл конфигурации")"
    xdotool key ctrl+a
    xdotool type --delay 20 "$PWD/doc.pmr"
    xdotool key Return
    replace_it doc.pmr
    answer_error_box "${saver}_save_as"

    x11_menu 0 Down Down Down Down Return  # File, Export to CSV
    x11_activate "$(x11_wait_window "Экспорт в CSV")"
    xdotool key ctrl+a
    xdotool type --delay 20 "$PWD/doc.csv"
    xdotool key Return
    replace_it doc.csv
    answer_error_box "${saver}_csv"

    wmctrl -i -c "$MAIN_WINDOW"  # the close box: the settings are saved, then the program ends
    answer_error_box "${saver}_settings"
    x11_wait_exit
    [ "$PARAMORA_EXIT" = 0 ] || x11_fail "exit code $PARAMORA_EXIT"
    for file in Paramora.ini doc.pmr doc.csv; do
        cmp -s "$file" "$X11_DIR/before.$saver.$file" || x11_fail "$saver wrote $file: $(cat -v "$file" | head -c 300)"
    done
    [ "$(stat -c %u Paramora.ini doc.pmr doc.csv | sort -u)" = 1234 ] || x11_fail "a file changed its owner"
    [ "$(stat -c %a Paramora.ini doc.pmr doc.csv | sort -u)" = 666 ] || x11_fail "a file changed its mode"
    [ "$(LC_ALL=C ls -A | tr '\n' ' ')" = "Paramora.ini Paramora.log doc.csv doc.pmr " ] ||
        x11_fail "unexpected files: $(ls -A | tr '\n' ' ')"
}

refused_saves user 1 1777
refused_saves root 2 1770
echo "PASS"
