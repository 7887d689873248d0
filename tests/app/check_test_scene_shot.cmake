# cmake -DTOOL=looline-tool -DOUT=file.png -DSIZE=WxH -P check_test_scene_shot.cmake
# Runs the headless shot of the test scene and checks that the file it wrote is a PNG of the size asked for.
foreach(var TOOL OUT SIZE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_test_scene_shot: -D${var}=... is required")
  endif()
endforeach()
if(NOT SIZE MATCHES "^([0-9]+)x([0-9]+)$")
  message(FATAL_ERROR "check_test_scene_shot: SIZE must be WxH, got \"${SIZE}\"")
endif()
set(width ${CMAKE_MATCH_1})
set(height ${CMAKE_MATCH_2})

# a PNG left by an earlier run must not pass for this one
file(REMOVE "${OUT}")
execute_process(COMMAND "${TOOL}" shot --test-scene "${OUT}" --size "${SIZE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "looline-tool shot --test-scene exited with ${result}")
endif()
if(NOT EXISTS "${OUT}")
  message(FATAL_ERROR "looline-tool shot --test-scene reported success but wrote no ${OUT}")
endif()

# signature (8 bytes), IHDR length and type (8 bytes), then width and height as big-endian 32-bit numbers
file(READ "${OUT}" header LIMIT 24 HEX)
string(SUBSTRING "${header}" 0 16 signature)
string(SUBSTRING "${header}" 24 8 chunk)
if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
  message(FATAL_ERROR "${OUT} is not a PNG file (header ${header})")
endif()
string(SUBSTRING "${header}" 32 8 widthHex)
string(SUBSTRING "${header}" 40 8 heightHex)
math(EXPR pngWidth "0x${widthHex}")
math(EXPR pngHeight "0x${heightHex}")
if(NOT pngWidth EQUAL width OR NOT pngHeight EQUAL height)
  message(FATAL_ERROR "${OUT} is ${pngWidth}x${pngHeight}, expected ${SIZE}")
endif()
# the scene at 540x960 compresses to about 110 KB; a frame of nothing but the clear colour to a few KB, so a
# shot whose renderers and canvas drew nothing is caught here
file(SIZE "${OUT}" bytes)
math(EXPR minimum "${width} * ${height} / 20")
if(bytes LESS minimum)
  message(FATAL_ERROR "${OUT} holds only ${bytes} bytes (at least ${minimum} expected): the scene looks empty")
endif()
message("${OUT}: ${pngWidth}x${pngHeight} PNG, ${bytes} bytes")
