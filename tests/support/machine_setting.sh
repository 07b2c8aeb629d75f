# The kernel's protections of shared sticky folders (fs.protected_symlinks, fs.protected_regular)
# are the machine's settings, and every test run on the machine (another clone's suite, the
# sanitizer build's) may look at one at the same time. A check that reads or switches one runs
# whole under an exclusive flock(2) on the setting's own file under /proc/sys/fs, which the C++
# tests take too (tests/support/protected_folders.h) and which leaves no file anywhere. flock(1)
# holds it itself (-o), so no program the check starts inherits it: one that outlived the check
# would keep it from every later run. It waits blocked in the kernel, so it takes its turn the
# moment the holder lets go.

# hold_machine_setting SETTING SCRIPT [ARGUMENT...]: runs the check SCRIPT again under the lock and
# ends with its exit code; in that run it returns at once. Waits by the clock, at most the seconds
# PARAMORA_SETTING_LOCK_WAIT says (ctest sets it below the check's own time limit) or, in a check
# run by hand, as long as ctest would have it wait, and then says who held the lock.
hold_machine_setting() {
    local setting=$1 status=0 wait=${PARAMORA_SETTING_LOCK_WAIT:-$(setting_lock_wait_of_ctest)}
    shift
    [ "${PARAMORA_HELD_SETTING:-}" = "$setting" ] && return 0
    [[ "$wait" =~ ^[0-9]+$ ]] || { echo "no number of seconds to wait for the lock (PARAMORA_SETTING_LOCK_WAIT, or setting_lock_wait in tests/CMakeLists.txt): '$wait'"; exit 1; }
    PARAMORA_HELD_SETTING=$setting flock -o -w "$wait" -E 75 "/proc/sys/fs/$setting" bash "$@" || status=$?
    [ "$status" != 75 ] ||
        echo "FAIL: fs.$setting was not free for $wait s: held by $(lock_holders "/proc/sys/fs/$setting")"
    exit "$status"
}

# The wait ctest gives the checks: setting_lock_wait in tests/CMakeLists.txt, its one place.
setting_lock_wait_of_ctest() {
    sed -n 's/^set(setting_lock_wait \([0-9]*\))$/\1/p' "$(dirname "${BASH_SOURCE[0]}")/../CMakeLists.txt"
}

# lock_holders FILE: who holds a flock(2) on FILE, from /proc/locks ("pid N (command line)" each),
# where the file is named MAJOR:MINOR:INODE, the device's numbers in hex.
lock_holders() {
    local device inode id kind pid file holders=""
    device=$(stat -c %d "$1")
    inode=$(stat -c %i "$1")
    id=$(printf '%02x:%02x:%s' $(((device >> 8) & 0xfff)) $(((device & 0xff) | ((device >> 12) & 0xfff00))) "$inode")
    while read -r _ kind _ _ pid file _; do
        [ "$kind" = FLOCK ] && [ "$file" = "$id" ] || continue  # "->" marks a waiter
        holders+="${holders:+, }pid $pid ($({ tr '\0' ' ' <"/proc/$pid/cmdline" || echo gone; } 2>/dev/null | sed 's/ $//'))"
    done </proc/locks
    echo "${holders:-nobody listed}"
}
