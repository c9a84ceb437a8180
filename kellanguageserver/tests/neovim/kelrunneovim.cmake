# Runs one headless Neovim test: cmake -DNVIM=... -DSERVER=... -DSCRIPT=...
# -DFIXTURE=... -DWORK=... -P kelrunneovim.cmake
#
# Neovim gets a copy of the fixture in a scratch folder, which also holds
# the files Neovim itself writes (its log, its state). Its output goes to a
# file (on a pipe it would write terminal codes) and is printed afterwards.
# The test fails when Neovim ends with a status other than 0: the number of
# checks that failed.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(kel_fixture_name ${FIXTURE} NAME)
file(COPY ${FIXTURE} DESTINATION ${WORK})

set(ENV{KEL_LSP} ${SERVER})
set(ENV{KEL_FIXTURE} ${WORK}/${kel_fixture_name})
if(DEFINED EDITORS)
  set(ENV{KEL_EDITORS} ${EDITORS})
endif()
foreach(kel_folder XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME)
  set(ENV{${kel_folder}} ${WORK}/${kel_folder})
endforeach()

execute_process(
  COMMAND ${NVIM} --headless --clean -c "luafile ${SCRIPT}" ${kel_fixture_name}
  WORKING_DIRECTORY ${WORK}
  INPUT_FILE /dev/null
  OUTPUT_FILE ${WORK}/output.txt
  ERROR_FILE ${WORK}/errors.txt
  RESULT_VARIABLE kel_status
  TIMEOUT 300)
if(NOT kel_status MATCHES "^[0-9]+$")
  message(FATAL_ERROR "Neovim (${NVIM}) could not be run: ${kel_status}. scripts/setup installs it (Debian package neovim).")
endif()
file(READ ${WORK}/output.txt kel_output)
file(READ ${WORK}/errors.txt kel_errors)
message("${kel_output}${kel_errors}")
if(NOT kel_status STREQUAL "0")
  message(FATAL_ERROR "Neovim ended with ${kel_status}: that many checks failed")
endif()
