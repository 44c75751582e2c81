#!/usr/bin/env bash
# Installs the Debian packages coopwell needs, when they are missing.
#   tools/setup.sh          what building and playing need
#   tools/setup.sh --test   also what the tests need
# As root it installs through apt-get; otherwise it stops with the one command to run.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl1.2-compat-dev libglew-dev libgl-dev libncurses-dev)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool tmux
             x11-apps libx11-dev netpbm libgl1-mesa-dri desktop-file-utils dpkg-dev file)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -ne 0 ]]; then
  echo "coopwell: missing packages; run: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "coopwell: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
