# Waiting by the clock, for shell checks: a machine busy with other builds makes every pass of a
# polling loop slower, so a wait counted in passes lasts many times what it says. The loop starts
# no process of its own (a busy machine is slow to start each one), only the command it runs.
#
# WAIT_DEADLINE, where set (a time from clock_after), ends every wait at the latest then: a check
# that has a time of its own ends each wait within it, and its failure says which wait it was.

# Runs a command every tenth of a second until it succeeds (0) or SECONDS (may have a fraction)
# have passed by the clock, or WAIT_DEADLINE has (1). The command is tried once more at the end.
wait_for() {
    local deadline
    clock_after_into deadline "$1"
    shift
    [ -z "${WAIT_DEADLINE:-}" ] || [ "$deadline" -le "$WAIT_DEADLINE" ] || deadline=$WAIT_DEADLINE
    until "$@" >/dev/null 2>&1; do
        clock_passed "$deadline" && { "$@" >/dev/null 2>&1; return; }
        sleep 0.1
    done
}

# The clock in microseconds since the epoch. Bash writes its fraction with the locale's decimal
# mark, a comma under LANG=ru_RU.UTF-8 (the checks that type on a Russian desktop set it). The
# waits below read it in place, so that a pass of their loop starts no subshell.
clock_now_us() { echo "${EPOCHREALTIME//[!0-9]/}"; }

# Sets the variable named $1 to the time SECONDS ($2) from now, in microseconds since the epoch.
clock_after_into() {
    local whole=${2%.*} fraction=0
    [[ "$2" == *.* ]] && fraction=${2#*.}
    printf -v fraction '%-6.6s' "$fraction"
    fraction=${fraction// /0}
    printf -v "$1" '%s' $((${EPOCHREALTIME//[!0-9]/} + whole * 1000000 + 10#$fraction))
}

# Prints the time SECONDS from now in microseconds since the epoch.
clock_after() {
    local at
    clock_after_into at "$1"
    echo "$at"
}

# True once the clock has passed a time printed by clock_after.
clock_passed() { [ "${EPOCHREALTIME//[!0-9]/}" -ge "$1" ]; }
