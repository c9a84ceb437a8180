# kel_add_scripts: compiles a game's Kel scripts as part of its build.
#
#   kel_add_scripts(<target> SOURCES <script>... [ARCHIVE <file>]
#                   [OUTPUT_DIRECTORY <dir>] [MANUAL <dir>])
#
# Adds the target <target>, built by default. Each script is one build step
# of its own: `kelc -o <dir>/<name>bin -- <script>`, with the script and the
# kelc program as its only inputs and the image and the map as its only
# outputs, named as KelCompiler names them (the last three characters of the
# script's file name replaced: guard.kel gives guard.bin and guard.map).
# Ninja and make run the steps in parallel and rebuild only the scripts that
# changed. A script with errors fails its step with the diagnostics in the
# build log ("guard.kel(12,5) : error C0007: ...") and leaves no image
# behind.
#
#   SOURCES           the scripts; relative names are taken from the folder
#                     of the CMakeLists.txt that calls kel_add_scripts
#   OUTPUT_DIRECTORY  where the images and maps go; relative names are taken
#                     from the matching build folder; by default
#                     ${CMAKE_CURRENT_BINARY_DIR}/<target>
#   ARCHIVE           packs the images, in SOURCES order, into this file with
#                     KelScriptBatcher (relative: from the build folder)
#   MANUAL            writes the HTML manual of the built-in functions into
#                     this folder (relative: from the build folder)
#
# The programs are KelScriptTools::kelc and KelScriptTools::KelScriptBatcher:
# the imported targets of the installed package (find_package), or the
# targets of the tool chain's own build when it is added with
# add_subdirectory.

include_guard(GLOBAL)

# The target a program name stands for, for the build order when the tool
# chain is built in the same tree; empty for an installed program.
function(_kel_built_target out name)
  set(built "")
  get_target_property(aliased ${name} ALIASED_TARGET)
  if(aliased)
    set(built ${aliased})
  else()
    get_target_property(imported ${name} IMPORTED)
    if(NOT imported)
      set(built ${name})
    endif()
  endif()
  set(${out} "${built}" PARENT_SCOPE)
endfunction()

function(kel_add_scripts target)
  cmake_parse_arguments(PARSE_ARGV 1 KEL "" "ARCHIVE;OUTPUT_DIRECTORY;MANUAL" "SOURCES")
  if(KEL_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_add_scripts(${target}): unknown arguments: ${KEL_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT KEL_SOURCES)
    message(FATAL_ERROR "kel_add_scripts(${target}): no SOURCES given")
  endif()
  foreach(tool IN ITEMS kelc KelScriptBatcher)
    if(NOT TARGET KelScriptTools::${tool})
      message(FATAL_ERROR "kel_add_scripts(${target}): KelScriptTools::${tool} is not known; "
                          "call find_package(KelScriptTools CONFIG REQUIRED) first")
    endif()
  endforeach()

  if(DEFINED KEL_OUTPUT_DIRECTORY)
    cmake_path(ABSOLUTE_PATH KEL_OUTPUT_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE output_dir)
  else()
    set(output_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}")
  endif()
  file(MAKE_DIRECTORY "${output_dir}")

  set(kelc "$<TARGET_FILE:KelScriptTools::kelc>")
  set(scripts "")
  set(images "")
  set(outputs "")
  foreach(source IN LISTS KEL_SOURCES)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE OUTPUT_VARIABLE script)
    cmake_path(GET script FILENAME name)
    string(LENGTH "${name}" length)
    if(length LESS 3)
      message(FATAL_ERROR "kel_add_scripts(${target}): the file name of ${source} is shorter than three "
                          "characters, so it cannot name an image")
    endif()
    math(EXPR stem_length "${length} - 3")
    string(SUBSTRING "${name}" 0 ${stem_length} stem)
    set(image "${output_dir}/${stem}bin")
    set(map "${output_dir}/${stem}map")
    if(image IN_LIST images)
      message(FATAL_ERROR "kel_add_scripts(${target}): two scripts would write ${image}")
    endif()
    add_custom_command(
      OUTPUT "${image}" "${map}"
      COMMAND "${kelc}" -o "${image}" -- "${script}"
      DEPENDS "${script}" "${kelc}"
      COMMENT "Compiling Kel script ${source}"
      VERBATIM)
    list(APPEND scripts "${script}")
    list(APPEND images "${image}")
    list(APPEND outputs "${image}" "${map}")
  endforeach()

  if(DEFINED KEL_ARCHIVE)
    cmake_path(ABSOLUTE_PATH KEL_ARCHIVE BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE archive)
    cmake_path(GET archive PARENT_PATH archive_dir)
    file(MAKE_DIRECTORY "${archive_dir}")
    # The batch list: one image a line, in SOURCES order. Written only when
    # its text changes, so that it never packs the archive again by itself.
    set(list_file "${output_dir}/${target}.kelbatch.txt")
    string(JOIN "\n" list_text ${images})
    file(GENERATE OUTPUT "${list_file}" CONTENT "${list_text}\n")
    set(batcher "$<TARGET_FILE:KelScriptTools::KelScriptBatcher>")
    add_custom_command(
      OUTPUT "${archive}"
      COMMAND "${batcher}" "${list_file}" "${archive}"
      DEPENDS ${images} "${list_file}" "${batcher}"
      COMMENT "Packing the Kel scripts of ${target} into ${KEL_ARCHIVE}"
      VERBATIM)
    list(APPEND outputs "${archive}")
  endif()

  if(DEFINED KEL_MANUAL)
    cmake_path(ABSOLUTE_PATH KEL_MANUAL BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE manual_dir)
    set(manual_files "")
    foreach(page IN ITEMS index.htm Information.htm Contents.htm Manual.htm reference.html guide.html)
      list(APPEND manual_files "${manual_dir}/${page}")
    endforeach()
    add_custom_command(
      OUTPUT ${manual_files}
      COMMAND "${kelc}" --manual "${manual_dir}"
      DEPENDS "${kelc}"
      COMMENT "Writing the manual of the built-in functions into ${KEL_MANUAL}"
      VERBATIM)
    list(APPEND outputs ${manual_files})
  endif()

  add_custom_target(${target} ALL DEPENDS ${outputs} SOURCES ${scripts})
  # Built in the same tree: the programs first.
  foreach(tool IN ITEMS kelc KelScriptBatcher)
    _kel_built_target(built KelScriptTools::${tool})
    if(built)
      add_dependencies(${target} ${built})
    endif()
  endforeach()
endfunction()
