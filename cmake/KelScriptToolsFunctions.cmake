# kel_add_scripts: compiles a game's Kel scripts as part of its build.
#
#   kel_add_scripts(<target> SOURCES <script>... [ARCHIVE <file>]
#                   [OUTPUT_DIRECTORY <dir>] [MANUAL <dir>]
#                   [OPTIONS <kelc option>...]
#                   [KEEP_FOLDERS | RELATIVE_TO <dir>]
#                   [SARIF_DIRECTORY <dir>])
#
# Adds the target <target>, built by default. Each script is one build step
# of its own: `kelc <options> -o <dir>/<name>bin -- <script>`, with the
# script and the kelc program as its only inputs and the image and the map
# (and its SARIF log) as its only outputs, named as KelCompiler names them
# (the last three characters of the script's file name replaced: guard.kel
# gives guard.bin and guard.map). Ninja and make run the steps in parallel
# and rebuild only the scripts that changed. A script with errors fails its
# step with the diagnostics in the build log ("guard.kel(12,5) : error
# C0007: ...") and leaves no image behind.
#
#   SOURCES           the scripts; relative names are taken from the folder
#                     of the CMakeLists.txt that calls kel_add_scripts
#   OUTPUT_DIRECTORY  where the images and maps go; relative names are taken
#                     from the matching build folder; by default
#                     ${CMAKE_CURRENT_BINARY_DIR}/<target>
#   ARCHIVE           packs the images, in SOURCES order, into this file with
#                     `kelc --pack`, the bytes KelScriptBatcher makes; a
#                     packing that fails (a full disk) fails the build
#                     (relative: from the build folder)
#   MANUAL            writes the HTML manual of the built-in functions into
#                     this folder (relative: from the build folder)
#   OPTIONS           kelc options for every compile, such as
#                     --diagnostics-format=gnu or --column-unit=byte; options
#                     that name or leave out outputs (-o, --out-dir,
#                     --no-map, ...) are refused
#   KEEP_FOLDERS      images and maps go into the folders below
#                     OUTPUT_DIRECTORY that the scripts are in below the
#                     calling folder (ai/guard.kel gives <dir>/ai/guard.bin),
#                     so that scripts of one name in different folders go
#                     into one archive
#   RELATIVE_TO       the same, with the folders taken below this one
#                     (relative: from the calling folder)
#   SARIF_DIRECTORY   each compile also writes its SARIF log (columns in
#                     code points) into this folder, as <script file
#                     name>.sarif, in the same subfolders as the image
#                     (relative: from the build folder)
#
# Two scripts that would write one file, in one call or in two calls that
# share an output folder, stop the configuration with a message that names
# both.
#
# The program is KelScriptTools::kelc: the imported target of the installed
# package (find_package), or the target of the tool chain's own build when it
# is added with add_subdirectory.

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

# Claims the output file `file` for `what` (a script or a step of target
# `target`); two claims of one file stop the configuration, naming both.
function(_kel_claim_output target file what)
  string(MD5 key "${file}")
  get_property(earlier GLOBAL PROPERTY _KEL_OUTPUT_${key})
  if(earlier)
    list(GET earlier 0 earlier_target)
    list(GET earlier 1 earlier_what)
    if(earlier_target STREQUAL target)
      set(where "")
    else()
      set(where " of kel_add_scripts(${earlier_target})")
    endif()
    message(FATAL_ERROR "kel_add_scripts(${target}): ${earlier_what}${where} and ${what} would both write "
                        "${file}; give each call its own OUTPUT_DIRECTORY, or keep the scripts' folders "
                        "with KEEP_FOLDERS or RELATIVE_TO")
  endif()
  set_property(GLOBAL PROPERTY _KEL_OUTPUT_${key} "${target}" "${what}")
endfunction()

