#!/usr/bin/env bash
# Installs the Debian packages coopwell needs, when they are missing.
#   tools/setup.sh          what building and playing need
#   tools/setup.sh --test   also what the tests need
#   tools/setup.sh --web    also what the web page needs: Emscripten (whose optimiser needs
#                           node-acorn), and for its tests Chromium and Node's WebSocket client
# The options combine (tools/setup.sh --test --web).
# As root it installs through apt-get, showing apt's progress; otherwise it stops with the one
# command to run as root.
set -euo pipefail

packages=(cmake ninja-build g++ make pkg-config libsdl1.2-compat-dev libglew-dev libgl-dev
          libncurses-dev libpng-dev zlib1g-dev libgif-dev libx11-dev libegl-dev)
for option in "$@"; do
  case $option in
    --test)
      packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool tmux
                 x11-apps libxtst-dev libxdamage-dev netpbm libgl1-mesa-dri libegl-mesa0
                 desktop-file-utils dpkg-dev file lintian clang-format-14 shellcheck ffmpeg)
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
  # A minimal Debian has no sudo: name the command, not how to become root.
  echo "coopwell: missing packages; as root: apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
echo "coopwell: missing packages: ${missing[*]}"
echo "coopwell: updating the package lists (apt-get update)"
apt-get update -q
echo "coopwell: installing ${#missing[@]} packages (apt-get install)"
apt-get install -y -q --no-install-recommends -o Dpkg::Use-Pty=0 "${missing[@]}"
echo "coopwell: packages installed"
