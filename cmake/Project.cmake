# Build conventions shared by every area.

add_compile_options(-Wall -Wextra)
# Warnings that have each pointed at a real fault (an initialiser forgotten, an else bound to the
# wrong if, a failure not looked at, a value the switch cannot hold, a copy per loop step) stop
# the build of our own code. They are GCC's groups; the fuzz build, with clang, keeps its groups
# of these names as warnings.
set(TQP_ERROR_WARNINGS missing-field-initializers dangling-else unused-result switch range-loop-construct)
foreach(group IN LISTS TQP_ERROR_WARNINGS)
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Werror=${group}>)
endforeach()

if(TQP_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(TQP_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TQP_SANITIZE STREQUAL "")
  message(FATAL_ERROR "TQP_SANITIZE must be empty, address or thread")
endif()

# A fuzz build instruments every library, so the fuzzers see coverage of the code they drive.
if(TQP_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# tqp_add_test(<name> SOURCES <files...> LIBS <targets...> [QT])
# A GoogleTest program run by CTest. Tests are listed when CTest runs, not at build time,
# so a build on a machine without a display never starts a test program.
function(tqp_add_test name)
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} tqp_test_main GTest::gtest GTest::gmock)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One variable only: test discovery splits a list here. The test programs know the source
    # and program folders from their compile definitions (tests/support/test_paths.h).
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# tqp_add_fuzzer(<name> SOURCES <files...> LIBS <targets...>)
# A libFuzzer target, built only with -DTQP_FUZZ=ON and clang.
function(tqp_add_fuzzer name)
  if(NOT TQP_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # "fuzzers" builds every target (./dev.sh fuzz, and CI, so that clang keeps compiling them).
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# The real PGN collections of the shared data folder, which stands beside the checkout (or
# beside the folder of work trees).
set(TQP_SHARED_PGN ${CMAKE_SOURCE_DIR}/../shared/data/pgn)
if(NOT EXISTS ${TQP_SHARED_PGN})
  get_filename_component(TQP_SHARED_PGN ${CMAKE_SOURCE_DIR}/../../shared/data/pgn ABSOLUTE)
endif()
