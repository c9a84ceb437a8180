#!/usr/bin/env bash
# kel_add_scripts from a build that adds the tool chain's own tree with
# add_subdirectory: the example game builds with the programs made in the
# same build, no installation needed.
#
#   kelsubdirectory_test.sh SOURCE_FOLDER
set -euo pipefail
source=$1
. "$(dirname "$0")/kelpackagetestlib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/super"
cat >"$work/super/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(Superproject LANGUAGES C CXX)
add_subdirectory("$source" kelscripttools)
add_subdirectory("$source/examples/game" game)
CMAKE
cmake -S "$work/super" -B "$work/build" -G Ninja -DKEL_BUILD_TESTS=OFF -DKEL_VSCODE_EXTENSION=OFF -DCMAKE_BUILD_TYPE=Release \
  >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "the superproject does not configure"; }
ninja -C "$work/build" -j "${KEL_TEST_JOBS:-4}" ai_scripts >"$work/build.log" 2>&1 \
  || { tail -50 "$work/build.log"; fail "the game does not build in the superproject"; }
images=()
for s in guard patrol door alarm captain; do
  images+=("$work/build/game/ai_scripts/$s.bin")
done
cmp "$work/build/game/ai_scripts.bin" <(expected_archive "${images[@]}") || fail "the archive"
grep -q "kelscripttools/kelcompiler/kelc/kelc" "$work/build/build.ninja" || fail "the game does not use the kelc of this build"
echo "kel_add_scripts works from the build tree"
