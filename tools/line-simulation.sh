#!/usr/bin/env bash
# Runs many fresh line-simulation scripts spread over the processors and prints every failing one
# for replay (PARAMORA_SIM_SEED=<name>).
#   tools/line-simulation.sh [build-dir] [scripts] [first-seed]
# Defaults: build, 300000 scripts, a random first seed.
set -euo pipefail

build=${1:-build}
scripts=${2:-300000}
first=${3:-$(( (RANDOM * 32768 + RANDOM) % 900000000 + 100000 ))}
tests="$build/tests/link_tests"
[[ -x $tests ]] || { echo "no $tests: build the tests first" >&2; exit 2; }

jobs=$(nproc)
share=$(( (scripts + jobs - 1) / jobs ))
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "$scripts fresh scripts, 2:$first to 2:$((first + scripts - 1)), over $jobs processors"
started=$SECONDS
for ((j = 0; j < jobs; ++j)); do
    from=$((first + j * share))
    count=$(( scripts - j * share < share ? scripts - j * share : share ))
    (( count > 0 )) || break
    PARAMORA_SIM_FRESH=$from PARAMORA_SIM_SCRIPTS=$count \
        "$tests" --gtest_also_run_disabled_tests --gtest_filter='LineSimulation.*FreshScripts*' >"$out/$j" 2>&1 &
done
status=0
wait || status=1
for f in "$out"/*; do
    grep -q '\[  PASSED  \] 1 test' "$f" || status=1
done

# Each run prints its summary twice (as it goes and in its failure): the first is read.
summaries=$(for f in "$out"/*; do awk '/Failure$/ {exit} {print}' "$f"; done)
failing=$(grep -h 'failing (replay one' <<<"$summaries" | sed 's/.*PARAMORA_SIM_SEED=<name>)://' | tr ' ' '\n' | grep -v '^$' | sort -t: -k2 -n || true)
count=$(printf '%s' "$failing" | grep -c . || true)
echo "$(( SECONDS - started )) s, $count failing"
grep -h '^  [a-z].*: [0-9]* scripts$' <<<"$summaries" | sort | awk -F': ' '{n[$1] += $2} END {for (k in n) print k ": " n[k] " scripts"}' | sort
[[ -z $failing ]] || { echo "failing:"; echo "$failing" | tr '\n' ' '; echo; }
if (( status != 0 )) && [[ -z $failing ]]; then
    echo "a run ended without its verdict:" >&2
    tail -n 20 "$out"/* >&2
fi
exit $status
