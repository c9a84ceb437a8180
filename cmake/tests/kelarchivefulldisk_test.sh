#!/usr/bin/env bash
# An archive that cannot be written fails the build, with Ninja and with
# Make: the archive goes to a small tmpfs that is full. The build fails with
# kelc's message, the next build tries again (and fails again), and once
# there is room it packs the archive. Mounting needs root: without it the
# test is skipped (exit status 77).
#
#   kelarchivefulldisk_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
. "$(dirname "$0")/kelpackagetestlib.sh"

work=$(mktemp -d)
disk=$work/disk
mkdir "$disk"
cleanup() {
  mountpoint -q "$disk" && umount "$disk"
  rm -rf "$work"
}
trap cleanup EXIT
if ! mount -t tmpfs -o size=64k tmpfs "$disk" 2>"$work/mount.log"; then
  echo "SKIPPED: a tmpfs cannot be mounted here ($(cat "$work/mount.log")); the full-disk build needs root"
  exit 77
fi

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
game=$work/game
cp -r "$source/examples/game" "$game"
cat >>"$game/CMakeLists.txt" <<CMAKE
kel_add_scripts(full_disk SOURCES scripts/guard.kel scripts/patrol.kel ARCHIVE "$disk/voll/ai.bin")
CMAKE
mkdir "$disk/voll"

check_generator() {
  local generator=$1 tool=$2 out=$3
  echo "== $generator"
  rm -f "$disk/voll/ai.bin" "$disk/fill"
  cmake -S "$game" -B "$out" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; fail "$generator: the project does not configure"; }
  # Everything but the archive, then the disk filled up.
  $tool -C "$out" ai_scripts >"$work/build0.log" 2>&1 || { cat "$work/build0.log"; fail "$generator: ai_scripts"; }
  dd if=/dev/zero of="$disk/fill" bs=4k >/dev/null 2>&1 || true
  [ "$(df --output=avail "$disk" | tail -1 | tr -d ' ')" -eq 0 ] || fail "$generator: the disk is not full"
  local try
  for try in 1 2; do
    if $tool -C "$out" >"$work/build$try.log" 2>&1; then
      cat "$work/build$try.log"
      fail "$generator: build $try succeeded without room for the archive"
    fi
    grep -q "Packing the Kel scripts of full_disk" "$work/build$try.log" \
      || { cat "$work/build$try.log"; fail "$generator: build $try did not try to pack"; }
    grep -qxF "kelc: error: cannot pack '$out/full_disk/full_disk.kelbatch.txt' into '$disk/voll/ai.bin': Could not write output file" \
      "$work/build$try.log" || { cat "$work/build$try.log"; fail "$generator: build $try lacks kelc's message"; }
    [ ! -e "$disk/voll/ai.bin" ] || fail "$generator: a part of the archive is left"
    [ -z "$(ls -A "$disk/voll")" ] || fail "$generator: a temporary file is left: $(ls -A "$disk/voll")"
  done
  rm "$disk/fill"
  $tool -C "$out" >"$work/build3.log" 2>&1 || { cat "$work/build3.log"; fail "$generator: the build with room"; }
  cmp "$disk/voll/ai.bin" <(expected_archive "$out/full_disk/guard.bin" "$out/full_disk/patrol.bin") \
    || fail "$generator: the archive"
}
check_generator Ninja ninja "$work/ninja"
check_generator "Unix Makefiles" make "$work/make"
echo "a full disk fails the build until the archive can be written"
