# Draws the plugin's icon file from its ImageMagick drawing, at build time:
#   cmake -DCONVERT=convert -DSOURCE=icon.mvg -DOUTPUT=Resumora.ico
#         -DSIZES="16;20;24;32" -DPNG_SIZES="40;48;256" [-DSOURCE_DATE_EPOCH=N]
#         -P MakeIcon.cmake
# The drawing is made four times larger than its 256-pixel canvas and each
# size is averaged down from that (a box filter), which gives cleaner small
# images than drawing them small. SIZES are stored as 32-bit bitmaps with
# alpha, the form every Windows draws in every place; PNG_SIZES as PNG, which
# Windows reads in icons since Vista and which is a tenth of a bitmap's size
# (a 48-pixel bitmap is 9.6 KB, its PNG under 1 KB). Nothing dated goes into
# the file: the PNGs are written without their time and date chunks, so the
# same drawing always gives the same bytes.
foreach(var CONVERT SOURCE OUTPUT SIZES PNG_SIZES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeIcon.cmake: ${var} is not set")
  endif()
endforeach()
if(DEFINED SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
endif()

get_filename_component(dir ${OUTPUT} DIRECTORY)
set(work ${OUTPUT}.parts)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

file(READ ${SOURCE} drawing)
set(undated +set date:create +set date:modify -define png:exclude-chunks=date,time)

# The bitmaps come out of ImageMagick as one icon file, whose images are cut
# out of it below; each PNG as a file of its own. (The drawing is passed
# whole, in quotes: its semicolons would split a CMake list.)
set(images)
foreach(size ${SIZES})
  list(APPEND images "(" -clone 0 -filter box -resize ${size}x${size} ")")
endforeach()
set(outputs ico:${work}/bitmaps.ico)
foreach(size ${PNG_SIZES})
  list(APPEND outputs png32:${work}/${size}.png)
endforeach()
foreach(output ${outputs})
  if(output MATCHES "^png32:.*/([0-9]+)[.]png$")
    set(steps -filter box -resize ${CMAKE_MATCH_1}x${CMAKE_MATCH_1})
  else()
    set(steps ${images} -delete 0)
  endif()
  execute_process(COMMAND ${CONVERT} -size 1024x1024 xc:none -draw "scale 4,4\n${drawing}" ${steps} -depth 8
                          ${undated} ${output}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE ${work})
    message(FATAL_ERROR "MakeIcon.cmake: ${CONVERT} failed (${rc}) on ${SOURCE}")
  endif()
endforeach()

# Little-endian hex of a 16- or 32-bit number.
function(hex_le out value bytes)
  set(hex "")
  foreach(i RANGE 1 ${bytes})
    math(EXPR byte "${value} & 255")
    math(EXPR value "${value} >> 8")
    math(EXPR byte "${byte}" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING "${byte}" 2 -1 byte)
    string(LENGTH "${byte}" length)
    if(length EQUAL 1)
      set(byte "0${byte}")
    endif()
    string(APPEND hex "${byte}")
  endforeach()
  set(${out} "${hex}" PARENT_SCOPE)
endfunction()

# Every image as hex, in the order of the directory: the bitmaps, then the PNGs.
file(READ ${work}/bitmaps.ico bitmaps HEX)
list(LENGTH SIZES bitmapCount)
set(widths)
set(datas)
math(EXPR last "${bitmapCount} - 1")
foreach(i RANGE ${last})
  math(EXPR entry "(6 + 16 * ${i}) * 2")
  string(SUBSTRING "${bitmaps}" ${entry} 32 e)
  string(SUBSTRING "${e}" 0 2 width)
  # size and offset, little-endian, at bytes 8 and 12 of the entry
  set(fields "")
  foreach(at 8 12)
    math(EXPR from "${at} * 2")
    string(SUBSTRING "${e}" ${from} 8 le)
    string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" be "${le}")
    math(EXPR value "0x${be}")
    list(APPEND fields ${value})
  endforeach()
  list(GET fields 0 size)
  list(GET fields 1 offset)
  math(EXPR from "${offset} * 2")
  math(EXPR length "${size} * 2")
  string(SUBSTRING "${bitmaps}" ${from} ${length} data)
  list(APPEND widths ${width})
  list(APPEND datas "${data}")
endforeach()
foreach(size ${PNG_SIZES})
  file(READ ${work}/${size}.png data HEX)
  if(size GREATER_EQUAL 256)
    set(width 00)  # 0 stands for 256 in an icon directory
  else()
    hex_le(width ${size} 1)
  endif()
  list(APPEND widths ${width})
  list(APPEND datas "${data}")
endforeach()

# The icon file: its header, a directory entry for each image, the images.
list(LENGTH datas count)
hex_le(countHex ${count} 2)
set(head "00000100${countHex}")
set(body "")
math(EXPR offset "6 + 16 * ${count}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  list(GET widths ${i} width)
  list(GET datas ${i} data)
  string(LENGTH "${data}" length)
  math(EXPR size "${length} / 2")
  hex_le(sizeHex ${size} 4)
  hex_le(offsetHex ${offset} 4)
  # width, height, no palette, reserved, one plane, 32 bits, size, offset
  string(APPEND head "${width}${width}000001002000${sizeHex}${offsetHex}")
  string(APPEND body "${data}")
  math(EXPR offset "${offset} + ${size}")
endforeach()

# CMake writes no binary files; printf does, from one escape per byte.
string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${head}${body}")
set(partial ${OUTPUT}.partial)
execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${partial} RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${work})
if(NOT rc EQUAL 0)
  file(REMOVE ${partial})
  message(FATAL_ERROR "MakeIcon.cmake: printf could not write ${OUTPUT}")
endif()
file(RENAME ${partial} ${OUTPUT})
