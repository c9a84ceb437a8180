#!/usr/bin/env bash
# The CMake package as a game's build meets it: this build folder installed
# into a fresh prefix, and the example game (examples/game, copied) built
# against it with Ninja. The archive appears and holds the images in SOURCES
# order; touching one script compiles that script and packs the archive
# again, nothing else; a script with an error fails the build with its
# FILE(LINE,COL) line and leaves no image; mended, it builds again.
#
#   kelinstalledpackage_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
. "$(dirname "$0")/kelpackagetestlib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

echo "== install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
for f in bin/kelc bin/kelfmt bin/KelCompiler bin/KelScriptBatcher bin/KelDisassembler; do
  [ -x "$prefix/$f" ] || fail "$f is not installed"
done
package=$(find "$prefix" -name KelScriptToolsConfig.cmake -printf '%h\n')
[ -n "$package" ] || fail "no KelScriptToolsConfig.cmake installed"
for f in KelScriptToolsConfigVersion.cmake KelScriptToolsTargets.cmake KelScriptToolsFunctions.cmake; do
  [ -f "$package/$f" ] || fail "$f is not installed beside the config file"
done
for f in index.htm Information.htm Contents.htm Manual.htm reference.html guide.html; do
  [ -s "$prefix/share/doc/kelscripttools/manual/$f" ] || fail "the manual's $f is not installed"
done
cmp "$prefix/share/doc/kelscripttools/manual/Manual.htm" "$build/manual/Manual.htm" || fail "installed manual differs"
for f in share/doc/kelscripttools/copyright share/doc/kelscripttools/changelog.gz share/man/man1/kelc.1.gz \
  share/man/man1/kelfmt.1.gz; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
# The parts other folders install, where this build has them.
if [ -f "$build/docs/cmake_install.cmake" ]; then
  [ -s "$prefix/share/doc/kelscripttools/guide.md" ] || fail "the guide is not installed"
fi
if [ -f "$build/editors/cmake_install.cmake" ]; then
  [ -d "$prefix/share/kelscripttools/editors" ] || fail "the editor files are not installed"
fi
if [ -f "$build/kellanguageserver/cmake_install.cmake" ]; then
  [ -x "$prefix/bin/KelLanguageServer" ] || fail "KelLanguageServer is not installed"
fi
"$prefix/bin/kelc" --version | grep -q '^kelc ' || fail "the installed kelc does not run"
printf 'int  a;' | "$prefix/bin/kelfmt" | cmp -s - <(printf 'int a;\n') || fail "the installed kelfmt does not format"

echo "== configure the example game"
game_source=$work/game-source
cp -r "$source/examples/game" "$game_source"
game=$work/game
cmake -S "$game_source" -B "$game" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" \
  || { cat "$work/configure.log"; fail "the example does not configure"; }
# The programs it uses are the installed ones.
grep -q "$prefix/bin/kelc" "$game/build.ninja" || fail "build.ninja does not run the installed kelc"

echo "== build"
ninja -C "$game" >"$work/build1.log" || { cat "$work/build1.log"; fail "the first build"; }
scripts=(guard patrol door alarm captain)
images=()
for s in "${scripts[@]}"; do
  [ -s "$game/ai_scripts/$s.bin" ] || fail "no image of $s"
  [ -s "$game/ai_scripts/$s.map" ] || fail "no map of $s"
  images+=("$game/ai_scripts/$s.bin")
done
[ -s "$game/ai_scripts.bin" ] || fail "no archive"
cmp "$game/ai_scripts.bin" <(expected_archive "${images[@]}") || fail "the archive does not hold the images in SOURCES order"
[ -s "$game/manual/index.htm" ] || fail "no manual"
# Each image is the one the installed kelc makes of its script on its own.
"$prefix/bin/kelc" -o "$work/patrol.bin" "$game_source/scripts/patrol.kel"
cmp "$work/patrol.bin" "$game/ai_scripts/patrol.bin" || fail "patrol.bin differs from kelc's own"

ninja -C "$game" -n >"$work/noop.log"
grep -q "no work to do" "$work/noop.log" || { cat "$work/noop.log"; fail "a second build has work to do"; }

echo "== touch one script"
touch "$game_source/scripts/patrol.kel"
ninja -C "$game" -n -d explain >"$work/explain.log" 2>&1
ninja_steps "$work/explain.log" >"$work/steps.txt"
printf '%s\n' "Compiling Kel script scripts/patrol.kel" \
  "Packing the Kel scripts of ai_scripts into ai_scripts.bin" >"$work/steps.expected"
diff "$work/steps.expected" "$work/steps.txt" || { cat "$work/explain.log"; fail "touching patrol.kel would not rebuild just it and the archive"; }
ninja -C "$game" >"$work/build2.log" || { cat "$work/build2.log"; fail "the build after the touch"; }
ninja_steps "$work/build2.log" >"$work/steps.txt"
diff "$work/steps.expected" "$work/steps.txt" || fail "the build after the touch ran other steps"
cmp "$game/ai_scripts.bin" <(expected_archive "${images[@]}") || fail "the archive after the touch"

echo "== break a script"
cp "$game_source/scripts/door.kel" "$work/door.kel"
# Line 11 assigns a string to the float Delay: C0007 at its start.
printf '%s\n' '' 'Delay = "soon";' >>"$game_source/scripts/door.kel"
[ "$(wc -l <"$game_source/scripts/door.kel")" -eq 11 ] || fail "the broken door.kel is not 11 lines long"
if ninja -C "$game" >"$work/build3.log" 2>&1; then
  cat "$work/build3.log"
  fail "a script with an error did not fail the build"
fi
line="$game_source/scripts/door.kel(11,1) : error C0007: assign expression: cannot perform type conversion"
grep -qxF "$line" "$work/build3.log" || { cat "$work/build3.log"; fail "the build log lacks: $line"; }
[ ! -e "$game/ai_scripts/door.bin" ] || fail "the failed script's image is still there"
[ ! -e "$game/ai_scripts/door.map" ] || fail "the failed script's map is still there"

echo "== mend it"
cp "$work/door.kel" "$game_source/scripts/door.kel"
ninja -C "$game" >"$work/build4.log" || { cat "$work/build4.log"; fail "the mended script does not build"; }
ninja_steps "$work/build4.log" >"$work/steps.txt"
printf '%s\n' "Compiling Kel script scripts/door.kel" \
  "Packing the Kel scripts of ai_scripts into ai_scripts.bin" >"$work/steps.expected"
diff "$work/steps.expected" "$work/steps.txt" || fail "mending door.kel ran other steps"
cmp "$game/ai_scripts.bin" <(expected_archive "${images[@]}") || fail "the archive after the mend"
echo "the installed package builds the example game"
