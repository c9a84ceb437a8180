#!/usr/bin/env bash
# kel_add_scripts as a game project with nested folders meets it: this build
# folder installed into a fresh prefix, a new project whose folder and file
# names have blanks and non-ASCII letters, and two scripts of one name in
# different folders, built with Ninja and with Make. The images keep the
# scripts' folders (RELATIVE_TO), the archive holds them in SOURCES order,
# OPTIONS reach every compile (GNU diagnostics, byte columns), each compile
# writes its SARIF log; a broken script fails the build with its line and
# its SARIF result, a second build does nothing, and both generators make
# the same bytes. Outputs two scripts (or two calls) would share stop the
# configuration with a message naming both.
#
#   keladdscripts_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
. "$(dirname "$0")/kelpackagetestlib.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
kelc=$prefix/bin/kelc

# --- the project ---------------------------------------------------------------
src="$work/Spiel Quellen"
mkdir -p "$src/ai/Städte" "$src/ai/Höhlen und Gänge"
printf '%s\n' 'character Wache;' 'Wache = GetCharacterByName("Wache01");' 'Wait(1.0);' >"$src/ai/Städte/wächter.kel"
printf '%s\n' 'float Delay;' 'Delay = Random(1.0, 3.0);' 'Wait(Delay);' >"$src/ai/Städte/patrol.kel"
printf '%s\n' 'int n;' 'n = RandomInt(1, 6);' 'while (n > 0)' '{' '    n = n - 1;' '}' >"$src/ai/Höhlen und Gänge/patrol.kel"
printf '%s\n' 'D_Print("guard");' >"$src/ai/guard.kel"
cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai
  SOURCES "ai/Städte/wächter.kel" "ai/Höhlen und Gänge/patrol.kel" "ai/Städte/patrol.kel" ai/guard.kel
  RELATIVE_TO ai
  ARCHIVE "Spiel Daten/ai.bin"
  OPTIONS --diagnostics-format=gnu --column-unit=byte
  SARIF_DIRECTORY "SARIF Protokolle")
CMAKE
relative=("Städte/wächter" "Höhlen und Gänge/patrol" "Städte/patrol" "guard")

# The SARIF log's results as "startLine:startColumn ruleId" lines.
sarif_results() {
  node -e '
    const log = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
    if (log.version !== "2.1.0" || log.runs.length !== 1 || log.runs[0].columnKind !== "unicodeCodePoints")
      process.exit(3);
    for (const r of log.runs[0].results) {
      const g = r.locations[0].physicalLocation.region;
      console.log(g.startLine + ":" + g.startColumn + " " + r.ruleId);
    }' "$1"
}

# Builds the project with one generator and checks what it made.
check_generator() {
  local generator=$1 tool=$2 out=$3
  echo "== $generator"
  cmake -S "$src" -B "$out" -G "$generator" -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 \
    || { cat "$work/configure.log"; fail "$generator: the project does not configure"; }
  $tool -C "$out" -j 8 >"$work/build1.log" 2>&1 || { cat "$work/build1.log"; fail "$generator: the first build"; }
  local images=() r results
  for r in "${relative[@]}"; do
    [ -s "$out/ai/$r.bin" ] || fail "$generator: no image ai/$r.bin"
    [ -s "$out/ai/$r.map" ] || fail "$generator: no map ai/$r.map"
    [ -s "$out/SARIF Protokolle/$r.kel.sarif" ] || fail "$generator: no SARIF log of $r.kel"
    results=$(sarif_results "$out/SARIF Protokolle/$r.kel.sarif") || fail "$generator: the SARIF log of $r.kel"
    [ -z "$results" ] || fail "$generator: results for a clean $r.kel"
    images+=("$out/ai/$r.bin")
    # The image is the one kelc makes of the script on its own.
    "$kelc" -o "$work/alone.bin" "$src/ai/$r.kel"
    cmp "$work/alone.bin" "$out/ai/$r.bin" || fail "$generator: ai/$r.bin differs from kelc's own"
  done
  cmp "$out/Spiel Daten/ai.bin" <(expected_archive "${images[@]}") \
    || fail "$generator: the archive does not hold the images in SOURCES order"

  # A second build does nothing.
  $tool -C "$out" >"$work/build2.log" 2>&1 || { cat "$work/build2.log"; fail "$generator: the second build"; }
  if grep -q 'Compiling Kel script\|Packing the Kel scripts' "$work/build2.log"; then
    cat "$work/build2.log"
    fail "$generator: a second build has work to do"
  fi

  # A broken script: the GNU line with the column in bytes, no image, the
  # SARIF log with the result in code points.
  local broken="$src/ai/Höhlen und Gänge/patrol.kel"
  cp "$broken" "$work/patrol.kel"
  printf '%s\n' '/*Ä*/ n = "x";' >>"$broken"
  if $tool -C "$out" >"$work/build3.log" 2>&1; then
    cat "$work/build3.log"
    fail "$generator: a script with an error did not fail the build"
  fi
  local line="$broken:7:8: error: assign expression: cannot perform type conversion [C0007]"
  grep -qxF "$line" "$work/build3.log" || { cat "$work/build3.log"; fail "$generator: the build log lacks: $line"; }
  [ ! -e "$out/ai/Höhlen und Gänge/patrol.bin" ] || fail "$generator: the failed script's image is still there"
  results=$(sarif_results "$out/SARIF Protokolle/Höhlen und Gänge/patrol.kel.sarif") || fail "$generator: SARIF"
  [ "$results" = "7:7 C0007" ] || fail "$generator: the SARIF log of the broken script: $results"
  cp "$work/patrol.kel" "$broken"
  $tool -C "$out" >"$work/build4.log" 2>&1 || { cat "$work/build4.log"; fail "$generator: the mended build"; }
  cmp "$out/Spiel Daten/ai.bin" <(expected_archive "${images[@]}") || fail "$generator: the archive after the mend"
}
check_generator Ninja ninja "$work/ninja build"
check_generator "Unix Makefiles" make "$work/make build"
for r in "${relative[@]}"; do
  cmp "$work/ninja build/ai/$r.bin" "$work/make build/ai/$r.bin" || fail "the generators' images of $r differ"
  cmp "$work/ninja build/ai/$r.map" "$work/make build/ai/$r.map" || fail "the generators' maps of $r differ"
