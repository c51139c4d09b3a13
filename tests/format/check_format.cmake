# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DCLANG_FORMAT=<clang-format 14> -DSOURCE_DIR=<project> -P check_format.cmake
# Lists the C++ files that clang-format would change, and fails if there are any.
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
  message(FATAL_ERROR "clang-format 14 not found: run scripts/install-deps.sh")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --version OUTPUT_VARIABLE version)
if(NOT version MATCHES "version 14\\.")
  message(FATAL_ERROR "need clang-format 14, found: ${version}")
endif()

set(files)
foreach(dir src tests bench fuzz)
  file(GLOB_RECURSE found "${SOURCE_DIR}/${dir}/*.cpp" "${SOURCE_DIR}/${dir}/*.h")
  list(APPEND files ${found})
endforeach()
list(SORT files)
list(LENGTH files total)
if(total EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file ${files}
                RESULT_VARIABLE rc ERROR_VARIABLE report)
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error: code should be clang-formatted" hits "${report}")
set(bad)
foreach(hit ${hits})
  string(REGEX REPLACE ":[0-9]+:[0-9]+: error: .*" "" file "${hit}")
  file(RELATIVE_PATH file "${SOURCE_DIR}" "${file}")
  list(APPEND bad "${file}")
endforeach()
list(REMOVE_DUPLICATES bad)
list(LENGTH bad count)
if(NOT rc EQUAL 0 OR count GREATER 0)
  list(JOIN bad "\n  " listing)
  message(FATAL_ERROR "${count} of ${total} C++ files are not formatted (clang-format 14, .clang-format):\n"
                      "  ${listing}\n${CLANG_FORMAT} -i <file> formats one.")
endif()
message(STATUS "${total} C++ files formatted")
