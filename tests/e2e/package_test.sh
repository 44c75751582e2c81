#!/usr/bin/env bash
# The Debian package as a player's machine gets it: built with cpack from the build tree, its
# control data and file list, the desktop entries, icons and manual page it carries, the same
# layout from `cmake --install`, and (as root) installing it with dpkg, running every installed
# program once and removing it again, so the machine is left as it was found.
#
# Environment: COOPWELL_BIN_DIR (a configured and built tree) and COOPWELL_SRC_DIR, as CTest
# sets them.
set -euo pipefail

: "${COOPWELL_SRC_DIR:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
: "${COOPWELL_BIN_DIR:=$COOPWELL_SRC_DIR/build}"

fail() {
    echo "FAIL: package: $*" >&2
    exit 1
}
note() { echo "package: $*"; }

for tool in cpack cmake dpkg dpkg-deb dpkg-parsechangelog dpkg-shlibdeps desktop-file-validate \
    file gzip lintian nm pngtopam readelf tmux; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed (tools/setup.sh --test)"
done
[[ -f "$COOPWELL_BIN_DIR/CPackConfig.cmake" ]] ||
    fail "no CPackConfig.cmake in $COOPWELL_BIN_DIR (configure and build it first)"

TMP=$(mktemp -d "${TMPDIR:-/tmp}/coopwell-package.XXXXXX") || fail "cannot make a temp dir"
TMUX_CMD=(tmux -L "coopwell-package-$$-$RANDOM" -f /dev/null)
installed=0
lintian_pid=

cleanup() {
    local status=$?
    [[ -n $lintian_pid ]] && kill "$lintian_pid" 2>/dev/null
    "${TMUX_CMD[@]}" kill-server 2>/dev/null || true
    if [[ $installed == 1 ]]; then
        if ! dpkg --purge coopwell >"$TMP/remove.log" 2>&1; then
            cat "$TMP/remove.log" >&2
            echo "FAIL: package: dpkg --purge coopwell failed; remove it by hand" >&2
            status=1
        fi
    fi
    rm -rf "$TMP"
    exit "$status"
}
trap cleanup EXIT
# A step that fails without a message of its own still says which one it was.
trap 'echo "FAIL: package: line $LINENO: $BASH_COMMAND (status $?)" >&2' ERR
trap 'exit 130' INT TERM

programs=(coopwell-sdl coopwell-gl coopwell-gl2 coopwell-curses)
window_programs=(coopwell-sdl coopwell-gl coopwell-gl2)
icon_sizes=(32 48 64 128)
declare -A usage=(
    [coopwell-sdl]="Usage: coopwell -123456789fa"
    [coopwell-gl]="Usage: coopwell -123456789f"
    [coopwell-gl2]="Usage: coopwell -123456789fs"
)

# ---- Build the package, in this test's own directory ----
# -B keeps cpack's staging tree (_CPack_Packages) out of the build tree.
if ! cpack --config "$COOPWELL_BIN_DIR/CPackConfig.cmake" -G DEB -B "$TMP/cpack" \
    >"$TMP/cpack.log" 2>&1; then
    cat "$TMP/cpack.log" >&2
    fail "cpack failed"
