# Two builds of the same sources give the same bytes, wherever the sources and
# the build folder lie (tests/release checks it).
include(${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake)
resumora_source_date_epoch(RESUMORA_SOURCE_DATE_EPOCH)
set(RESUMORA_SOURCE_DATE_EPOCH ${RESUMORA_SOURCE_DATE_EPOCH} CACHE INTERNAL
    "The date of this build's sources (seconds since 1970, UTC)")

# No build paths: __FILE__ (assertions, messages) and debug information name
# files relative to the source or the build folder. The build folder comes
# last because GCC tries the last mapping first, and the build folder may lie
# inside the sources.
add_compile_options(
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=>"
  "$<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${CMAKE_BINARY_DIR}/=>")
# No link time: the PE header's TimeDateStamp is left 0 instead of the clock.
add_link_options(-Wl,--no-insert-timestamp)
