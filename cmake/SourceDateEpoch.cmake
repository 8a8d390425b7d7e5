# The one date of a build, in seconds since 1970 (UTC): SOURCE_DATE_EPOCH
# from the environment if it is set, else the time of the last commit, else,
# outside git (an unpacked source archive), a fixed date. Everything dated
# that a build or a package makes uses this date and no clock.
# In a CMake project: include() this file, then resumora_source_date_epoch(var).
# From a shell:       cmake -P cmake/SourceDateEpoch.cmake   (prints it)
function(resumora_source_date_epoch out)
  set(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/..)
  set(epoch "$ENV{SOURCE_DATE_EPOCH}")
  if(epoch STREQUAL "")
    find_program(RESUMORA_GIT git)
    if(RESUMORA_GIT)
      execute_process(COMMAND ${RESUMORA_GIT} -C ${root} log -1 --format=%ct
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE rc ERROR_QUIET)
      if(NOT rc EQUAL 0)
        set(epoch "")
      endif()
    endif()
  endif()
  if(epoch STREQUAL "")
    set(epoch 1767225600) # 2026-01-01 00:00:00 UTC
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH must be a whole number of seconds, not '${epoch}'")
  endif()
  set(${out} ${epoch} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  resumora_source_date_epoch(epoch)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${epoch})
endif()
