#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Veltrop and makes its Debian package, veltrop_<version>_<arch>.deb,
# in build/package/ (or the folder given as the first argument).
# Install it with: sudo apt install ./build/package/veltrop_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-build/package}")"
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target veltrop veltrop_package_files
mkdir -p "$out"
(cd build && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/veltrop_*.deb
