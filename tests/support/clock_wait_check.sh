#!/usr/bin/env bash
# The shell checks' clock under every locale they run with: a Russian desktop writes the clock's
# fraction with a comma, which once broke every wait a check made while typing on it.
source "$(dirname "$0")/clock_wait.sh"
fail() { echo "FAIL: $*"; exit 1; }

check_clock() {
    local errors deadline start now
    errors=$( { clock_after_into deadline 0.3; wait_for 5 clock_passed "$deadline"; } 2>&1 )
    [ -z "$errors" ] || fail "$LANG: $errors"
    start=$(clock_now_us)
    now=$(clock_after 0)
    [[ $start =~ ^[0-9]{16}$ ]] || fail "$LANG: the clock reads '$start'"
    (( now >= start && now - start < 60000000 )) || fail "$LANG: now is $now, a moment after $start"
    clock_passed "$(clock_after -1)" || fail "$LANG: a second ago has not passed"
    ! clock_passed "$(clock_after 60)" || fail "$LANG: a minute from now has passed"
}

for locale in C.UTF-8 ru_RU.UTF-8; do
    LANG=$locale LC_ALL=$locale check_clock
done
echo PASS
