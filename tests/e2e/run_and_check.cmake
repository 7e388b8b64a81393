# End-to-end runs of the built `tidyrow`, and the checks on what they leave.
#
# Included at configure time (tests/CMakeLists.txt includes every e2e/*.cmake;
# other e2e files include this one first, it guards itself), it defines
#
#   tidyrow_e2e_test(<name>
#     [CHECK]                          run `tidyrow check ARGS` instead of a headless run
#     [PLAIN]                          run `tidyrow ARGS`, nothing added
#     [FILES <path> <text> ...]        files written into a fresh content folder, which
#                                      the run then uses (--content-dir)
#     [ARGS <arg> ...]                 more arguments; @WORK@ (the test's folder) and
#                                      @CONTENT@ (its content folder) are replaced
#     [ENV <name> <value> ...]         environment variables of the run (@WORK@ replaced)
#     [DATA_DIR <dir>]                 a data folder kept between runs (default: a fresh
#                                      one for every run, a first start of the game)
#     [EXIT <regex>]                   expected exit code (default 0; "1[0-9][0-9]" for
#                                      CLI11's usage errors)
#     [TIMEOUT <seconds>]              the run is killed and fails after this (default 120)
#     [KILL_WHEN <pattern>]            a headless run is killed (SIGKILL, exit 137) as soon
#                                      as its trace has a line matching this; a run that
#                                      ends first fails. Its trace may end mid-line: check
#                                      what it left with later runs, not TRACE_*
#     [OUTPUT_HAS <regex> ...]         stdout + stderr contain a match of each
#     [OUTPUT_LACKS <regex> ...]       ... and of none of these
#     [TRACE_HAS <pattern> ...]        some line of the trace matches each
#     [TRACE_LACKS <pattern> ...]      no line matches any of these
#     [TRACE_ORDER <pattern> ...]      lines matching these appear in this order
#     [TRACE_COUNT <n> <pattern> ...]  exactly n lines match the pattern
#     [DUMP <object> <pattern> ...]    the dump's object with that id (or, failing that,
#                                      name) matches the pattern; "." is the dump itself
#     [DUMP_ABSENT <object> ...]       no object has that id or name
#     [PATHS_PRESENT <path> ...]       these exist after the run (@WORK@ replaced)
#     [PATHS_ABSENT <path> ...]        these do not (a * or ? in the last part matches
#                                      any entry of its folder)
#   )
#
# A headless run gets `--headless --data-dir D --trace WORK/trace.jsonl
# --dump WORK/dump.json` before ARGS. Regexes are ECMAScript regular
# expressions (^ and $ also match at line ends). A pattern is a JSON object
# (tests/e2e/json_pattern.h): a line or object matches when each of its fields
# does: equal values, "field~" a regular expression, "field<", "<=", ">", ">="
# a number (or a list of numbers, each against its bound), "field!" missing or
# not equal. A dump object also has "Type.field" for its first component of
# each type ("Text.text", "ProgressBar.value"). Write patterns in bracket
# arguments, [[{"kind": "money", "value": 5}]], or [=[...]=] around a "]]".
#
#   tidyrow_e2e_test(plot1_walks_to_the_shed
#     ARGS --scene 1 --seconds 20 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_shed.json
#     TRACE_HAS [[{"kind": "input", "walk_to": "shed", "arrived": true}]]
#     DUMP hero [[{"position>": [24, -1, 2]}]])
#
# Each test runs tidyrow_e2e (e2e_driver.cpp) on a case file written here.
if(COMMAND tidyrow_e2e_test)
  return()
endif()

add_library(tidyrow_e2e_support STATIC ${CMAKE_CURRENT_LIST_DIR}/json_pattern.cpp)
target_include_directories(tidyrow_e2e_support PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(tidyrow_e2e_support PUBLIC nlohmann_json::nlohmann_json)
add_executable(tidyrow_e2e ${CMAKE_CURRENT_LIST_DIR}/e2e_driver.cpp)
target_link_libraries(tidyrow_e2e PRIVATE tidyrow_e2e_support)

add_executable(tidyrow_e2e_support_tests ${CMAKE_CURRENT_LIST_DIR}/json_pattern_test.cpp)
target_link_libraries(tidyrow_e2e_support_tests PRIVATE tidyrow_e2e_support GTest::gtest GTest::gtest_main)
gtest_discover_tests(tidyrow_e2e_support_tests DISCOVERY_MODE PRE_TEST)

# `value` as a JSON string, quotes included.
function(_tidyrow_e2e_json out value)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "\n" "\\n" value "${value}")
  string(REPLACE "\r" "\\r" value "${value}")
  string(REPLACE "\t" "\\t" value "${value}")
  set(${out} "\"${value}\"" PARENT_SCOPE)
endfunction()

