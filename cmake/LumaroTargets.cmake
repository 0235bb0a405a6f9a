# Shared settings for every target of ours: warnings as errors, the tree root
# on the include path (headers are included as "folder/Name.h"), and the
# sanitizers when LUMARO_SANITIZE is on.

set(LUMARO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(lumaro_apply_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  if(LUMARO_SANITIZE)
    target_compile_options(${target} PRIVATE ${LUMARO_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${LUMARO_SANITIZER_FLAGS})
  endif()
endfunction()

# lumaro_library(<name> [LIBS <deps>...] [EXCLUDE <files>...] [EXTRA <files>...])
# A static library of every .cpp in the calling folder (not its subfolders),
# less EXCLUDE, plus EXTRA (resource files, say).
function(lumaro_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;EXTRA" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  list(APPEND sources ${ARG_EXTRA})
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    lumaro_apply_defaults(${name})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()

# lumaro_test(<name> [QT] [LIBS <deps>...] [LABELS <labels>...])
# A GoogleTest executable of every .cpp in the calling folder, registered with
# CTest. With QT its main() makes a QApplication first (widget tests); they run
# on Qt's offscreen platform. The corpus location is passed in so tests can
# skip cleanly where it is absent.
function(lumaro_test name)
  cmake_parse_arguments(ARG "QT" "" "LIBS;LABELS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name} ${sources})
  lumaro_apply_defaults(${name})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE lumaro_qt_test_main)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    LUMARO_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus"
    LUMARO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LUMARO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    TIMEOUT 600)
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
