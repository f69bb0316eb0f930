# Writes a header holding one file's bytes as a std::string_view constant.
# Run as: cmake -DINPUT=<file> -DOUTPUT=<header> -DNAME=<identifier> -P embed_file.cmake
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
file(WRITE "${OUTPUT}.tmp"
  "#pragma once\n#include <string_view>\nnamespace tabrin::platform {\n"
  "inline constexpr char ${NAME}_bytes[] = {${bytes} '\\0'};\n"
  "inline constexpr std::string_view ${NAME}(${NAME}_bytes, sizeof(${NAME}_bytes) - 1);\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
