#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes the notes-file decoder for a bounded time.
#   fuzz/run.sh [seconds]        (default 60)
# Builds the "fuzz" preset (clang) when needed. The seed corpus is copied to a
# temporary folder, so the repository is left as it was; anything that crashes
# is kept in <build>/fuzz-artifacts/.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELTROP_FUZZ_BUILD_DIR:-$root/build-fuzz}"

if [ ! -f "$build/build.ninja" ]; then
  (cd "$root" && cmake --preset fuzz -B "$build")
fi
cmake --build "$build" --target notes_file_fuzzer -j 2

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$build/fuzz-artifacts"
cp "$root"/fuzz/corpus/* "$work/corpus/"

"$build/fuzz/notes_file_fuzzer" \
  -max_total_time="$seconds" \
  -rss_limit_mb=2048 \
  -max_len=65536 \
  -timeout=10 \
  -dict="$root/fuzz/notes.dict" \
  -artifact_prefix="$build/fuzz-artifacts/" \
  -print_final_stats=1 \
  "$work/corpus"
