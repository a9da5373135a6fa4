# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and clears the consumers' build
# trees, so that each consumer test starts from nothing but the install.
#
# cmake -DBUILD_DIR=<dir> -DPREFIX=<dir> [-DCONFIG=<cfg>] "-DCLEAN=<dir;...>" -P install.cmake
if(NOT BUILD_DIR OR NOT PREFIX)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<dir> -DPREFIX=<dir> -P ${CMAKE_SCRIPT_MODE_FILE}")
endif()
file(REMOVE_RECURSE ${PREFIX} ${CLEAN})
set(config)
if(CONFIG)
  set(config --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${config}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