fi
debs=("$TMP"/cpack/*.deb)
[[ ${#debs[@]} == 1 && -f ${debs[0]} ]] || fail "cpack made ${#debs[@]} .deb files, want 1"
deb=${debs[0]}
note "built $(basename "$deb")"

# ---- Control data ----
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == coopwell ]] || fail "Package is [$(field Package)], want coopwell"
[[ $(field Section) == games ]] || fail "Section is [$(field Section)], want games"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] ||
    fail "Architecture is [$(field Architecture)]"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer [$(field Maintainer)] is not 'name <address>'"
[[ -n $(field Version) ]] || fail "no Version"
[[ $(field Description) == *coopwell-curses* ]] || fail "the description names no programs"

depends=$(field Depends)
note "Depends: $depends"
[[ -n $depends ]] || fail "empty Depends"
dep_names=()
IFS=',' read -ra deps <<<"$depends"
for dep in "${deps[@]}"; do
    # "libc6 (>= 2.34)" or "a | b": every alternative's name.
    IFS='|' read -ra alternatives <<<"$dep"
    for alt in "${alternatives[@]}"; do
        name=$(sed -E 's/^ *([^ (]+).*/\1/' <<<"$alt")
        [[ $name == *-dev ]] && fail "Depends names the development package $name"
        dep_names+=("$name")
    done
done
# The libraries the programs really link, each from its run-time package.
for want in 'libc6' 'libstdc\+\+6' 'libgl1' 'libglew[0-9.]+' 'libsdl1\.2.*' \
    '(libncurses[w0-9]*|libtinfo[0-9]+)' 'zlib1g' 'libgif[0-9]+'; do
    found=0
    for name in "${dep_names[@]}"; do
        [[ $name =~ ^${want}$ ]] && found=1
    done
    [[ $found == 1 ]] || fail "Depends has no package matching $want: [$depends]"
done

# ---- The file list ----
dpkg-deb -c "$deb" >"$TMP/contents" || fail "dpkg-deb -c failed"
# "perms owner size date time path [-> target]" -> "perms owner path [-> target]"
awk '{ $3 = $4 = $5 = ""; print }' "$TMP/contents" | tr -s ' ' >"$TMP/list"
has() { grep -qxF -- "$1" "$TMP/list" || fail "the package lacks [$1]"; }
for p in "${programs[@]}"; do
    has "-rwxr-xr-x root/root ./usr/games/$p"
done
has "-rw-r--r-- root/root ./usr/share/man/man6/coopwell.6.gz"
for p in "${programs[@]}"; do
    has "lrwxrwxrwx root/root ./usr/share/man/man6/$p.6.gz -> coopwell.6.gz"
done
for p in "${window_programs[@]}"; do
    has "-rw-r--r-- root/root ./usr/share/applications/$p.desktop"
done
for s in "${icon_sizes[@]}"; do
    has "-rw-r--r-- root/root ./usr/share/icons/hicolor/${s}x$s/apps/coopwell.png"
done
has "-rw-r--r-- root/root ./usr/share/doc/coopwell/copyright"
has "-rw-r--r-- root/root ./usr/share/doc/coopwell/changelog.gz"
# Nothing else: no build tools, test programs or headers slip into the package.
while read -r perms owner path _; do
    [[ $owner == root/root ]] || fail "$path is owned by $owner"
    [[ $perms == d* ]] && continue
    case $path in
    ./usr/games/coopwell-* | ./usr/share/man/man6/coopwell* | \
        ./usr/share/applications/coopwell-*.desktop | \
        ./usr/share/icons/hicolor/*/apps/coopwell.png | ./usr/share/doc/coopwell/copyright | \
        ./usr/share/doc/coopwell/changelog.gz) ;;
    *) fail "unexpected file in the package: $path" ;;
    esac
done <"$TMP/list"

# ---- What the files hold ----
root=$TMP/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"

for p in "${programs[@]}"; do
    info=$(file -b "$root/usr/games/$p")
    [[ $info == ELF*executable* || $info == ELF*shared\ object* ]] || fail "$p is [$info]"
    [[ $info == *", stripped"* ]] || fail "$p is not stripped: [$info]"
done

# Built with Debian's hardening: relocations read-only and bound at start, fortified libc calls.
for p in "${programs[@]}" coopwell-replay; do
    elf=$root/usr/games/$p
    # Read whole first: grep -q would leave the reader to die of SIGPIPE under pipefail.
    if ! { dynamic=$(readelf -d "$elf") && headers=$(readelf -lW "$elf") &&
        imports=$(nm -D "$elf"); }; then
        fail "cannot read $p's ELF headers"
    fi
    grep -Eq 'FLAGS.*\<(BIND_NOW|NOW)\>' <<<"$dynamic" || fail "$p is not linked with -z now"
    grep -q GNU_RELRO <<<"$headers" || fail "$p has no read-only relocations (-z relro)"
    grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$imports" || fail "$p calls no fortified libc function"
done

# ---- lintian, as the Debian archive runs it ----
# It takes a while: it looks at the package while the checks below run, and is heard at the end
# (lintian_verdict). No errors or warnings; and none of the tags for missing hardening or
# unstripped sections, which this lintian only reports as information.
lintian --fail-on error,warning --display-info --tag-display-limit 0 "$deb" >"$TMP/lintian" \
    2>"$TMP/lintian.err" &
lintian_pid=$!
lintian_verdict() {
    local lintian_status=0
    wait "$lintian_pid" || lintian_status=$?
    lintian_pid=
    if [[ $lintian_status != 0 ]]; then
        cat "$TMP/lintian" "$TMP/lintian.err" >&2
        fail "lintian found errors or warnings (status $lintian_status)"
    fi
    if grep -E 'hardening-|binary-has-unneeded-section|unstripped' "$TMP/lintian" >&2; then
        fail "lintian: the programs are not hardened or stripped as Debian builds them"
    fi
    note "lintian: $(wc -l <"$TMP/lintian") notes, no errors or warnings"
}

for p in "${window_programs[@]}"; do
    entry=$root/usr/share/applications/$p.desktop
    desktop-file-validate "$entry" >"$TMP/validate" 2>&1 || true
    [[ ! -s $TMP/validate ]] || { cat "$TMP/validate" >&2; fail "$p.desktop does not validate"; }
    grep -qx "Exec=$p" "$entry" || fail "$p.desktop does not start $p"
    grep -qx "Icon=coopwell" "$entry" || fail "$p.desktop has not the coopwell icon"
    grep -qx "Terminal=false" "$entry" || fail "$p.desktop is not Terminal=false"
    grep -qx "Categories=Game;ArcadeGame;" "$entry" || fail "$p.desktop categories"
done

for s in "${icon_sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${s}x$s/apps/coopwell.png
    info=$(file -b "$icon")
    [[ $info == "PNG image data, $s x $s, 8-bit/color RGBA, non-interlaced" ]] ||
        fail "${s}px icon is [$info]"
    # A full decode catches bad checksums and truncated data that `file` does not read.
    pngtopam -alpha "$icon" >"$TMP/alpha.pam" 2>"$TMP/png.err" ||
        fail "${s}px icon does not decode: $(cat "$TMP/png.err")"
    # Transparent at the rounded corners, opaque in the middle.
    header=$(($(stat -c %s "$TMP/alpha.pam") - s * s))  # one byte per pixel follows it
    corner=$(od -An -tu1 -j"$header" -N1 "$TMP/alpha.pam" | tr -d ' ')
    middle=$(od -An -tu1 -j"$((header + s * s / 2 + s / 2))" -N1 "$TMP/alpha.pam" | tr -d ' ')
    [[ $corner == 0 && $middle == 255 ]] || fail "${s}px icon alpha: corner $corner, middle $middle"
done

page=$root/usr/share/man/man6/coopwell.6.gz
gzip -t "$page" || fail "the manual page is not valid gzip"
[[ $(gzip -dc "$page" | head -1) == '.TH COOPWELL 6 '* ]] ||
    fail "the manual page is not in section 6"
for p in "${programs[@]}"; do
    [[ $(readlink -f "$root/usr/share/man/man6/$p.6.gz") == "$(readlink -f "$page")" ]] ||
        fail "$p.6.gz does not lead to coopwell.6.gz"
done
if command -v man >/dev/null 2>&1; then
    # As Debian's checks render it: any warning of groff fails.
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" \
        >/dev/null 2>"$TMP/man.err" || fail "man cannot render the page: $(cat "$TMP/man.err")"
    [[ ! -s $TMP/man.err ]] ||
        { cat "$TMP/man.err" >&2; fail "the manual page renders with warnings"; }
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | col -b >"$TMP/man.txt"
    for heading in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" ENVIRONMENT FILES \
        "SEE ALSO"; do
        grep -qx "$heading" "$TMP/man.txt" || fail "the manual page has no $heading section"
    done
    for p in "${programs[@]}"; do
        grep -q "^ *$p\b" "$TMP/man.txt" || fail "the manual page's synopsis lacks $p"
    done
    for word in SDL_VIDEODRIVER SDL_AUDIODRIVER DISPLAY LIBGL_ALWAYS_SOFTWARE; do
        grep -q "$word" "$TMP/man.txt" || fail "the manual page does not tell of $word"
    done
else
    note "man is not installed: the manual page's rendering is not checked"
fi

# The newest changelog entry is the release being packaged.
changelog=$root/usr/share/doc/coopwell/changelog.gz
gzip -dc "$changelog" >"$TMP/changelog" || fail "the changelog is not valid gzip"
logged=$(dpkg-parsechangelog -l "$TMP/changelog" -S Version 2>"$TMP/changelog.err") ||
    fail "the changelog does not parse: $(cat "$TMP/changelog.err")"
[[ $logged == "$(field Version)" ]] ||
    fail "the changelog's newest entry is $logged, the package is $(field Version)"

# ---- The same layout from cmake --install ----
cmake --install "$COOPWELL_BIN_DIR" --prefix "$TMP/prefix" >"$TMP/install.log" 2>&1 ||
    { cat "$TMP/install.log" >&2; fail "cmake --install failed"; }
(cd "$TMP/prefix" && find . ! -type d | sort) >"$TMP/installed"
(cd "$root/usr" && find . ! -type d | sort) >"$TMP/packaged"
diff "$TMP/packaged" "$TMP/installed" >&2 ||
    fail "cmake --install and the package hold different files (above: < package, > install)"

# ---- Installed on this machine ----
if [[ $(id -u) != 0 ]]; then
    note "not root: installing the package with dpkg is not tried"
    lintian_verdict
    echo PASS
    exit 0
fi
if [[ $(dpkg-query -W -f='${Status}' coopwell 2>/dev/null || true) == *" installed" ]]; then
    note "a coopwell package is already installed here: it is left alone and not tried"
    lintian_verdict
    echo PASS
    exit 0
fi

installed=1
dpkg -i "$deb" >"$TMP/dpkg.log" 2>&1 || { cat "$TMP/dpkg.log" >&2; fail "dpkg -i failed"; }
[[ $(dpkg-query -W -f='${Status}' coopwell) == "install ok installed" ]] ||
    fail "coopwell is not fully installed: $(dpkg-query -W -f='${Status}' coopwell)"
note "installed with dpkg"

for p in "${programs[@]}"; do
    [[ -x /usr/games/$p ]] || fail "/usr/games/$p is not installed"
    ! ldd "/usr/games/$p" | grep 'not found' || fail "$p misses libraries"
done
# A player finds the programs on the games path and their manual page by their names.
for p in "${programs[@]}"; do
    [[ $(PATH=/usr/bin:/bin:/usr/games command -v "$p") == /usr/games/$p ]] ||
        fail "$p is not found on a PATH with /usr/games"
    if command -v man >/dev/null 2>&1; then
        # man follows the name's link to the one page.
        [[ $(readlink -f "$(man -w "$p" 2>/dev/null)") == /usr/share/man/man6/coopwell.6.gz ]] ||
            fail "man -w $p: [$(man -w "$p" 2>&1)]"
    fi
done

# The window programs print their usage line and stop before opening any window.
for p in "${window_programs[@]}"; do
    status=0
    out=$(env -u DISPLAY "/usr/games/$p" -h 2>"$TMP/err") || status=$?
    [[ $status == 0 ]] || fail "$p -h: exit status $status"
    # The usage line, then the recording options.
    [[ $(head -1 <<<"$out") == "${usage[$p]}" ]] || fail "$p -h printed [$out], want [${usage[$p]}]"
    [[ $out == *"--record FILE"*"--replay FILE"*"--timedemo FILE"* ]] ||
        fail "$p -h does not list the recording options: [$out]"
    [[ $out == *"p pause"*"F11 or Alt+Enter"* ]] || fail "$p -h does not list the keys: [$out]"
    [[ ! -s $TMP/err ]] || fail "$p -h wrote to standard error: $(cat "$TMP/err")"
done

# The terminal program takes no options: start it at 40 x 25 and quit it with "q".
"${TMUX_CMD[@]}" new-session -d -x 40 -y 25 -s game \
    "/usr/games/coopwell-curses; echo \$? > $TMP/curses.status; sleep 30"
"${TMUX_CMD[@]}" set-option -t game -g status off >/dev/null
first=0
for _ in $(seq 100); do
    # Every layout's bottom wall is on line 23.
    if "${TMUX_CMD[@]}" capture-pane -p -t game | sed -n 24p | grep -q '=='; then
        first=1
        break
    fi
    sleep 0.05
done
[[ $first == 1 ]] || fail "the installed coopwell-curses drew no first frame"
"${TMUX_CMD[@]}" send-keys -t game q
for _ in $(seq 100); do
    [[ -s $TMP/curses.status ]] && break
    sleep 0.05
done
[[ -s $TMP/curses.status ]] || fail "the installed coopwell-curses did not quit on q"
[[ $(cat "$TMP/curses.status") == 0 ]] ||
    fail "the installed coopwell-curses ended with status $(cat "$TMP/curses.status")"
"${TMUX_CMD[@]}" kill-server 2>/dev/null || true

# ---- Removed again ----
dpkg --purge coopwell >"$TMP/dpkg.log" 2>&1 ||
    { cat "$TMP/dpkg.log" >&2; fail "dpkg --purge failed"; }
installed=0
for p in "${programs[@]}"; do
    [[ ! -e /usr/games/$p ]] || fail "/usr/games/$p is still there after removal"
done
[[ ! -e /usr/share/man/man6/coopwell.6.gz && ! -e /usr/share/applications/coopwell-sdl.desktop ]] ||
    fail "files are left after removal"
note "removed again"
lintian_verdict
echo PASS
