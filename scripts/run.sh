#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Veltrop (installing what is missing) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target veltrop
exec ./build/veltrop "$@"
