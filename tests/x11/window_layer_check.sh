#!/usr/bin/env bash
# The window layer's own tests that only an X server shows, on one with no window manager, so that
# nothing but what each test sends moves the focus: the focus hand-off (a disabled window given the
# focus by a WM_TAKE_FOCUS message hands it to the window it waits for, an enabled one keeps it, one
# the server keeps the focus on stays active),
# and input the server sent while some was held but read only once a question was up.
X11_WM=none
source "$(dirname "$0")/session.sh"
x11_require
[ -x "${PARAMORA_PLATFORM_TESTS:-}" ] || { echo "PARAMORA_PLATFORM_TESTS does not name the window layer's tests"; exit 1; }
x11_start
"$PARAMORA_PLATFORM_TESTS" --gtest_filter='FocusHandOffTest.*:UnreadInputTest.*' >"$X11_DIR/tests.log" 2>&1 || true
grep -v "^QStandardPaths" "$X11_DIR/tests.log"
grep -q "^\[  PASSED  \] 4 tests\.$" "$X11_DIR/tests.log" || x11_fail "the window layer's X tests did not all run and pass"
grep -q "SKIPPED" "$X11_DIR/tests.log" && x11_fail "the window layer's X tests were skipped"
echo "PASS"
