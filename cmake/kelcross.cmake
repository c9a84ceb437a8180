# What a cross build (cmake/toolchains/) takes from the build machine.
#
# Header-only libraries are the same for every target, so they come from the
# build machine's packages; only their headers, never the machine's
# /usr/include with them, are put on the target's include path.
set(kel_host_headers ${CMAKE_BINARY_DIR}/kelhostheaders)
file(MAKE_DIRECTORY ${kel_host_headers})
if(EXISTS /usr/include/nlohmann/json.hpp)
  file(CREATE_LINK /usr/include/nlohmann ${kel_host_headers}/nlohmann SYMBOLIC)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${kel_host_headers})
  # find_package(nlohmann_json 3) then finds the target above.
  set(kel_config ${CMAKE_BINARY_DIR}/kelhostpackages/nlohmann_json)
  file(WRITE ${kel_config}/nlohmann_jsonConfig.cmake "# made by cmake/kelcross.cmake\n")
  file(READ /usr/share/cmake/nlohmann_json/nlohmann_jsonConfigVersion.cmake kel_version_file)
  file(WRITE ${kel_config}/nlohmann_jsonConfigVersion.cmake "${kel_version_file}")
  set(nlohmann_json_DIR ${kel_config} CACHE PATH "" FORCE)
endif()

if(NOT KEL_BUILD_TESTS)
  return()
endif()

# GoogleTest is built for the target from the sources that Debian's
# googletest package (a dependency of libgtest-dev) ships, with the target
# names find_package(GTest) gives a native build.
set(KEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
if(NOT EXISTS ${KEL_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${KEL_GOOGLETEST_SOURCE_DIR} (apt-get install googletest)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${KEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
foreach(kel_gtest gtest gtest_main)
  if(NOT TARGET GTest::${kel_gtest})
    add_library(GTest::${kel_gtest} ALIAS ${kel_gtest})
  endif()
endforeach()

# The emulator (cmake/kelwine) makes its Wine prefix on first use, which
# takes longer than a test's discovery may: make it now, once.
if(CMAKE_CROSSCOMPILING_EMULATOR)
  execute_process(COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --prepare RESULT_VARIABLE kel_emulator_result)
  if(NOT kel_emulator_result EQUAL 0)
    message(FATAL_ERROR "The emulator ${CMAKE_CROSSCOMPILING_EMULATOR} cannot run programs (${kel_emulator_result})")
  endif()
endif()

# Under the emulator a test program takes longer to start and to end than
# the 5 seconds GoogleTest gives the listing of its tests on a busy machine.
function(gtest_discover_tests kel_target)
  _gtest_discover_tests(${kel_target} ${ARGN} DISCOVERY_TIMEOUT 300)
endfunction()