# The items of a list as a JSON list of strings, or of lists of `group` strings.
function(_tidyrow_e2e_json_list out group)
  set(items "")
  set(open "")
  set(count 0)
  foreach(item IN LISTS ARGN)
    _tidyrow_e2e_json(quoted "${item}")
    if(group EQUAL 1)
      list(APPEND items "${quoted}")
    else()
      if(count EQUAL 0)
        set(open "[${quoted}")
      else()
        string(APPEND open ", ${quoted}")
      endif()
      math(EXPR count "${count} + 1")
      if(count EQUAL group)
        list(APPEND items "${open}]")
        set(count 0)
      endif()
    endif()
  endforeach()
  if(NOT count EQUAL 0)
    message(FATAL_ERROR "tidyrow_e2e_test: a list of groups of ${group} has ${count} left over: ${ARGN}")
  endif()
  list(JOIN items ",\n  " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(tidyrow_e2e_test name)
  cmake_parse_arguments(PARSE_ARGV 1 E2E "CHECK;PLAIN" "EXIT;DATA_DIR;TIMEOUT;KILL_WHEN"
    "FILES;ARGS;ENV;OUTPUT_HAS;OUTPUT_LACKS;TRACE_HAS;TRACE_LACKS;TRACE_ORDER;TRACE_COUNT;DUMP;DUMP_ABSENT;PATHS_PRESENT;PATHS_ABSENT")
  if(E2E_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tidyrow_e2e_test(${name}): unknown arguments ${E2E_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT DEFINED E2E_EXIT)
    set(E2E_EXIT 0)
  endif()
  if(NOT DEFINED E2E_TIMEOUT)
    set(E2E_TIMEOUT 120)
  endif()
  set(mode headless)
  if(E2E_CHECK)
    set(mode check)
  elseif(E2E_PLAIN)
    set(mode plain)
  endif()

  set(work "${CMAKE_CURRENT_BINARY_DIR}/e2e/${name}")
  _tidyrow_e2e_json(j_name "${name}")
  _tidyrow_e2e_json(j_work "${work}")
  _tidyrow_e2e_json(j_exit "${E2E_EXIT}")
  _tidyrow_e2e_json(j_data "${E2E_DATA_DIR}")
  set(text "{\"name\": ${j_name},\n\"work\": ${j_work},\n\"mode\": \"${mode}\",\n\"exit\": ${j_exit},\n")
  string(APPEND text "\"data_dir\": ${j_data},\n\"timeout\": ${E2E_TIMEOUT}")
  if(DEFINED E2E_KILL_WHEN)
    _tidyrow_e2e_json(j_kill "${E2E_KILL_WHEN}")
    string(APPEND text ",\n\"kill_when\": ${j_kill}")
  endif()
  foreach(option FILES:2 ENV:2 TRACE_COUNT:2 DUMP:2 ARGS:1 OUTPUT_HAS:1 OUTPUT_LACKS:1 TRACE_HAS:1 TRACE_LACKS:1
               TRACE_ORDER:1 DUMP_ABSENT:1 PATHS_PRESENT:1 PATHS_ABSENT:1)
    string(REPLACE ":" ";" option "${option}")
    list(GET option 0 list)
    list(GET option 1 group)
    _tidyrow_e2e_json_list(json ${group} ${E2E_${list}})
    string(TOLOWER "${list}" key)
    string(APPEND text ",\n\"${key}\": ${json}")
  endforeach()
  string(APPEND text "}\n")

  set(case "${CMAKE_CURRENT_BINARY_DIR}/e2e/${name}.case.json")
  file(WRITE "${case}" "${text}")
  add_test(NAME e2e.${name} COMMAND tidyrow_e2e --tidyrow $<TARGET_FILE:tidyrow> ${case})
  math(EXPR ctest_timeout "${E2E_TIMEOUT} + 60")
  set_tests_properties(e2e.${name} PROPERTIES TIMEOUT ${ctest_timeout})
endfunction()

# A picture of the windowed game on a virtual display (Xvfb, software GL), judged
# by the screenshot checker: NAME.render runs tidyrow with ARGS and writes SHOT,
# setting up the fixture FIXTURE; NAME.check runs the checker on it (CHECK: the
# checker's own arguments). With CLEAR, a NAME.clear case first removes SHOT and
# the files CLEAR names (fixture FIXTURE_clear); REQUIRES names further fixtures
# the render needs. Nothing is added in a headless build or without xvfb-run.
find_program(TIDYROW_XVFB_RUN xvfb-run)
function(tidyrow_screenshot_test name)
  cmake_parse_arguments(PARSE_ARGV 1 SHOT "" "SHOT;FIXTURE;TIMEOUT" "ARGS;CHECK;CLEAR;REQUIRES")
  if(SHOT_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tidyrow_screenshot_test(${name}): unknown arguments ${SHOT_UNPARSED_ARGUMENTS}")
  endif()
  if(TIDYROW_HEADLESS OR NOT TIDYROW_XVFB_RUN)
    return()
  endif()
  if(NOT DEFINED SHOT_TIMEOUT)
    set(SHOT_TIMEOUT 120)
  endif()
  set(required ${SHOT_REQUIRES})
  if(SHOT_CLEAR)
    add_test(NAME ${name}.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${SHOT_SHOT} ${SHOT_CLEAR})
    set_tests_properties(${name}.clear PROPERTIES FIXTURES_SETUP ${SHOT_FIXTURE}_clear)
    list(APPEND required ${SHOT_FIXTURE}_clear)
  endif()
  add_test(NAME ${name}.render
    COMMAND ${TIDYROW_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
            $<TARGET_FILE:tidyrow> ${SHOT_ARGS} --screenshot ${SHOT_SHOT})
  # Software GL under the sanitizers: the driver's own allocations are not ours to
  # report. No desktop message bus: the window library would fork one, and the fork
  # can hang under the sanitizers. xvfb-run -a picks a free display racily: one at a time.
  set_tests_properties(${name}.render PROPERTIES
    FIXTURES_REQUIRED "${required}"
    FIXTURES_SETUP ${SHOT_FIXTURE}
    TIMEOUT ${SHOT_TIMEOUT}
    RESOURCE_LOCK xvfb
    ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
  add_test(NAME ${name}.check COMMAND tidyrow_screenshot_check ${SHOT_SHOT} ${SHOT_CHECK})
  set_tests_properties(${name}.check PROPERTIES FIXTURES_REQUIRED ${SHOT_FIXTURE})
endfunction()
