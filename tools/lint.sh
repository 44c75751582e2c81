#!/usr/bin/env bash
# The sources' form, checked by ./run-tests before anything is built:
#   - every C++ source and header as clang-format 14 (Debian 12's) writes it with .clang-format;
#     a newer or older clang-format formats a few things differently, so the version is pinned;
#   - every shell script clean under shellcheck (settings in .shellcheckrc).
#   tools/lint.sh          checks, listing what is wrong
#   tools/lint.sh --fix    formats the C++ files in place (shell scripts are fixed by hand)
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=clang-format-14
command -v "$clang_format" >/dev/null || {
  echo "lint: $clang_format is not installed (tools/setup.sh --test)" >&2
  exit 1
}
command -v shellcheck >/dev/null || {
  echo "lint: shellcheck is not installed (tools/setup.sh --test)" >&2
  exit 1
}

mapfile -t sources < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == "--fix" ]]; then
  "$clang_format" -i "${sources[@]}"
  exit 0
fi

failed=0
if ! "$clang_format" --dry-run --Werror "${sources[@]}"; then
  echo "lint: C++ files not formatted; tools/lint.sh --fix formats them" >&2
  failed=1
fi

# Shell scripts: the *.sh files and the extension-less ones that start with a shell's #!.
scripts=()
while IFS= read -r f; do
  if [[ $f == *.sh ]] || head -n1 "$f" | grep -qE '^#!.*\b(ba)?sh\b'; then
    scripts+=("$f")
  fi
done < <(git ls-files)
# A few scripts to each shellcheck, as many at once as there are processors: most of lint's time.
if ! printf '%s\0' "${scripts[@]}" | xargs -0 -n 8 -P "$(nproc)" shellcheck; then
  echo "lint: shellcheck found the problems above" >&2
  failed=1
fi

if ((failed)); then
  exit 1
fi
echo "lint: ${#sources[@]} C++ files formatted, ${#scripts[@]} shell scripts clean"
