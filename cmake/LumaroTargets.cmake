# Shared settings for every target of ours: warnings (as errors with
# LUMARO_WERROR), headers included as "folder/Name.h", and the sanitizers
# when LUMARO_SANITIZE is on.

set(LUMARO_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

function(lumaro_compile_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${LUMARO_WERROR}>:-Werror>)
  if(LUMARO_SANITIZE)
    target_compile_options(${target} PRIVATE ${LUMARO_SANITIZER_FLAGS})
    target_link_options(${target} PUBLIC ${LUMARO_SANITIZER_FLAGS})
  endif()
endfunction()

# For code that stands outside the floors (tests, benchmarks, fuzzers, the
# executables): the whole tree on the include path.
function(lumaro_apply_defaults target)
  lumaro_compile_defaults(${target})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A folder's target sees its own folder and, through what it links, the
# folders of those targets, never the whole tree: the folder is published as
# <build>/floors/<target>/<folder>, a link to the source folder.
function(lumaro_floor_include_dir name out)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(floor ${PROJECT_BINARY_DIR}/floors/${name})
  get_filename_component(parent ${floor}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${floor}/${folder} SYMBOLIC)
  set(${out} ${floor} PARENT_SCOPE)
endfunction()

# lumaro_library(<name> [LIBS <deps>...] [EXCLUDE <files>...] [EXTRA <files>...])
# A static library of every .cpp in the calling folder (not its subfolders),
# less EXCLUDE, plus EXTRA (resource files, say). LIBS names exactly the
# targets whose headers the folder includes.
function(lumaro_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;EXCLUDE;EXTRA" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  list(APPEND sources ${ARG_EXTRA})
  lumaro_floor_include_dir(${name} floor)
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    lumaro_compile_defaults(${name})
    target_include_directories(${name} PUBLIC ${floor})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  else()
    add_library(${name} INTERFACE ${headers})
    target_include_directories(${name} INTERFACE ${floor})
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
  # GCC 12 and 13, optimising, read a std::vector insert behind a short
  # braced list (how the tests build their byte fixtures) as a copy out of
  # bounds; the sanitizer build checks those copies for real. Clang, which
  # tidy runs on the same commands, has no -Wstringop-* and lets them pass.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12)
    target_compile_options(${name} PRIVATE "$<$<NOT:$<CONFIG:Debug>>:-Wno-unknown-warning-option;-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
  endif()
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
