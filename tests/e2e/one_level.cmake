# The complete small level that docs/scene-files.md ends with, kept in
# tests/fixtures/one_level/ (a game test holds the doc and the folder equal):
# check passes it with no warning, check --play finishes it, and a scripted
# play goes through it with no error line, the shipped loading screen and
# templates behind it. On a build's last level the win screen never opens: a
# random level of the build (here its only one) follows by itself. The same
# level with another after it opens its win screen, whose continue goes on to
# that next level.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(one_level_dir ${PROJECT_SOURCE_DIR}/tests/fixtures/one_level)
set(one_level_script ${CMAKE_CURRENT_LIST_DIR}/scripts/one_level_play.json)
file(READ ${one_level_dir}/build.json one_level_build)
file(READ ${one_level_dir}/scenes/meadow.json one_level_scene)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${one_level_dir}/build.json ${one_level_dir}/scenes/meadow.json ${one_level_script})

tidyrow_e2e_test(check_passes_the_one_level_folder_of_the_docs
  CHECK
  FILES build.json "${one_level_build}" scenes/meadow.json "${one_level_scene}"
  EXIT 0
  OUTPUT_HAS "^ok: build.json and its 2 scenes$"
  OUTPUT_LACKS "warning")

tidyrow_e2e_test(check_play_finishes_the_one_level_folder_of_the_docs
  CHECK
  FILES build.json "${one_level_build}" scenes/meadow.json "${one_level_scene}"
  ARGS --play
  EXIT 0
  OUTPUT_HAS "meadow \\(scene 1\\): finished, [0-9.]+ s of game time"
             "ok: 1 level played to the end")

tidyrow_e2e_test(the_one_level_folder_of_the_docs_plays_through_and_goes_on
  FILES build.json "${one_level_build}" scenes/meadow.json "${one_level_scene}"
  ARGS --seconds 20 --input ${one_level_script}
  TRACE_COUNT 0 [[{"kind": "input", "arrived": false}]]
              3 [[{"kind": "sold"}]]
              3 [[{"kind": "stage"}]]
              2 [[{"kind": "scene_load", "index": 1, "name": "meadow"}]]
  TRACE_ORDER [[{"kind": "scene_load", "index": 0, "name": "loading"}]]
              [[{"kind": "scene_load", "index": 1, "name": "meadow"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "deliver", "placeholder": "grassSpot"}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 1}}]]
              [[{"kind": "pref", "key": "GD", "value": 1}]]
              [[{"kind": "scene_load", "index": 1, "name": "meadow"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]])

file(READ ${one_level_script} one_level_events)
string(JSON one_level_count LENGTH "${one_level_events}" events)
string(JSON one_level_events SET "${one_level_events}" events ${one_level_count}
  [[{"after": 6, "press": "levelEnd/continueButton"}]])
set(one_level_continue ${CMAKE_CURRENT_BINARY_DIR}/e2e/one_level_continue.json)
file(WRITE ${one_level_continue} "${one_level_events}")

tidyrow_e2e_test(the_one_level_of_the_docs_before_another_goes_on_from_its_win_screen
  FILES build.json [[{"scenes": ["scenes/loading.json", {"scene": "scenes/meadow.json", "name": "MEADOW"},
                                 {"scene": "scenes/next.json", "name": "NEXT"}]}]]
        scenes/meadow.json "${one_level_scene}"
        scenes/next.json "${one_level_scene}"
  ARGS --seconds 20 --input ${one_level_continue}
  TRACE_ORDER [[{"kind": "scene_load", "index": 1, "name": "meadow"}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "input", "press": "levelEnd/continueButton", "pressed": true}]]
              [[{"kind": "scene_load", "index": 2, "name": "next"}]]
  TRACE_HAS [[{"kind": "pref", "key": "LVL", "value": 2}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "pref", "key": "GD"}]])
