#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the terminal need, if any is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libarchive-dev zlib1g-dev libncurses-dev libcli11-dev
          nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev unzip libarchive-tools
          tmux console-data zlib1g-dev libpng-dev libsdl2-dev libx11-dev xvfb xdotool x11-apps
          libasound2-dev help2man clang libclang-rt-14-dev strace dosfstools mtools
          libunicorn-dev nasm libsodium-dev python3-dbf)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
        || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