function(kel_add_scripts target)
  cmake_parse_arguments(PARSE_ARGV 1 KEL "KEEP_FOLDERS" "ARCHIVE;OUTPUT_DIRECTORY;MANUAL;RELATIVE_TO;SARIF_DIRECTORY"
                        "SOURCES;OPTIONS")
  if(KEL_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "kel_add_scripts(${target}): unknown arguments: ${KEL_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT KEL_SOURCES)
    message(FATAL_ERROR "kel_add_scripts(${target}): no SOURCES given")
  endif()
  # OPTIONS choose how a compile reports; what it writes is the step's own
  # business, or the build would not know its outputs.
  foreach(option IN LISTS KEL_OPTIONS)
    set(taken "")
    if(option MATCHES "^-[^-]")
      if(option MATCHES "^-[^-]*[oh]")
        set(taken "${option}")
      endif()
    elseif(option MATCHES "^--([^=]+)")
      set(name "${CMAKE_MATCH_1}")
      set(allowed OFF)
      foreach(known IN ITEMS diagnostics-format column-unit)
        string(FIND "${known}" "${name}" at)
        if(at EQUAL 0)
          set(allowed ON)
        endif()
      endforeach()
      foreach(known IN ITEMS output out-dir no-map name check manual function-table pack sarif-output help version)
        string(FIND "${known}" "${name}" at)
        if(at EQUAL 0 AND NOT allowed)
          set(taken "--${known}")
        endif()
      endforeach()
    endif()
    if(taken)
      message(FATAL_ERROR "kel_add_scripts(${target}): OPTIONS cannot hold ${option}: each step's outputs are "
                          "named by kel_add_scripts (use OUTPUT_DIRECTORY, KEEP_FOLDERS, RELATIVE_TO, "
                          "SARIF_DIRECTORY or MANUAL)")
    endif()
  endforeach()
  if(KEL_KEEP_FOLDERS AND DEFINED KEL_RELATIVE_TO)
    message(FATAL_ERROR "kel_add_scripts(${target}): KEEP_FOLDERS and RELATIVE_TO cannot be used together")
  endif()
  foreach(tool IN ITEMS kelc)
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

  # The folder whose layout the outputs keep, if any.
  set(layout_root "")
  if(KEL_KEEP_FOLDERS)
    set(layout_root "${CMAKE_CURRENT_SOURCE_DIR}")
  elseif(DEFINED KEL_RELATIVE_TO)
    cmake_path(ABSOLUTE_PATH KEL_RELATIVE_TO BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" NORMALIZE
               OUTPUT_VARIABLE layout_root)
  endif()
  if(DEFINED KEL_SARIF_DIRECTORY)
    cmake_path(ABSOLUTE_PATH KEL_SARIF_DIRECTORY BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE sarif_dir)
  endif()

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
    # The script's folder below the layout's root, kept below the outputs'.
    set(subfolder "")
    if(layout_root)
      cmake_path(IS_PREFIX layout_root "${script}" NORMALIZE under_root)
      if(NOT under_root)
        message(FATAL_ERROR "kel_add_scripts(${target}): ${source} is not in ${layout_root}, so its folders "
                            "cannot be kept below ${output_dir}")
      endif()
      cmake_path(RELATIVE_PATH script BASE_DIRECTORY "${layout_root}" OUTPUT_VARIABLE relative)
      cmake_path(GET relative PARENT_PATH subfolder)
    endif()
    if(subfolder)
      set(image_dir "${output_dir}/${subfolder}")
    else()
      set(image_dir "${output_dir}")
    endif()
    file(MAKE_DIRECTORY "${image_dir}")
    set(image "${image_dir}/${stem}bin")
    set(map "${image_dir}/${stem}map")
    _kel_claim_output(${target} "${image}" "${source}")
    _kel_claim_output(${target} "${map}" "${source}")
    set(step_outputs "${image}" "${map}")
    set(sarif_option "")
    if(DEFINED KEL_SARIF_DIRECTORY)
      if(subfolder)
        set(sarif_file "${sarif_dir}/${subfolder}/${name}.sarif")
      else()
        set(sarif_file "${sarif_dir}/${name}.sarif")
      endif()
      cmake_path(GET sarif_file PARENT_PATH sarif_folder)
      file(MAKE_DIRECTORY "${sarif_folder}")
      _kel_claim_output(${target} "${sarif_file}" "${source}")
      list(APPEND step_outputs "${sarif_file}")
      set(sarif_option "--sarif-output=${sarif_file}")
    endif()
    add_custom_command(
      OUTPUT ${step_outputs}
      COMMAND "${kelc}" ${KEL_OPTIONS} ${sarif_option} -o "${image}" -- "${script}"
      DEPENDS "${script}" "${kelc}"
      COMMENT "Compiling Kel script ${source}"
      VERBATIM)
    list(APPEND scripts "${script}")
    list(APPEND images "${image}")
    list(APPEND outputs ${step_outputs})
  endforeach()

  if(DEFINED KEL_ARCHIVE)
    cmake_path(ABSOLUTE_PATH KEL_ARCHIVE BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE archive)
    cmake_path(GET archive PARENT_PATH archive_dir)
    file(MAKE_DIRECTORY "${archive_dir}")
    _kel_claim_output(${target} "${archive}" "the archive")
    # The batch list: one image a line, in SOURCES order. Written only when
    # its text changes, so that it never packs the archive again by itself.
    set(list_file "${output_dir}/${target}.kelbatch.txt")
    _kel_claim_output(${target} "${list_file}" "the batch list")
    string(JOIN "\n" list_text ${images})
    file(GENERATE OUTPUT "${list_file}" CONTENT "${list_text}\n")
    # kelc packs with the batcher's own code, and its exit status says
    # whether the archive was written: a failure fails the build, and the
    # next build packs again.
    add_custom_command(
      OUTPUT "${archive}"
      COMMAND "${kelc}" --pack "${list_file}" "${archive}"
      DEPENDS ${images} "${list_file}" "${kelc}"
      COMMENT "Packing the Kel scripts of ${target} into ${KEL_ARCHIVE}"
      VERBATIM)
    list(APPEND outputs "${archive}")
  endif()

  if(DEFINED KEL_MANUAL)
    cmake_path(ABSOLUTE_PATH KEL_MANUAL BASE_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" NORMALIZE
               OUTPUT_VARIABLE manual_dir)
    set(manual_files "")
    foreach(page IN ITEMS index.htm Information.htm Contents.htm Manual.htm reference.html guide.html)
      _kel_claim_output(${target} "${manual_dir}/${page}" "the manual")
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
  foreach(tool IN ITEMS kelc)
    _kel_built_target(built KelScriptTools::${tool})
    if(built)
      add_dependencies(${target} ${built})
    endif()
  endforeach()
endfunction()
