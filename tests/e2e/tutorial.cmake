# The first plot's guide, from an empty data folder and with walk_to scripts
# only (the carrying loop's own walk: every piece, the bin, the upgrade pad):
# the joystick hint shows until the hero walks off, the arrow points at the
# trash and, once the stack is full, at the bin; the camera flies once to the
# bin when the stack is first full, once to the upgrade pad at the first money
# and once to the props area at the first stage, and 2.1 s later the guide ends
# and "TUTORIAL" 0 is saved. A second run
# on the same folder has no guide. Then a screenshot of it as the plot opens.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(tutorial_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/tutorial-data)
add_test(NAME e2e.tutorial.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${tutorial_data})
set_tests_properties(e2e.tutorial.clear PROPERTIES FIXTURES_SETUP tutorial_clear)

# The plot's stack holds 10 of its 28 pieces: the first full load brings the
# bin's flight; the second full load (15, after the capacity upgrade) does not.
tidyrow_e2e_test(shipped_plot_runs_the_tutorial_once_on_a_first_start
  DATA_DIR ${tutorial_data}
  ARGS --scene 1 --seconds 58 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_collect_sell_buy.json
  TIMEOUT 240
  TRACE_COUNT 1 [[{"kind": "tutorial", "step": "hint", "shown": true}]]
              1 [[{"kind": "tutorial", "step": "hint", "shown": false}]]
              1 [[{"kind": "tutorial", "step": "camera", "to": "viewUpgrade"}]]
              1 [[{"kind": "tutorial", "step": "camera", "to": "viewProps"}]]
              1 [[{"kind": "tutorial", "step": "camera", "to": "viewBin"}]]
              1 [[{"kind": "tutorial", "step": "end"}]]
              1 [[{"kind": "pref", "key": "TUTORIAL", "type": "int", "value": 0}]]
  TRACE_ORDER [[{"kind": "tutorial", "step": "target", "object": "bottle1"}]]
              [[{"kind": "tutorial", "step": "hint", "shown": false}]]
              [[{"kind": "tutorial", "step": "target", "object": "bag3"}]]
              [[{"kind": "collect", "count": 10}]]
              [[{"kind": "tutorial", "step": "camera", "to": "viewBin"}]]
              [[{"kind": "tutorial", "step": "target", "object": "binMarker"}]]
              [[{"kind": "sold"}]]
              [[{"kind": "tutorial", "step": "camera", "to": "viewUpgrade"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "tutorial", "step": "camera", "to": "viewProps"}]]
              [[{"kind": "tutorial", "step": "end"}]]
              [[{"kind": "pref", "key": "TUTORIAL", "value": 0}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP tutorial [[{"activeSelf": true}]]
       tutorial/arrow [[{"activeSelf": false}]]
       tutorial/arrowHint [[{"activeSelf": false}]]
       tutorial/joystickHint [[{"activeSelf": false}]]
       binMarker [[{"activeSelf": false}]]
       upgradePad [[{"activeSelf": true}]])
set_tests_properties(e2e.shipped_plot_runs_the_tutorial_once_on_a_first_start PROPERTIES
  FIXTURES_REQUIRED tutorial_clear FIXTURES_SETUP tutorial_done)

tidyrow_e2e_test(shipped_plot_second_start_has_no_tutorial
  DATA_DIR ${tutorial_data}
  ARGS --scene 1 --seconds 3 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_nearest_trash.json
  TRACE_COUNT 0 [[{"kind": "tutorial"}]]
  TRACE_HAS [[{"kind": "collect"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP tutorial [[{"activeSelf": false}]]
       binMarker [[{"activeSelf": false}]])
set_tests_properties(e2e.shipped_plot_second_start_has_no_tutorial PROPERTIES FIXTURES_REQUIRED tutorial_done)

# The guide as a new player first sees it: the arrow at the hero's feet and its
# orange banner, the joystick hint over the thumb's place.
# The banner's orange and the hint's white text and thumb.
tidyrow_screenshot_test(tutorial.screenshot
  SHOT ${CMAKE_CURRENT_BINARY_DIR}/tutorial-shot.png
  FIXTURE tutorial_screenshot
  CLEAR ${CMAKE_CURRENT_BINARY_DIR}/tutorial-shot-data
  ARGS --scene 1 --frames 10 --seed 1 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/tutorial-shot-data
  CHECK --colour "#ff8a1c" 0.02 --colour "#ffffff" 0.005)
