#!/usr/bin/env bash
# The window layer's test of input the X server sent while some was held but which the program read
# only after a question it opened was up: that input reaches the question. Only an X server shows
# it; no window manager is needed.
X11_WM=none
source "$(dirname "$0")/session.sh"
x11_require
[ -x "${PARAMORA_PLATFORM_TESTS:-}" ] || { echo "PARAMORA_PLATFORM_TESTS does not name the window layer's tests"; exit 1; }
x11_start
"$PARAMORA_PLATFORM_TESTS" --gtest_filter='UnreadInputTest.*' >"$X11_DIR/tests.log" 2>&1 || true
grep -v "^QStandardPaths" "$X11_DIR/tests.log"
grep -q "^\[  PASSED  \] 1 test\.$" "$X11_DIR/tests.log" || x11_fail "the unread input test did not run and pass"
grep -q "SKIPPED" "$X11_DIR/tests.log" && x11_fail "the unread input test was skipped"
echo "PASS"
