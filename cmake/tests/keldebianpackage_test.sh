#!/usr/bin/env bash
# The Debian package of this build folder: cpack -G DEB makes it, it holds
# the programs, the manual, the documents and the CMake package under /usr,
# and lintian reports no error on it.
#
#   keldebianpackage_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
. "$(dirname "$0")/kelpackagetestlib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb=$(find "$work" -maxdepth 1 -name '*.deb')
[ -n "$deb" ] || fail "no .deb made"
[ "$(dpkg-deb -f "$deb" Package)" = kelscripttools ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$(grep -o '([^)]*)' "$build/debian/changelog" | head -1 | tr -d '()')" ] \
  || fail "the version differs from the changelog's"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependency on libc6"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents.txt"
for f in ./usr/bin/kelc ./usr/bin/kelfmt ./usr/share/man/man1/kelfmt.1.gz ./usr/bin/KelCompiler ./usr/bin/KelScriptBatcher ./usr/bin/KelDisassembler \
  ./usr/share/doc/kelscripttools/copyright ./usr/share/doc/kelscripttools/changelog.gz ./usr/share/man/man1/kelc.1.gz \
  ./usr/share/doc/kelscripttools/manual/index.htm ./usr/share/doc/kelscripttools/manual/reference.html; do
  grep -qxF "$f" "$work/contents.txt" || fail "the package lacks $f"
done
grep -q '/cmake/KelScriptTools/KelScriptToolsConfig.cmake$' "$work/contents.txt" || fail "the package lacks the CMake package"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian reports errors"
fi
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian fails on the package"
echo "the Debian package passes lintian without errors"
