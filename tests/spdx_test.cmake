# SPDX-License-Identifier: MIT
# Fails when a source, header, script or build file of the project has no
# "SPDX-License-Identifier: MIT" line among its first three lines, so that a
# new file cannot ship without its licence.
#
# cmake -DSOURCE_DIR=<project root> [-DBINARY_DIR=<build tree>] -P spdx_test.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=<dir> -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.c ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp
     ${SOURCE_DIR}/*.hpp ${SOURCE_DIR}/*.ino ${SOURCE_DIR}/*.sh ${SOURCE_DIR}/*.cmake ${SOURCE_DIR}/*.in
     ${SOURCE_DIR}/CMakeLists.txt)
set(missing "")
set(checked 0)
foreach(file IN LISTS files ITEMS .ci/run)
  # Build trees (build/, build-*/ or wherever this one is) are not sources.
  if(file MATCHES "^(build[^/]*|\\.git)/" OR NOT EXISTS ${SOURCE_DIR}/${file} OR
     (BINARY_DIR AND "${SOURCE_DIR}/${file}" MATCHES "^${BINARY_DIR}/"))
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: MIT")
    list(APPEND missing ${file})
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(missing)
  list(JOIN missing "\n  " missing)
  message(FATAL_ERROR "No SPDX-License-Identifier line in the first three lines of:\n  ${missing}")
endif()
message(STATUS "${checked} files, each with its SPDX line")
