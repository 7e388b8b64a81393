# The engine's layering is kept by the build: a file compiled as part of a
# module that includes a module it may not use fails to compile, and one that
# includes a module it may use (directly or through another) compiles. Each case
# is a one-line probe compiled exactly as a file of that module's folder would
# be (tidyrow_engine_compile_as), built only by this test.
#
# Run as a script (cmake -DBUILD_DIR=dir -DCASES=... -P layering.cmake) it
# builds each probe and checks the outcome.
cmake_minimum_required(VERSION 3.25)

if(CMAKE_SCRIPT_MODE_FILE)
  set(failures "")
  string(REPLACE "," ";" CASES "${CASES}")
  foreach(entry IN LISTS CASES)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 expect)
    list(GET entry 2 include)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${BUILD_DIR}" --target ${target}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    string(REGEX MATCH "${include}'?:? *(No such file|file not found)" missing "${out}")
    if(expect STREQUAL "builds" AND NOT rc EQUAL 0)
      string(APPEND failures "${target}: including ${include} should build, but:\n${out}\n")
    elseif(expect STREQUAL "fails" AND (rc EQUAL 0 OR NOT missing))
      string(APPEND failures
             "${target}: including ${include} should fail as a file it cannot see (exit ${rc}):\n${out}\n")
    endif()
  endforeach()
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
  return()
endif()

# module | builds or fails | the one include of the probe
set(TIDYROW_LAYERING_CASES
  "physics|fails|engine/ui/widgets.h"            # a higher floor
  "core|fails|engine/runtime/runtime.h"          # core knows no module above it
  "scene|fails|engine/tween/tweens.h"            # a lower floor, but not one scene uses
  "graphics|fails|engine/audio/audio.h"          # its own floor, not declared
  "ui|fails|game/foundation/game.h"              # the engine never includes the game
  "physics|builds|engine/navigation/navigation.h"  # declared
  "ui|builds|engine/prefs/prefs.h"               # through audio, which uses prefs
)
set(probe_cases "")
set(index 0)
foreach(entry IN LISTS TIDYROW_LAYERING_CASES)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 module)
  list(GET parts 2 include)
  set(probe tidyrow_layering_probe_${index})
  set(source ${CMAKE_CURRENT_BINARY_DIR}/layering/${probe}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${include}\"\n" @ONLY)
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${source})
  tidyrow_engine_compile_as(${probe} ${module})
  list(APPEND probe_cases "${probe}|${entry}")
  math(EXPR index "${index} + 1")
endforeach()
# Without the module name in the entry: target | expect | include.
list(TRANSFORM probe_cases REPLACE "^([^|]+)\\|[^|]+\\|" "\\1|")
string(REPLACE ";" "," probe_cases "${probe_cases}")
add_test(NAME build.layering_fails_a_forbidden_include
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} "-DCASES=${probe_cases}"
          -P ${CMAKE_CURRENT_LIST_FILE})
# It runs the build tool in the build folder: never beside another test doing so.
set_tests_properties(build.layering_fails_a_forbidden_include PROPERTIES RESOURCE_LOCK build_tree
  TIMEOUT 300)
