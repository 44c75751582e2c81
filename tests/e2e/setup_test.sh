#!/usr/bin/env bash
# tools/setup.sh as a new user meets it, with apt-get, dpkg-query and id played by stubs: without
# root it names the command to run "as root:" (a minimal Debian has no sudo) and installs
# nothing; as root it says what it does at each step and lets apt show its progress; with
# everything installed it says nothing.
source "$(dirname "$0")/lib.sh"
e2e_init setup

stubs=$E2E_TMP/bin
mkdir -p "$stubs"
# id -u prints $STUB_UID; dpkg-query knows only the packages listed in $STUB_INSTALLED;
# apt-get appends its arguments to apt.log and prints a line of progress.
cat >"$stubs/id" <<'STUB'
#!/bin/sh
[ "$1" = -u ] && echo "$STUB_UID"
STUB
cat >"$stubs/dpkg-query" <<'STUB'
#!/bin/sh
for p in $STUB_INSTALLED; do
  [ "$p" = "$3" ] && { echo "install ok installed"; exit 0; }
done
exit 1
STUB
cat >"$stubs/apt-get" <<'STUB'
#!/bin/sh
echo "$*" >>"$STUB_LOG"
echo "apt progress: $1"
STUB
chmod +x "$stubs"/*

# setup UID INSTALLED ARGS...: runs tools/setup.sh with the stubs; sets status, out and err.
setup() {
  local uid=$1 installed=$2
  shift 2
  rm -f "$E2E_TMP/apt.log"
  status=0
  PATH="$stubs:$PATH" STUB_UID=$uid STUB_INSTALLED=$installed STUB_LOG=$E2E_TMP/apt.log \
    "$COOPWELL_SRC_DIR/tools/setup.sh" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
  out=$(<"$E2E_TMP/out")
  err=$(<"$E2E_TMP/err")
}
all_but_cmake="ninja-build g++ make pkg-config libsdl1.2-compat-dev libglew-dev libgl-dev libncurses-dev libpng-dev zlib1g-dev libgif-dev libx11-dev libegl-dev"

# Not root, cmake missing: one line naming the command, no sudo, nothing run.
setup 1000 "$all_but_cmake"
e2e_expect_eq "$status" 1 "not root: exit status"
e2e_expect_eq "$err" "coopwell: missing packages; as root: apt-get install --no-install-recommends cmake" \
  "not root: the message"
[[ $err != *sudo* ]] || e2e_fail "not root: the message mentions sudo"
[[ ! -e $E2E_TMP/apt.log ]] || e2e_fail "not root: apt-get ran: $(<"$E2E_TMP/apt.log")"

# Root: a line before each step, apt's own output shown, and the missing package installed.
setup 0 "$all_but_cmake"
e2e_expect_eq "$status" 0 "root: exit status"
want="coopwell: missing packages: cmake
coopwell: updating the package lists (apt-get update)
apt progress: update
coopwell: installing 1 packages (apt-get install)
apt progress: install
coopwell: packages installed"
e2e_expect_eq "$out" "$want" "root: the progress lines"
e2e_expect_eq "$(<"$E2E_TMP/apt.log")" "update -q
install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 cmake" "root: apt-get's commands"

# Nothing missing: silent, and apt-get is not run.
setup 1000 "cmake $all_but_cmake"
e2e_expect_eq "$status:$out:$err" "0::" "nothing missing"
[[ ! -e $E2E_TMP/apt.log ]] || e2e_fail "nothing missing: apt-get ran"

# A wrong option is refused.
setup 1000 "" --bogus
e2e_expect_eq "$status" 2 "--bogus: exit status"
[[ $err == usage:* ]] || e2e_fail "--bogus: no usage line but: $err"
echo PASS
