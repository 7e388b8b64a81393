# The shipped second plot played through by the autoplay: reached the way the
# game reaches it (the first level finished, so the saved level is 2), the
# hero sells the trash, lays the lawn and the picnic meadow, sets down the
# decorations, cleans the beach and fills the two flower beds, one pot at a
# time; the three stages
# are logged and reported on the level-2 tracker, the bar reaches 100 % and
# the scenery of each stage is swapped in.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

add_executable(tidyrow_prefs_seed ${CMAKE_CURRENT_LIST_DIR}/prefs_seed.cpp)
target_link_libraries(tidyrow_prefs_seed PRIVATE tidyrow_engine)

set(plot2_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/plot2-data)
add_test(NAME e2e.plot2.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${plot2_data})
set_tests_properties(e2e.plot2.clear PROPERTIES FIXTURES_SETUP plot2_clear)
add_test(NAME e2e.plot2.seed COMMAND tidyrow_prefs_seed ${plot2_data} LVL=2)
set_tests_properties(e2e.plot2.seed PROPERTIES FIXTURES_REQUIRED plot2_clear FIXTURES_SETUP plot2_seed)

# The run ends as the win screen opens, and the dump shows the finished plot.
tidyrow_e2e_test(plot2_plays_through_to_the_level_end
  DATA_DIR ${plot2_data}
  ARGS --scene 2 --autoplay
  TRACE_HAS [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 2}}]]
            [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 2, "name": "ZONE_1_DONE"}}]]
            [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 2, "name": "ZONE_2_DONE"}}]]
            [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 2, "name": "ZONE_3_DONE"}}]]
            [[{"kind": "text", "object": "levelProgress/progressText", "text": "100 %"}]]
            [[{"kind": "deliver", "placeholder": "oilPatch"}]]
            [[{"kind": "zone_done", "zone": "lawn"}]]
            [[{"kind": "group_done", "group": "flowerBeds"}]]
  TRACE_COUNT 36 [[{"kind": "sold"}]]
              3 [[{"kind": "deliver", "item": "Decoration Box"}]]
              10 [[{"kind": "deliver", "item": "Flower Pot", "placeholder~": "^(westBed|eastBed)$"}]]
              1 [[{"kind": "haptic", "impact": "heavy"}]]
  TRACE_ORDER [[{"kind": "log", "message": "1 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "environment", "step": 0}]]
              [[{"kind": "log", "message": "2 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "environment", "step": 1}]]
              [[{"kind": "capacity", "value": 1}]]
              [[{"kind": "log", "message": "3 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "haptic", "impact": "heavy"}]]
              [[{"kind": "environment", "step": 2}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "analytics", "fields": {"level": 1}}]]
  DUMP oldWreck [[{"activeSelf": false}]]
       boathouse [[{"activeSelf": true}]]
       boat [[{"activeSelf": true}]]
       deadBushes [[{"activeSelf": false}]]
       newPalms [[{"activeSelf": true}]]
       fountain [[{"activeSelf": true}]]
       potSpawner [[{"activeSelf": false}]]
       westBloom [[{"activeSelf": true}]]
       eastBloom [[{"activeSelf": true}]]
       sprinkler [[{"activeSelf": true}]]
       grassSpawner [[{"activeSelf": false}]]
       flag/raised [[{"activeSelf": true}]]
       decorations [[{"activeSelf": false}]]
       levelProgress/doneImage [[{"activeSelf": true}]])
set_tests_properties(e2e.plot2_plays_through_to_the_level_end PROPERTIES FIXTURES_REQUIRED plot2_seed)

# The second plot as it opens, on a virtual display like the screenshots of
# the first (screenshot.cmake): the lot, the pond, the beach and the lake.
tidyrow_screenshot_test(screenshot.plot2
  SHOT ${CMAKE_CURRENT_BINARY_DIR}/plot2-shot.png
  FIXTURE screenshot_plot2
  CLEAR ${CMAKE_CURRENT_BINARY_DIR}/plot2-shot-data
  ARGS --scene 2 --frames 30 --seed 1 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/plot2-shot-data)
