#!/usr/bin/env bash
# The Debian package of this build folder: cpack -G DEB makes it, it holds
# the programs with a manual page each, the manual, the documents and the
# CMake package under /usr, every program says the package's version, and
# lintian reports no error and no program without a manual page.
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
programs=(kelc kelfmt KelCompiler KelScriptBatcher KelDisassembler)
[ -x "$build/kellanguageserver/KelLanguageServer" ] && programs+=(KelLanguageServer)
for p in "${programs[@]}"; do
  grep -qxF "./usr/bin/$p" "$work/contents.txt" || fail "the package lacks /usr/bin/$p"
  grep -qxF "./usr/share/man/man1/$p.1.gz" "$work/contents.txt" || fail "the package lacks the manual page of $p"
done
# One version: the package's, in every manual page and every --version.
version=$(dpkg-deb -f "$deb" Version)
dpkg-deb -x "$deb" "$work/root"
for p in "${programs[@]}"; do
  zcat "$work/root/usr/share/man/man1/$p.1.gz" | head -1 | grep -qF "\"Kel script tools $version\"" \
    || fail "the manual page of $p does not say version $version"
done
"$work/root/usr/bin/kelc" --version | grep -qxF "kelc (Kel script tools) $version" || fail "kelc --version"
"$work/root/usr/bin/kelfmt" --version | grep -qxF "kelfmt (Kel script tools) $version" || fail "kelfmt --version"
"$work/root/usr/bin/KelDisassembler" --version | grep -qxF "KelDisassembler $version" || fail "KelDisassembler --version"
if [[ " ${programs[*]} " == *" KelLanguageServer "* ]]; then
  "$work/root/usr/bin/KelLanguageServer" --version | grep -qxF "KelLanguageServer $version" \
    || fail "KelLanguageServer --version"
fi
for f in ./usr/share/doc/kelscripttools/copyright ./usr/share/doc/kelscripttools/changelog.gz \
  ./usr/share/doc/kelscripttools/manual/index.htm ./usr/share/doc/kelscripttools/manual/reference.html \
  ./usr/share/doc/kelscripttools/manual/guide.html; do
  grep -qxF "$f" "$work/contents.txt" || fail "the package lacks $f"
done
grep -q '/cmake/KelScriptTools/KelScriptToolsConfig.cmake$' "$work/contents.txt" || fail "the package lacks the CMake package"

lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
if grep -q '^E: ' "$work/lintian.log"; then
  fail "lintian reports errors"
fi
if grep -q 'no-manual-page\|manpage' "$work/lintian.log"; then
  fail "lintian finds a program without a manual page, or a fault in one"
fi
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian fails on the package"
echo "the Debian package passes lintian without errors and without a program lacking its manual page"
