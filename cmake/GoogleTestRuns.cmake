# How this tree registers a GoogleTest program with CTest: under Wine, in a
# session of its own (scripts/wine-run.sh), through tests/support/gtest-complete.sh,
# so that the test passes only with exit code 0 and a complete report in
# which every test passed. A crash, or a fault that ends the program early
# with exit code 0, fails it.
#
#   resumora_add_gtest(NAME test PROGRAM target
#                      [ENV VAR=value...]        environment of the run
#                      [WINE_OPTIONS option...]  wine-run.sh's (--dpi N, --one-cpu)
#                      [ARGS argument...])       the program's (--gtest_filter=...)
function(resumora_add_gtest)
  cmake_parse_arguments(T "" "NAME;PROGRAM" "ENV;WINE_OPTIONS;ARGS" ${ARGN})
  if(NOT T_NAME OR NOT T_PROGRAM OR T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "resumora_add_gtest(NAME test PROGRAM target [ENV ...] [WINE_OPTIONS ...] [ARGS ...]), "
                        "not: ${ARGN}")
  endif()
  set(environment)
  if(T_ENV)
    set(environment ${CMAKE_COMMAND} -E env ${T_ENV})
  endif()
  add_test(NAME ${T_NAME}
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/gtest-complete.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/gtest-reports/${T_NAME}.xml --
                   ${environment} ${PROJECT_SOURCE_DIR}/scripts/wine-run.sh --prefix ${RESUMORA_WINEPREFIX}
                   ${T_WINE_OPTIONS} $<TARGET_FILE:${T_PROGRAM}> ${T_ARGS})
endfunction()
