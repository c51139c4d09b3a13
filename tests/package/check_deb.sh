#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Usage: check_deb.sh <build dir> <scratch dir> <version> <cpack>
# Makes the .deb from the build tree, then checks its files, its control
# fields, `veltrop --version`, and runs desktop-file-validate, appstreamcli
# and lintian on it.
set -euo pipefail
build=$1 out=$2 version=$3 cpack=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for tool in dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

rm -rf "$out"
mkdir -p "$out"
if ! (cd "$build" && "$cpack" -G DEB -B "$out") >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb="$out/veltrop_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$out"; echo "FAIL: no $deb"; exit 1; }
echo "package: $deb ($(stat -c %s "$deb") bytes)"

# Files: the path of each entry is the 6th column of dpkg-deb -c.
listing=$(dpkg-deb -c "$deb")
paths=$(awk '{print $6}' <<<"$listing")
for f in ./usr/lib/veltrop/veltrop \
         ./usr/lib/veltrop/resources/editor.html \
         ./usr/lib/veltrop/resources/editor.js \
         ./usr/lib/veltrop/resources/editor.css \
         ./usr/share/applications/veltrop.desktop \
         ./usr/share/icons/hicolor/scalable/apps/veltrop.svg \
         ./usr/share/metainfo/io.github.veltrop.Veltrop.metainfo.xml \
         ./usr/share/man/man1/veltrop.1.gz \
         ./usr/share/doc/veltrop/copyright \
         ./usr/share/doc/veltrop/changelog.gz; do
  grep -qxF "$f" <<<"$paths" || fail "the package lacks $f"
done
grep -qE '^l.* \./usr/bin/veltrop -> \.\./lib/veltrop/veltrop$' <<<"$listing" \
  || fail "/usr/bin/veltrop is not a link to ../lib/veltrop/veltrop"
if grep -qE '^\./usr/(local|src|include)/|/(tests?|bench)/' <<<"$paths"; then
  fail "the package holds build or test files"
fi

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = veltrop ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
depends=$(field Depends)
echo "Depends: $depends"
grep -qE '(^|, )libqt6webenginewidgets6( |,|$)' <<<"$depends" || fail "Depends lacks the Qt 6 WebEngine runtime"
grep -qE '(^|, )libqt6webenginecore6-bin( |,|$)' <<<"$depends" || fail "Depends lacks Chromium's helper process"
# Nothing of the build: no -dev package, compiler, Node or CMake.
if tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/^ *//; s/ *$//' \
   | grep -E -e '-dev$' -e '^(gcc|g\+\+|clang|cmake|ninja-build|nodejs|npm|build-essential)'; then
  fail "Depends names build-only packages (above)"
fi

# The installed binary answers --version without a display.
root="$out/root"
dpkg-deb -x "$deb" "$root"
got=$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/veltrop" --version) || fail "veltrop --version failed"
[ "$got" = "Veltrop $version" ] || fail "veltrop --version printed '$got'"

# Validators on the installed files and on the package.
desktop-file-validate "$root/usr/share/applications/veltrop.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/io.github.veltrop.Veltrop.metainfo.xml" \
  || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
lintian --fail-on error --no-tag-display-limit "$deb" || fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package checks passed"
