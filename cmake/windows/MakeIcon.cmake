# Makes the Windows icon ICON from the drawing SOURCE (an SVG drawn afresh at
# each size, or a PNG scaled), one image for each of SIZES; the largest is
# stored as PNG, as Windows expects of a 256 px image.
# cmake -DSOURCE=... -DICON=... -DSIZES="16 32 48 256" -P MakeIcon.cmake
separate_arguments(SIZES)
find_program(ICOTOOL icotool REQUIRED)
get_filename_component(kind ${SOURCE} LAST_EXT)
if(kind STREQUAL ".svg")
  find_program(RSVG_CONVERT rsvg-convert REQUIRED)
else()
  find_program(MAGICK_CONVERT NAMES convert-im6.q16 convert REQUIRED)
endif()

set(work ${ICON}.sizes)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(images)
list(GET SIZES -1 largest)
foreach(size ${SIZES})
  set(image ${work}/${size}.png)
  if(kind STREQUAL ".svg")
    execute_process(COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${image} ${SOURCE}
                    COMMAND_ERROR_IS_FATAL ANY)
  else()
    execute_process(COMMAND ${MAGICK_CONVERT} ${SOURCE} -resize ${size}x${size} PNG32:${image}
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  if(size EQUAL largest)
    list(APPEND images --raw=${image})
  else()
    list(APPEND images ${image})
  endif()
endforeach()
execute_process(COMMAND ${ICOTOOL} -c -o ${ICON} ${images} COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${work})
