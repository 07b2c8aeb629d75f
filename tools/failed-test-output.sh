#!/usr/bin/env bash
# Prints the last lines of what each test that failed in the last ctest run in the build folder
# given printed, after ctest's summary: a run whose output is read only from its end then still
# shows where and why each check failed.
set -uo pipefail
build=${1:?the build folder}
lines=${2:-40}
failed=$build/Testing/Temporary/LastTestsFailed.log
log=$build/Testing/Temporary/LastTest.log
[ -s "$failed" ] && [ -f "$log" ] || exit 0
while IFS=: read -r _ name; do
    echo "---- the end of what $name printed ----"
    awk -v name="$name" '
        $0 ~ "^[0-9]+/[0-9]+ Test: " && $3 == name { mine = 1; next }
        mine && /^Output:$/ { getline; taking = 1; next }
        taking && /^<end of output>$/ { exit }
        taking { print }
    ' "$log" | tail -n "$lines"
done <"$failed"
