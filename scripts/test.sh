#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Veltrop and runs every test (unit, real editor engine, end-to-end
# under Xvfb). Installs what is missing first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
ctest --preset default "$@"
