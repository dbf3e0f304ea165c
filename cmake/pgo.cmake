# Profile-guided optimisation of libraries (GCC). Instrumented copies of the libraries (the same
# sources and compile flags, plus -fprofile-generate) go into a training program; its run writes
# a profile for every object, and the real libraries then compile with that profile, so every
# program linking them gains. The training is repeated only when the instrumented program
# changes, and its counts are the same in every run (but for a few clock-driven ones), so a clean
# rebuild of an unchanged tree still compiles nearly all from the compiler cache.
include_guard(GLOBAL)

# GCC names a profile file after the whole path of its object file. The training run renames the
# files of the instrumented copy after the real library's objects (the compiler cache knows no
# option that would map the paths). Functions are matched by their order in the file, not by a
# hash of the object's path.
function(pgo_object_dir target out)
  get_target_property(dir ${target} BINARY_DIR)
  file(RELATIVE_PATH dir ${CMAKE_BINARY_DIR} ${dir}/CMakeFiles/${target}.dir)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# pgo_instrumented_copy(<target> <profile folder> <libraries>...): <target>-pgogen, a library of
# the same sources and compile flags as <target> (its own profile options left out), linking the
# given libraries, that writes its profile into <profile folder>/<target>.
function(pgo_instrumented_copy target dir)
  set(copy ${target}-pgogen)
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/$]")
  add_library(${copy} STATIC EXCLUDE_FROM_ALL ${sources})
  foreach(property COMPILE_OPTIONS INCLUDE_DIRECTORIES COMPILE_DEFINITIONS
      INTERFACE_COMPILE_OPTIONS INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    set_property(TARGET ${copy} PROPERTY ${property}
      "$<FILTER:$<TARGET_PROPERTY:${target},${property}>,EXCLUDE,^-fprofile|^--param=profile-func|^-Wno-missing-profile$>")
  endforeach()
  # A fixed seed in place of the compile time: the profile files carry the object's stamp.
  target_compile_options(${copy} PRIVATE -fprofile-generate=${dir}/${target}
    --param=profile-func-internal-id=1 -frandom-seed=${copy})
  target_link_libraries(${copy} PUBLIC ${ARGN})
endfunction()

# pgo_program(<name> <program>): the training program <name>, of <program>'s sources, linked
# with -fprofile-generate (its libraries are linked by the caller).
function(pgo_program name program)
  get_target_property(sources ${program} SOURCES)
  get_target_property(source_dir ${program} SOURCE_DIR)
  list(TRANSFORM sources PREPEND ${source_dir}/ REGEX "^[^/$]")
  add_executable(${name} EXCLUDE_FROM_ALL ${sources})
  target_link_options(${name} PRIVATE -fprofile-generate)
endfunction()

# pgo_training(<name> DIR <profile folder> LIBRARIES <targets>... COMMAND <command>...
#   [DEPENDS <files or targets>...] [COMMENT <text>])
# The target <name> runs COMMAND in a fresh <profile folder>/work; the profiles the run writes for
# LIBRARIES (by their instrumented copies) are renamed after the libraries' own objects, and the
# libraries compile with them, again whenever they are made anew.
function(pgo_training name)
  cmake_parse_arguments(ARG "" "DIR;COMMENT" "LIBRARIES;COMMAND;DEPENDS" ${ARGN})
  set(stamp ${ARG_DIR}/trained.stamp)
  set(script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/pgo-train.sh)
  set(object_dirs)
  foreach(target IN LISTS ARG_LIBRARIES)
    pgo_object_dir(${target} object_dir)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(c|cc|cpp|cxx)$")
    list(TRANSFORM sources REPLACE ".*/" "")
    list(JOIN sources , names)
    list(APPEND object_dirs ${target}=${object_dir}=${names})
  endforeach()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${script} ${CMAKE_BINARY_DIR} ${ARG_DIR} ${stamp} ${object_dirs} -- ${ARG_COMMAND}
    DEPENDS ${ARG_DEPENDS} ${script}
    COMMENT "${ARG_COMMENT}"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})

  foreach(target IN LISTS ARG_LIBRARIES)
    target_compile_options(${target} PRIVATE -fprofile-use=${ARG_DIR}/${target}
      --param=profile-func-internal-id=1 -Wno-missing-profile)
    add_dependencies(${target} ${name})
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set_property(SOURCE ${sources} DIRECTORY ${source_dir} APPEND PROPERTY OBJECT_DEPENDS ${stamp})
  endforeach()
endfunction()
