# The kernel's protections of shared sticky folders (fs.protected_symlinks, fs.protected_regular)
# are the machine's settings, and every test run on the machine (another clone's suite, the
# sanitizer build's) may look at one at the same time. A check that reads or switches one runs
# whole under an exclusive flock(2) on the setting's own file under /proc/sys/fs, which the C++
# tests take too (tests/support/protected_folders.h) and which leaves no file anywhere. flock(1)
# holds it itself (-o), so no program the check starts inherits it: one that outlived the check
# would keep it from every later run.

# hold_machine_setting SETTING SCRIPT [ARGUMENT...]: runs the check SCRIPT again under the lock and
# ends with its exit code; in that run it returns at once. Waits by the clock, ten minutes at most.
hold_machine_setting() {
    local setting=$1 status=0
    shift
    [ "${PARAMORA_HELD_SETTING:-}" = "$setting" ] && return 0
    PARAMORA_HELD_SETTING=$setting flock -o -w 600 -E 75 "/proc/sys/fs/$setting" bash "$@" || status=$?
    [ "$status" != 75 ] || echo "FAIL: another test run held fs.$setting for ten minutes"
    exit "$status"
}