done
cmp "$work/ninja build/Spiel Daten/ai.bin" "$work/make build/Spiel Daten/ai.bin" || fail "the generators' archives differ"

# --- KEEP_FOLDERS: the folders below the calling folder ---------------------------
echo "== KEEP_FOLDERS"
cat >"$src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai SOURCES "ai/Städte/patrol.kel" "ai/Höhlen und Gänge/patrol.kel" KEEP_FOLDERS
  OUTPUT_DIRECTORY "Bilder ä" ARCHIVE ai.bin)
CMAKE
kept="$work/kept"
cmake -S "$src" -B "$kept" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; fail "KEEP_FOLDERS: the project does not configure"; }
ninja -C "$kept" >"$work/kept.log" 2>&1 || { cat "$work/kept.log"; fail "KEEP_FOLDERS: the build"; }
cmp "$kept/ai.bin" <(expected_archive "$kept/Bilder ä/ai/Städte/patrol.bin" "$kept/Bilder ä/ai/Höhlen und Gänge/patrol.bin") \
  || fail "KEEP_FOLDERS: the archive does not hold the images of both folders in SOURCES order"

# --- outputs that two scripts would share ---------------------------------------
# The configuration stops with one message naming both scripts (CMake wraps
# it: the words are compared with single blanks).
expect_clash() {
  local what=$1 message=$2
  echo "== $what"
  cat >"$src/CMakeLists.txt"
  if cmake -S "$src" -B "$work/clash" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >"$work/clash.log" 2>&1; then
    fail "$what: the configuration went through"
  fi
  tr -s ' \n' '  ' <"$work/clash.log" | grep -qF "$message" || { cat "$work/clash.log"; fail "$what: no message: $message"; }
  grep -q 'already has a custom rule' "$work/clash.log" && fail "$what: CMake's own message"
  rm -rf "$work/clash"
}
expect_clash "one name in two folders, folders not kept" \
  "kel_add_scripts(ai): ai/Höhlen und Gänge/patrol.kel and ai/Städte/patrol.kel would both write $work/clash/ai/patrol.bin;" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai SOURCES "ai/Städte/wächter.kel" "ai/Höhlen und Gänge/patrol.kel" "ai/Städte/patrol.kel")
CMAKE
expect_clash "two targets, one output folder" \
  "kel_add_scripts(zwei): ai/Städte/patrol.kel of kel_add_scripts(eins) and ai/Höhlen und Gänge/patrol.kel would both write $work/clash/gemeinsam/patrol.bin;" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(eins SOURCES "ai/Städte/patrol.kel" OUTPUT_DIRECTORY gemeinsam)
kel_add_scripts(zwei SOURCES "ai/Höhlen und Gänge/patrol.kel" OUTPUT_DIRECTORY gemeinsam)
CMAKE
expect_clash "a script outside RELATIVE_TO" \
  "kel_add_scripts(ai): ai/guard.kel is not in $src/ai/Städte," <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai SOURCES "ai/Städte/patrol.kel" ai/guard.kel RELATIVE_TO ai/Städte)
CMAKE
expect_clash "OPTIONS that would change the outputs" \
  "kel_add_scripts(ai): OPTIONS cannot hold --no-m: each step's outputs are named by kel_add_scripts" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai SOURCES ai/guard.kel OPTIONS --column-unit=byte --no-m)
CMAKE
expect_clash "-o in OPTIONS" \
  "kel_add_scripts(ai): OPTIONS cannot hold -o: each step's outputs" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Spiel LANGUAGES NONE)
find_package(KelScriptTools 1.0 CONFIG REQUIRED)
kel_add_scripts(ai SOURCES ai/guard.kel OPTIONS -o x.bin)
CMAKE
echo "kel_add_scripts keeps folders, passes options, writes SARIF logs and names clashes"
