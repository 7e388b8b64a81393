# `tidyrow reports` after a headless run: the level's start report, stored by
# the run and sent by its sender as it stopped, is listed from the data folder.
# Two cases in a chain on one data folder, cleared first.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(reports_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/reports-data)
add_test(NAME e2e.reports.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${reports_data})
set_tests_properties(e2e.reports.clear PROPERTIES FIXTURES_SETUP reports_clear)

tidyrow_e2e_test(reports_run_reports_a_level_start
  FILES build.json [[{"scenes": ["scenes/level.json"]}]]
        scenes/level.json [[{"objects": [{"name": "Level", "components": [{"type": "SceneLoader"}]}]}]]
  DATA_DIR ${reports_data}
  ARGS --frames 3
  TRACE_COUNT 1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]])
set_tests_properties(e2e.reports_run_reports_a_level_start PROPERTIES
  FIXTURES_REQUIRED reports_clear FIXTURES_SETUP reports_run)

tidyrow_e2e_test(reports_lists_what_the_run_sent
  PLAIN
  ARGS reports --data-dir ${reports_data}
  OUTPUT_HAS "analytics outbox .*analytics.sqlite \\(id [0-9a-f]+\\)"
             "queued: 0\n"
             "sent: 1\n  #1 +[0-9T:.-]+Z  level 1 +ProgressionStart +\\{\"level\":1,\"values\":\\{\"money\":0\\}\\}  sent ")
set_tests_properties(e2e.reports_lists_what_the_run_sent PROPERTIES FIXTURES_REQUIRED reports_run)

tidyrow_e2e_test(reports_of_a_fresh_folder_say_nothing_was_reported
  PLAIN
  ARGS reports --data-dir @WORK@/nothing-here
  OUTPUT_HAS "no analytics outbox in .*nothing-here: nothing has been reported")
