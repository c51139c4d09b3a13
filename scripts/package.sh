#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Veltrop and makes its Debian package, veltrop_<version>_<arch>.deb,
# in build/package/ (or the folder given as the first argument).
# Install it with: sudo apt install ./build/package/veltrop_*.deb
#
# It builds in a folder of its own (build-package/, or VELTROP_PACKAGE_BUILD),
# apart from the development build: a build folder copied along with the
# source tree, or made by another configuration, never gets in its way.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$(pwd -P)"
out="$(realpath -m "${1:-build/package}")"
builddir="$(realpath -m "${VELTROP_PACKAGE_BUILD:-build-package}")"
bash scripts/install-deps.sh
# A cache made for another source folder (the tree was copied or moved)
# cannot be reused: start that build folder afresh.
if [ -f "$builddir/CMakeCache.txt" ]; then
  home=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$builddir/CMakeCache.txt")
  if [ "$(realpath -m "$home")" != "$src" ]; then
    echo "package.sh: $builddir was made for $home; starting it afresh"
    rm -rf "$builddir"
  fi
fi
cmake --preset default -B "$builddir" >/dev/null
cmake --build "$builddir" --target veltrop veltrop_package_files
mkdir -p "$out"
(cd "$builddir" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/veltrop_*.deb
