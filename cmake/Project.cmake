# Build conventions shared by every area.

# Our own code compiles without a warning of these groups (the headers of Qt, GoogleTest and the
# system come in as system headers, which warn nothing). With -DTQP_WERROR=ON, as CI builds
# (dev.sh when CI is set), any warning stops the build; GCC only, as the fuzz build's clang has
# groups of its own under the same names.
add_compile_options(-Wall -Wextra -Wshadow -Woverloaded-virtual -Wformat-nonliteral)
option(TQP_WERROR "Stop the build at a warning of our own code (GCC)" OFF)
if(TQP_WERROR)
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Werror> $<$<COMPILE_LANG_AND_ID:C,GNU>:-Werror>)
endif()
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

# A fuzz build instruments every library the fuzzers link, so they see coverage of the code they
# drive, and stops at the first report of either sanitizer. It checks the assertions (assert and
# Q_ASSERT): it is a Debug build, which defines neither NDEBUG nor QT_NO_DEBUG, optimised as far as
# fuzzing wants and with only the line tables that the reports need.
if(TQP_FUZZ)
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    message(FATAL_ERROR "A fuzz build checks assertions: configure it with -DCMAKE_BUILD_TYPE=Debug")
  endif()
  add_compile_options(-O1 -gline-tables-only -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # One line per fuzz target for the fuzz run (tests/fuzz/runfuzzers.sh): its program and the
  # folder of the inputs kept for it.
  set(TQP_FUZZ_LIST ${CMAKE_BINARY_DIR}/fuzz/fuzzers.txt)
  file(WRITE ${TQP_FUZZ_LIST} "")
endif()

# ---- Build speed: the linker. The test programs and the application link many static libraries
# with their debug information, which mold (installed by dev.sh) links several times faster than
# the system's linker; without mold, or with -DTQP_MOLD=OFF, the compiler's own linker links.
option(TQP_MOLD "Link with mold where it is installed" ON)
find_program(TQP_MOLD_PROGRAM mold)
if(TQP_MOLD AND TQP_MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# ---- Build speed: unity builds of the Qt libraries, and precompiled headers shared by them and the tests.
# A unity build compiles the sources of a target in batches, one translation unit per batch, so the
# large Qt and GoogleTest headers are parsed and their templates instantiated once per batch rather
# than once per file; files of one such target keep distinct names even for file-local helpers.
# The engine's libraries stay file by file (their profile is kept per object). TQP_UNITY=OFF
# compiles every target file by file (to check that each file includes what it uses).
option(TQP_UNITY "Compile the sources of the Qt libraries in batches" ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# Precompiled headers, one per kind of target, made once by a small target of their own and reused
# by every target of the kind (which compile with the same flags: GCC checks that and parses the
# header itself where they differ, warning through -Winvalid-pch). GCC only: the fuzz build's clang
# rejects a header precompiled under other macro definitions. With the compiler cache, the
# launcher's sloppiness settings let it cache both the headers and the files that use them.
#   core          the Qt libraries of core/: the standard library and Qt Core
#   widgets       the libraries of gui/ and app/: Qt Core, Gui and Widgets
#   tests         test programs over core/ without widgets: GoogleTest and Qt Core
#   widget_tests  test programs with widgets: GoogleTest, Qt Core, Gui and Widgets
option(TQP_PCH "Precompiled headers for the Qt libraries and their tests (GCC)" ON)
set(TQP_PCH_STD <algorithm> <array> <atomic> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
  <memory> <optional> <string> <utility> <vector>)
set(TQP_PCH_QTCORE <QtCore/QByteArray> <QtCore/QCoreApplication> <QtCore/QDateTime> <QtCore/QDir>
  <QtCore/QElapsedTimer> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QHash> <QtCore/QList> <QtCore/QMap>
  <QtCore/QObject> <QtCore/QPointer> <QtCore/QRegularExpression> <QtCore/QSet> <QtCore/QSettings>
  <QtCore/QString> <QtCore/QStringList> <QtCore/QTemporaryDir> <QtCore/QThread> <QtCore/QTimer>
  <QtCore/QUrl> <QtCore/QVariant>)
set(TQP_PCH_QTWIDGETS <QtGui/QColor> <QtGui/QImage> <QtGui/QKeyEvent> <QtGui/QMouseEvent> <QtGui/QPainter>
  <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog>
  <QtWidgets/QDialogButtonBox> <QtWidgets/QHBoxLayout> <QtWidgets/QHeaderView> <QtWidgets/QLabel>
  <QtWidgets/QLineEdit> <QtWidgets/QMenu> <QtWidgets/QPushButton> <QtWidgets/QSpinBox>
  <QtWidgets/QTabWidget> <QtWidgets/QToolButton> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
set(TQP_PCH_GTEST <gtest/gtest.h> <gmock/gmock.h>)
set(TQP_PCH_core ${TQP_PCH_STD} ${TQP_PCH_QTCORE})
set(TQP_PCH_core_LIBS Qt6::Core)
set(TQP_PCH_widgets ${TQP_PCH_STD} ${TQP_PCH_QTCORE} ${TQP_PCH_QTWIDGETS})
set(TQP_PCH_widgets_LIBS Qt6::Widgets)
set(TQP_PCH_tests ${TQP_PCH_GTEST} ${TQP_PCH_STD} ${TQP_PCH_QTCORE})
set(TQP_PCH_tests_LIBS Qt6::Core GTest::gtest GTest::gmock)
set(TQP_PCH_widget_tests ${TQP_PCH_GTEST} ${TQP_PCH_STD} ${TQP_PCH_QTCORE} ${TQP_PCH_QTWIDGETS})
set(TQP_PCH_widget_tests_LIBS Qt6::Widgets GTest::gtest GTest::gmock)

# ---- Build speed: the test programs' own files. Their GoogleTest batches compile in about half
# the time with -O1 and line tables only (-g1) as with -O2 -g, while the libraries they test keep
# the build type's flags; failures still point at their lines. The precompiled headers of the test
# kinds are made with the same options, as GCC reads them only then.
set(TQP_TEST_COMPILE_OPTIONS)
if(CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
  set(TQP_TEST_COMPILE_OPTIONS -O1 -g1)
endif()

# tqp_take_sources(<sources variable> <taken variable> <names>...): moves the .cpp and .h files of
# the named units of the current folder out of the sources into a list of their own, for a second
# library of the folder.
function(tqp_take_sources sources taken)
  set(files)
  foreach(name IN LISTS ARGN)
    list(APPEND files ${CMAKE_CURRENT_SOURCE_DIR}/${name}.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}.h)
  endforeach()
  set(remaining ${${sources}})
  list(REMOVE_ITEM remaining ${files})
  set(${sources} ${remaining} PARENT_SCOPE)
  set(${taken} ${files} PARENT_SCOPE)
endfunction()

# tqp_batched_build(<target> <kind>): <target> compiles in unity batches, with the precompiled
# headers of <kind>.
function(tqp_batched_build target kind)
  if(TQP_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
  endif()
  tqp_precompiled_headers(${target} ${kind})
endfunction()

# tqp_precompiled_headers(<target> <kind>)
function(tqp_precompiled_headers target kind)
  if(NOT TQP_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    return()
  endif()
  if(NOT DEFINED TQP_PCH_${kind})
    message(FATAL_ERROR "tqp_precompiled_headers: no kind ${kind}")
  endif()
  set(owner tqp_pch_${kind})
  if(NOT TARGET ${owner})
    add_library(${owner} OBJECT ${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp)
    if(kind MATCHES "tests$")
      target_compile_options(${owner} PRIVATE ${TQP_TEST_COMPILE_OPTIONS})
    endif()
    target_link_libraries(${owner} PRIVATE ${TQP_PCH_${kind}_LIBS})
    target_precompile_headers(${owner} PRIVATE ${TQP_PCH_${kind}})
  endif()
  target_precompile_headers(${target} REUSE_FROM ${owner})
endfunction()

# tqp_add_test(<name> SOURCES <files...> LIBS <targets...> [PCH <kind>])
# A GoogleTest program run by CTest, with the precompiled headers of <kind> (above) if given. Its
# files compile in unity batches like the libraries'. What a file declares for itself at namespace
# scope (a fixture reader, a game maker) then reaches the files after it in its batch, where a call
# could pick another file's overload without a word: such names are distinct in every program, and
# the test "unity_batches" (cmake/unity-batches.py) checks every batch for a name, a using-directive
# or a macro that one file brings to another. Tests are listed when CTest runs, not at build time, so a build on a machine without a display
# never starts a test program.
function(tqp_add_test name)
  cmake_parse_arguments(ARG "" "PCH" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${TQP_TEST_COMPILE_OPTIONS})
  if(TQP_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON)
    # A batch includes the test files, where GCC takes a fixture of an anonymous namespace,
    # derived from by each test, for one a header shares between translation units.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(ARG_PCH)
    tqp_precompiled_headers(${name} ${ARG_PCH})
  endif()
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

# tqp_extra_programs(<targets>...): benchmark drivers, galleries and other programs that no test
# runs. They stay out of the default build (what `./dev.sh test` and `./dev.sh run` build) and are
# built by the target "extras", which `./dev.sh build` and `./dev.sh bench` build too.
function(tqp_extra_programs)
  if(NOT TARGET extras)
    add_custom_target(extras)
  endif()
  foreach(target IN LISTS ARGN)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    add_dependencies(extras ${target})
  endforeach()
endfunction()

# tqp_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> [INPUTS <folder>])
# A libFuzzer target, built only with -DTQP_FUZZ=ON and clang. The inputs kept for it (regression
# cases, each small) live in INPUTS, by default the folder "inputs/<name>" beside its first source;
# the fuzz run replays them before it fuzzes.
function(tqp_add_fuzzer name)
  if(NOT TQP_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "INPUTS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(NOT ARG_INPUTS)
    list(GET ARG_SOURCES 0 first)
    get_filename_component(first ${first} ABSOLUTE)
    get_filename_component(folder ${first} DIRECTORY)
    set(ARG_INPUTS ${folder}/inputs/${name})
  endif()
  get_filename_component(inputs ${ARG_INPUTS} ABSOLUTE)
  file(APPEND ${TQP_FUZZ_LIST} "${CMAKE_BINARY_DIR}/fuzz/${name} ${inputs}\n")
  # "fuzzers" builds every target (./dev.sh fuzz, and CI, which then runs them).
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()
