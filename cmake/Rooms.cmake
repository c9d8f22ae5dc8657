# Every folder of the product is a static library of its own, linking only
# the folders below it (CONTRIBUTING.md's table), so that the build keeps the
# layers. A folder sees all of its own headers; the folders above it see only
# those it lists as its FACE: they reach them through a folder of the build
# tree that holds links to those headers alone, so that including another
# folder's inner header, or a folder that is not linked, fails to compile.
# Tests and benchmarks look inside (they include the tree); the fuzz targets
# look inside the folders listed in the global property MORBANEK_ROOMS alone.
function(morbanek_room folder)
  cmake_parse_arguments(ROOM "" "TARGET" "SOURCES;FACE;LINKS" ${ARGN})
  if(NOT ROOM_TARGET)
    set(ROOM_TARGET morbanek_${folder})
  endif()
  set(own ${PROJECT_BINARY_DIR}/rooms/own/${folder})
  set(face ${PROJECT_BINARY_DIR}/rooms/face/${folder})
  file(REMOVE_RECURSE ${own} ${face})
  set_property(GLOBAL APPEND PROPERTY MORBANEK_ROOMS ${folder})
  file(MAKE_DIRECTORY ${own} ${face}/${folder})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${own}/${folder} SYMBOLIC)
  foreach(header IN LISTS ROOM_FACE)
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder}/${header} ${face}/${folder}/${header} SYMBOLIC)
  endforeach()
  if(ROOM_SOURCES)
    add_library(${ROOM_TARGET} STATIC ${ROOM_SOURCES})
    target_include_directories(${ROOM_TARGET} PRIVATE ${own} PUBLIC ${face})
    target_link_libraries(${ROOM_TARGET} PUBLIC ${ROOM_LINKS})
  else()
    # A folder of interfaces alone: headers, no code.
    add_library(${ROOM_TARGET} INTERFACE)
    target_include_directories(${ROOM_TARGET} INTERFACE ${face})
    target_link_libraries(${ROOM_TARGET} INTERFACE ${ROOM_LINKS})
  endif()
endfunction()
