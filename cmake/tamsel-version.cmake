# SPDX-License-Identifier: MIT
# Sets TAMSEL_VERSION (and _MAJOR, _MINOR, _PATCH) from the macros of
# compact/tamsel.h, the one place the library's version is written.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../compact/tamsel.h tamsel_version_lines
     REGEX "^#define TAMSEL_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+$")
foreach(part MAJOR MINOR PATCH)
  if(NOT tamsel_version_lines MATCHES "#define TAMSEL_VERSION_${part} +([0-9]+)")
    message(FATAL_ERROR "compact/tamsel.h defines no TAMSEL_VERSION_${part}")
  endif()
  set(TAMSEL_VERSION_${part} ${CMAKE_MATCH_1})
endforeach()
set(TAMSEL_VERSION ${TAMSEL_VERSION_MAJOR}.${TAMSEL_VERSION_MINOR}.${TAMSEL_VERSION_PATCH})
unset(tamsel_version_lines)
