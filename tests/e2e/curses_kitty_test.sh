#!/usr/bin/env bash
# coopwell-curses with the kitty keyboard protocol, on a pseudo-terminal played by curses_pty:
# keys held while down where the terminal answers the protocol's query, latching where it does
# not, and the enhancement popped on every way out (see curses_pty.cpp).
set -euo pipefail
source "$(dirname "$0")/curses_lib.sh"

pty="$COOPWELL_BIN_DIR/tests/e2e/curses_pty"
[[ -x $pty ]] || fail "$pty is not built"
"$pty" "$CURSES"
