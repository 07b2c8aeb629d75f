#!/usr/bin/env bash
# Runs the same fresh line-simulation scripts on two builds and tells what a change did: the
# failing scripts of each by reason, side by side, and each script that one fails and the other
# passes, with why it fails.
#   tools/line-simulation-compare.sh <build before> <build after> <first seed> [scripts]
# Each build is a folder holding tests/link_tests (a copy works: the run does not rebuild it).
# Defaults: 300000 scripts.
set -euo pipefail

(( $# >= 3 )) || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
before=$1 after=$2 first=$3 scripts=${4:-300000}
here=$(dirname "$0")
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

for side in before after; do
    # A run with failing scripts exits 1: its summary is what is read.
    bash "$here/line-simulation.sh" "${!side}" "$scripts" "$first" >"$out/$side" 2>&1 || true
    grep -q ' failing$' "$out/$side" || { echo "the $side build's run ended without its verdict:" >&2; tail -n 20 "$out/$side" >&2; exit 1; }
done

failingOf() { sed -n '/^failing:/{n;p}' "$out/$1" | tr ' ' '\n' | grep . | sort || true; }
# Why a script fails on a build: the reasons its replay's summary gives.
why()
{
    PARAMORA_SIM_SEED=$2 "$1/tests/link_tests" --gtest_filter='LineSimulation.Scripts*' 2>&1 |
        sed -n 's/^  \([a-z][^:]*\): 1 scripts$/\1/p' | paste -sd ';' -
}

echo "$scripts scripts from 2:$first: $(grep -m1 ' failing$' "$out/before" | cut -d' ' -f3) failing before," \
    "$(grep -m1 ' failing$' "$out/after" | cut -d' ' -f3) after"
join -t: -a1 -a2 -e 0 -o 0,1.2,2.2 \
    <(grep ': [0-9]* scripts$' "$out/before" | sed 's/^  //; s/ scripts$//' | sort) \
    <(grep ': [0-9]* scripts$' "$out/after" | sed 's/^  //; s/ scripts$//' | sort) |
    awk -F: '{printf "  %-40s %5d %5d\n", $1, $2, $3}'
echo "passing now (why they failed before):"
comm -23 <(failingOf before) <(failingOf after) | while read -r name; do echo "  $name: $(why "$before" "$name")"; done
echo "failing now (why):"
comm -13 <(failingOf before) <(failingOf after) | while read -r name; do echo "  $name: $(why "$after" "$name")"; done
