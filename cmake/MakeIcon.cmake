# Draws the plugin's icon file from its ImageMagick drawing, at build time:
#   cmake -DCONVERT=convert -DSOURCE=icon.mvg -DOUTPUT=Resumora.ico
#         -DSIZES="16;20;24;32;40;48;256" [-DSOURCE_DATE_EPOCH=N] -P MakeIcon.cmake
# The drawing is made four times larger than its 256-pixel canvas and each
# size is averaged down from that (a box filter), which gives cleaner small
# images than drawing them small. The 256-pixel image is stored as PNG, the
# others as 32-bit bitmaps with alpha. Nothing dated goes into the file: the
# PNG is written without its time and date chunks, so the same drawing always
# gives the same bytes.
foreach(var CONVERT SOURCE OUTPUT SIZES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeIcon.cmake: ${var} is not set")
  endif()
endforeach()
if(DEFINED SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
endif()

file(READ ${SOURCE} drawing)
set(images)
foreach(size ${SIZES})
  list(APPEND images "(" -clone 0 -filter box -resize ${size}x${size} ")")
endforeach()
get_filename_component(dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
set(partial ${OUTPUT}.partial)
execute_process(
  COMMAND ${CONVERT} -size 1024x1024 xc:none -draw "scale 4,4\n${drawing}"
          ${images} -delete 0 -depth 8
          +set date:create +set date:modify -define png:exclude-chunks=date,time
          ico:${partial}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "MakeIcon.cmake: ${CONVERT} failed (${rc}) on ${SOURCE}")
endif()
file(RENAME ${partial} ${OUTPUT})
