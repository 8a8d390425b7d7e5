# What find_package(ZelmikHostLink ...) decides before it loads any target:
# the version file (the project's one version number, compatible within the
# same major version, 32-bit consumers only) and the config file's refusal of
# a consumer that is not MinGW-w64 (MSVC cannot link the libraries).
# cmake -DVERSION_FILE=... -DCONFIG_FILE=... -DPROJECT_VERSION_FILE=... -P package-files.cmake
cmake_minimum_required(VERSION 3.20)
file(STRINGS ${PROJECT_VERSION_FILE} project_version LIMIT_COUNT 1)
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)" _ ${project_version})
set(major ${CMAKE_MATCH_1})
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${CMAKE_MATCH_2} + 1")

# Runs the version file as find_package does for one request.
function(check_version requested pointer_size expected)
  foreach(var PACKAGE_VERSION PACKAGE_VERSION_COMPATIBLE PACKAGE_VERSION_UNSUITABLE PACKAGE_VERSION_EXACT)
    unset(${var})
  endforeach()
  set(PACKAGE_FIND_VERSION ${requested})
  string(REPLACE "." ";" parts ${requested})
  list(LENGTH parts PACKAGE_FIND_VERSION_COUNT)
  list(APPEND parts 0 0)
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
  set(CMAKE_SIZEOF_VOID_P ${pointer_size})
  include(${VERSION_FILE})
  if(PACKAGE_VERSION_UNSUITABLE)
    set(actual unsuitable)
  elseif(PACKAGE_VERSION_COMPATIBLE)
    set(actual compatible)
  else()
    set(actual incompatible)
  endif()
  if(NOT actual STREQUAL expected)
    message(SEND_ERROR "ZelmikHostLink ${PACKAGE_VERSION}, asked for ${requested} by a "
                       "${pointer_size}-byte-pointer build: ${actual}, expected ${expected}")
  endif()
endfunction()

# requested version          pointer size  expected
check_version(${major}.0     4             compatible)
check_version(${project_version} 4        compatible)
check_version(${major}       4             compatible)
check_version(${next_major}.0 4            incompatible)
check_version(${major}.${next_minor} 4     incompatible)
check_version(${major}.0     8             unsuitable)
if(major GREATER 0)
  math(EXPR previous_major "${major} - 1")
  check_version(${previous_major}.0 4      incompatible)
endif()

include(${VERSION_FILE})
if(NOT PACKAGE_VERSION STREQUAL project_version)
  message(SEND_ERROR "the package says version ${PACKAGE_VERSION}, the project's VERSION file ${project_version}")
endif()

# A 32-bit consumer that is not MinGW-w64 (MSVC, for one) is told why.
unset(MINGW)
set(CMAKE_SIZEOF_VOID_P 4)
set(ZelmikHostLink_FOUND TRUE)
include(${CONFIG_FILE})
if(ZelmikHostLink_FOUND OR NOT ZelmikHostLink_NOT_FOUND_MESSAGE MATCHES "MinGW-w64.*MSVC")
  message(SEND_ERROR "a consumer without MinGW got FOUND=${ZelmikHostLink_FOUND}, "
                     "message \"${ZelmikHostLink_NOT_FOUND_MESSAGE}\"")
endif()
