# SPDX-License-Identifier: MIT
# Installs a build into a fresh prefix and clears the consumers' build trees,
# so that each consumer test starts from nothing but the install. Given
# SOURCE_DIR, it first configures and builds that tree in BUILD_DIR with
# OPTIONS, as a user would, and holds the run-tests it built to its two lines.
#
# cmake [-DSOURCE_DIR=<dir> "-DOPTIONS=<option|...>"] -DBUILD_DIR=<dir> -DPREFIX=<dir>
#       [-DCONFIG=<cfg>] "-DCLEAN=<dir;...>" -P install.cmake
if(NOT BUILD_DIR OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<dir> -DPREFIX=<dir> -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${PREFIX} ${CLEAN})
if(SOURCE_DIR)
  file(REMOVE_RECURSE ${BUILD_DIR})
  string(REPLACE "|" ";" OPTIONS "${OPTIONS}")
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} ${OPTIONS})
  run(${CMAKE_COMMAND} --build ${BUILD_DIR})
  run(${BUILD_DIR}/runner/run-tests)
  if(NOT output MATCHES "^Tests complete: 12 passed \\(out of 12\\)\nTiming: Orvane=[0-9]+, Tamsel=[0-9]+\n$")
    message(FATAL_ERROR "run-tests of ${BUILD_DIR} printed:\n${output}")
  endif()
  message(STATUS "run-tests of ${BUILD_DIR}:\n${output}")
endif()
set(config)
if(CONFIG)
  set(config --config ${CONFIG})
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${config})
