# What `cmake --install` puts in place, the CMake package KelScriptTools that
# brings the tool chain into a game's build, and the Debian package
# (`cpack -G DEB`).
#
# Installed (prefix-relative, GNU layout):
#   bin/                      kelc, kelfmt, KelCompiler, KelScriptBatcher,
#                             KelDisassembler (KelLanguageServer when built)
#   share/doc/kelscripttools/ the guide, copyright, changelog.gz, and manual/
#                             (the HTML manual, written at build time by
#                             kelc --manual)
#   lib/cmake/KelScriptTools/ KelScriptToolsConfig.cmake, the version file,
#                             the exported targets and kel_add_scripts
# The editor files install themselves (editors/).

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEL_DOC_INSTALL_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kelscripttools")
set(KEL_MANUAL_INSTALL_DIR "${KEL_DOC_INSTALL_DIR}/manual")
set(KEL_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/KelScriptTools")

# A build that adds this project with add_subdirectory names the programs as
# the installed package does, and gets kel_add_scripts the same way.
foreach(kel_tool IN ITEMS kelc kelfmt KelCompiler KelScriptBatcher KelDisassembler)
  if(NOT TARGET KelScriptTools::${kel_tool})
    add_executable(KelScriptTools::${kel_tool} ALIAS ${kel_tool})
  endif()
endforeach()
include("${CMAKE_CURRENT_LIST_DIR}/KelScriptToolsFunctions.cmake")

# The manual, written by the kelc just built.
set(KEL_MANUAL_BUILD_DIR "${PROJECT_BINARY_DIR}/manual")
set(KEL_MANUAL_FILES index.htm Information.htm Contents.htm Manual.htm reference.html guide.html)
list(TRANSFORM KEL_MANUAL_FILES PREPEND "${KEL_MANUAL_BUILD_DIR}/" OUTPUT_VARIABLE kel_manual_outputs)
add_custom_command(
  OUTPUT ${kel_manual_outputs}
  COMMAND kelc --manual "${KEL_MANUAL_BUILD_DIR}"
  DEPENDS kelc
  COMMENT "Writing the manual of the built-in functions"
  VERBATIM)
add_custom_target(kelscripttools_manual ALL DEPENDS ${kel_manual_outputs})
install(FILES ${kel_manual_outputs} DESTINATION "${KEL_MANUAL_INSTALL_DIR}")

# The CMake package.
install(EXPORT KelScriptToolsTargets
  NAMESPACE KelScriptTools::
  FILE KelScriptToolsTargets.cmake
  DESTINATION "${KEL_CMAKE_INSTALL_DIR}")
configure_package_config_file(
  "${CMAKE_CURRENT_LIST_DIR}/KelScriptToolsConfig.cmake.in"
  "${PROJECT_BINARY_DIR}/KelScriptToolsConfig.cmake"
  INSTALL_DESTINATION "${KEL_CMAKE_INSTALL_DIR}"
  PATH_VARS KEL_MANUAL_INSTALL_DIR)
# The package holds programs that run on the build machine, whatever the
# game is built for: no check of the pointer size.
write_basic_package_version_file(
  "${PROJECT_BINARY_DIR}/KelScriptToolsConfigVersion.cmake"
  VERSION "${PROJECT_VERSION}"
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES
  "${PROJECT_BINARY_DIR}/KelScriptToolsConfig.cmake"
  "${PROJECT_BINARY_DIR}/KelScriptToolsConfigVersion.cmake"
  "${CMAKE_CURRENT_LIST_DIR}/KelScriptToolsFunctions.cmake"
  DESTINATION "${KEL_CMAKE_INSTALL_DIR}")

# A manual page for each program (kelc's is made beside it), with the one
# version of the tool chain, compressed the same way on every build.
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
  find_program(KEL_GZIP gzip REQUIRED)
  foreach(kel_program IN ITEMS KelCompiler KelScriptBatcher KelDisassembler KelLanguageServer)
    if(TARGET ${kel_program})
      set(kel_page "${PROJECT_BINARY_DIR}/man/${kel_program}.1")
      configure_file("${CMAKE_CURRENT_LIST_DIR}/man/${kel_program}.1.in" "${kel_page}" @ONLY)
      execute_process(COMMAND "${KEL_GZIP}" -9 -n -k -f "${kel_page}" RESULT_VARIABLE kel_gzip_result)
      if(NOT kel_gzip_result EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${kel_page}")
      endif()
      install(FILES "${kel_page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
    endif()
  endforeach()
endif()

# The Debian package: everything above, as /usr. Built by
# `cpack -G DEB` in the build folder.
set(KEL_IS_TOP_LEVEL OFF)
if(CMAKE_SOURCE_DIR STREQUAL PROJECT_SOURCE_DIR)
  set(KEL_IS_TOP_LEVEL ON)
endif()
if(KEL_IS_TOP_LEVEL AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  # What Debian wants beside the programs: the copyright file and the
  # changelog, compressed the same way on every build.
  configure_file("${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in" "${PROJECT_BINARY_DIR}/debian/changelog" @ONLY)
  find_program(KEL_GZIP gzip REQUIRED)
  execute_process(COMMAND "${KEL_GZIP}" -9 -n -k -f "${PROJECT_BINARY_DIR}/debian/changelog"
                  RESULT_VARIABLE kel_gzip_result)
  if(NOT kel_gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${PROJECT_BINARY_DIR}/debian/changelog")
  endif()
  install(FILES "${CMAKE_CURRENT_LIST_DIR}/debian/copyright" "${PROJECT_BINARY_DIR}/debian/changelog.gz"
          DESTINATION "${KEL_DOC_INSTALL_DIR}")

  set(CPACK_PACKAGE_NAME "kelscripttools")
  set(CPACK_PACKAGE_VENDOR "The Kel script tools developers")
  set(CPACK_PACKAGE_CONTACT "The Kel script tools developers <kelscripttools@example.org>")
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler, batcher and tools for Kel AI scripts")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The synopsis is the summary above; this is the long description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "The offline tool chain of a game's AI scripting language: KelCompiler\n"
      "and kelc compile scripts into the program images the game's script\n"
      "virtual machine loads, KelScriptBatcher packs images into an archive,\n"
      "KelDisassembler lists an image, and kelfmt formats scripts. With the\n"
      "HTML manual of the built-in functions, the script writer's guide,\n"
      "editor files, and the CMake package KelScriptTools (kel_add_scripts)\n"
      "for a game's build.")
  string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
  # Debian wants programs linked against the shared C library: a static
  # build (KEL_STATIC, for speed) makes no Debian package.
  set(KEL_LINKS_STATICALLY OFF)
  if(KEL_STATIC AND NOT KEL_SANITIZE)
    set(KEL_LINKS_STATICALLY ON)
  endif()
  configure_file("${CMAKE_CURRENT_LIST_DIR}/KelScriptToolsCPackOptions.cmake.in"
                 "${PROJECT_BINARY_DIR}/KelScriptToolsCPackOptions.cmake" @ONLY)
  set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/KelScriptToolsCPackOptions.cmake")
  include(CPack)
endif()

# The package's tests: the example game built against an installed copy,
# the same game built from a superproject that adds this tree, and the
# Debian package checked by lintian. They install from this build folder,
# so they wait for each other.
if(KEL_IS_TOP_LEVEL AND KEL_BUILD_TESTS AND NOT CMAKE_CROSSCOMPILING)
  set(kel_package_tests "${CMAKE_CURRENT_LIST_DIR}/tests")
  add_test(NAME kelscripttools_installed_package
           COMMAND bash "${kel_package_tests}/kelinstalledpackage_test.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  add_test(NAME kelscripttools_subdirectory
           COMMAND bash "${kel_package_tests}/kelsubdirectory_test.sh" "${PROJECT_SOURCE_DIR}")
  add_test(NAME kelscripttools_debian_package
           COMMAND bash "${kel_package_tests}/keldebianpackage_test.sh" "${PROJECT_BINARY_DIR}")
  add_test(NAME kelscripttools_add_scripts
           COMMAND bash "${kel_package_tests}/keladdscripts_test.sh" "${PROJECT_BINARY_DIR}")
  add_test(NAME kelscripttools_archive_full_disk
           COMMAND bash "${kel_package_tests}/kelarchivefulldisk_test.sh" "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
  set(kel_package_test_names kelscripttools_installed_package kelscripttools_subdirectory
      kelscripttools_debian_package kelscripttools_add_scripts kelscripttools_archive_full_disk)
  set_tests_properties(${kel_package_test_names} PROPERTIES TIMEOUT 900 LABELS package)
  set_tests_properties(kelscripttools_installed_package kelscripttools_debian_package kelscripttools_add_scripts
                       kelscripttools_archive_full_disk PROPERTIES RESOURCE_LOCK kelscripttools_build_folder)
  # Mounting the small file system needs root.
  set_tests_properties(kelscripttools_archive_full_disk PROPERTIES SKIP_RETURN_CODE 77)
endif()
