# Turns the script writer's guide (Markdown) into the HTML body that kelc
# writes as guide.html, as C++ source: run at build time by the build
# machine's cmark-gfm (tables are GitHub's extension), so that every program
# that writes a manual folder, a Windows one included, carries the page.
#
#   cmake -DCMARK_GFM=... -DGUIDE=docs/guide.md -DOUTPUT=kelguidebody.cpp -P kelembedguide.cmake
execute_process(
  COMMAND "${CMARK_GFM}" --unsafe --extension table "${GUIDE}"
  OUTPUT_VARIABLE kel_body
  RESULT_VARIABLE kel_status
  ERROR_VARIABLE kel_error)
if(NOT kel_status EQUAL 0)
  message(FATAL_ERROR "cmark-gfm could not convert ${GUIDE}: ${kel_error}")
endif()
string(LENGTH "${kel_body}" kel_length)
# Written as bytes, so that no character of the guide needs quoting.
file(WRITE "${OUTPUT}.tmp" "${kel_body}")
file(READ "${OUTPUT}.tmp" kel_hex HEX)
file(REMOVE "${OUTPUT}.tmp")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," kel_bytes "${kel_hex}")
file(WRITE "${OUTPUT}.new"
  "// Made at build time from docs/guide.md by kelembedguide.cmake: do not edit.\n"
  "#include \"kelguidebody.h\"\n\n"
  "namespace\n{\nconstexpr char s_aGuideBody[] = {\n${kel_bytes}'\\0'};\n}\n\n"
  "std::string_view GetGuideBodyHtml()\n{\n    return std::string_view(s_aGuideBody, sizeof(s_aGuideBody) - 1);\n}\n")
# Replaced only when it changes, so that an unchanged guide rebuilds nothing.
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
