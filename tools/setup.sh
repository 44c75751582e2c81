#!/usr/bin/env bash
# Installs the Debian packages coopwell needs, when they are missing.
#   tools/setup.sh          what building and playing need
#   tools/setup.sh --test   also what the tests need
#   tools/setup.sh --web    also what the web page needs: Emscripten (whose optimiser needs
#                           node-acorn), and for its tests Chromium and Node's WebSocket client
# The options combine (tools/setup.sh --test --web).
# As root it installs through apt-get; otherwise it stops with the one command to run.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl1.2-compat-dev libglew-dev libgl-dev libncurses-dev)
for option in "$@"; do
  case $option in
    --test)
      packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool tmux
                 x11-apps libx11-dev libxtst-dev netpbm libgl1-mesa-dri desktop-file-utils dpkg-dev file)
      ;;
    --web) packages+=(emscripten node-acorn nodejs python3 chromium node-ws) ;;
    *)
      echo "usage: tools/setup.sh [--test] [--web]" >&2
      exit 2
      ;;
  esac
done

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
