#!/usr/bin/env bash
# The program run from a FAT stick (through fusefat, which stores no owner or mode and refuses any
# change of them): File, Open and Сохранить of a parameter file there, then the close box, which
# saves the settings file there. Both are rewritten with no error box and no other file left.
# Then a settings file of the stick bind-mounted over the one of a folder elsewhere: no rename can
# replace a mount point, so the close box writes it where it stands, and fusefat, which drops a write
# that follows a read or another write on the same descriptor and reports it done, must really hold
# the new settings when the program says nothing.
source "$(dirname "$0")/session.sh"
x11_require mkfs.fat fusefat
[ "$(id -u)" = 0 ] || { echo "SKIP: mounting an image needs root"; exit 77; }
[ -r /dev/fuse ] && [ -w /dev/fuse ] || { echo "SKIP: no /dev/fuse here"; exit 77; }
x11_start
mkfs.fat -C "$X11_DIR/stick.img" 8192 >/dev/null
mkdir stick elsewhere
own_start fusefat fusefat -f -o rw+ "$X11_DIR/stick.img" stick >"$X11_DIR/fusefat.log" 2>&1
# Unmounted, fusefat ends by itself; x11_stop ends it otherwise.
stick_stop() {
    cd /
    umount -l "$X11_DIR/work/elsewhere/Paramora.ini" 2>/dev/null || true
    umount -l "$X11_DIR/work/stick" 2>/dev/null || true
    x11_stop
}
trap stick_stop EXIT
x11_wait_until "the FAT image was not mounted" mountpoint -q stick
cd stick
x11_write_settings
printf '\xEF\xBB\xBF[General]\r\nModel = ПЧ Tovik Zr12\r\n[Parameter Set]\r\nP0.0.05 = 2500\r\n' >doc.pmr
for file in doc.pmr Paramora.ini; do cp "$file" "$X11_DIR/before.$file"; done
x11_save_doc_then_close fat_stick_saved

cmp -s Paramora.ini "$X11_DIR/before.Paramora.ini" && x11_fail "the settings were not saved"
tr -d '\r' <doc.pmr | grep -qx 'P0.0.05 = 2500' || x11_fail "the saved file lost its value"
[ "$(LC_ALL=C ls -A | tr '\n' ' ')" = "Paramora.ini Paramora.log doc.pmr " ] || x11_fail "unexpected files: $(ls -A | tr '\n' ' ')"

cd ../elsewhere
x11_write_settings
cp Paramora.ini ../stick/bound.ini
cp Paramora.ini "$X11_DIR/before.bound.ini"
mount --bind ../stick/bound.ini Paramora.ini || { echo "SKIP: no bind mount here"; exit 77; }
x11_start_program
wmctrl -i -c "$MAIN_WINDOW"  # the close box: the settings are saved, then the program ends
x11_wait_exit
[ "$PARAMORA_EXIT" = 0 ] || x11_fail "exit code $PARAMORA_EXIT"
umount Paramora.ini
# What the program wrote at its first close, but for the folder it names.
[ "$(grep -av '^FilePath = ' ../stick/bound.ini)" = "$(grep -av '^FilePath = ' ../stick/Paramora.ini)" ] ||
    x11_fail "the settings on the stick were not written, and no error said so: $(cat -v ../stick/bound.ini | head -c 300)"
[ "$(LC_ALL=C ls -A ../stick | tr '\n' ' ')" = "Paramora.ini Paramora.log bound.ini doc.pmr " ] ||
    x11_fail "unexpected files on the stick: $(ls -A ../stick | tr '\n' ' ')"
echo "PASS"
