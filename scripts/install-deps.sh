#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what Veltrop needs to build and test on Debian 12 / Ubuntu 22.04+.
# Quick when everything is already there. As root it runs apt-get; otherwise it
# prints the exact command to run.
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format-14 clang-tidy-14
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  qt6-webchannel-dev qt6-multimedia-dev qt6-svg-dev libqt6svg6 libqt6opengl6-dev
  libgl-dev libxkbcommon-dev libxcb-xinput-dev
  qml6-module-qtquick qml6-module-qtwebengine
  xvfb xauth openbox xdotool xclip x11-utils x11-xserver-utils imagemagick xcompmgr trayer python3 libxfixes3
  x11-apps dbus python3-dbusmock
  fonts-dejavu-core fonts-noto-color-emoji adwaita-icon-theme
  gstreamer1.0-plugins-base
  dbus-daemon at-spi2-core python3-pyatspi
  dpkg-dev lintian appstream desktop-file-utils
)

missing=()
for p in "${PKGS[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

# Node.js may come from elsewhere (its own npm included); only ask apt when absent.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all build and test dependencies are present"
  exit 0
fi

cmd="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages; run:"
  echo "  sudo apt-get update && sudo $cmd"
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
$cmd
