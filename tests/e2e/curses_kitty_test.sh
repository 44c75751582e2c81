#!/usr/bin/env bash
# coopwell-curses with the kitty keyboard protocol, on a pseudo-terminal played by curses_pty:
# keys held while down where the terminal answers the protocol's query, latching where it does
# not, and the enhancement popped on every way out (see curses_pty.cpp).
source "$(dirname "$0")/lib.sh"
e2e_init curses_kitty

pty="$COOPWELL_BIN_DIR/tests/e2e/curses_pty"
[[ -x $pty ]] || e2e_fail "$pty is not built"
"$pty" "$(e2e_program curses)" || e2e_fail "see above"
