# A level's progress on a small fixture plot (tests/e2e/zones/) made of the
# shipped templates: two zones with their panels over them and the level's
# bar, and the props the zones need placed in a far corner (a level whose
# zones nothing could fill says so in the log); the hero picks up three pieces
# of trash and sells them, the bar fills and the first stage is reached (at the
# last piece's hand-over, before it lands), while the zones' counters still
# read 0.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(zones_content ${CMAKE_CURRENT_BINARY_DIR}/zones_content)
set(zones_shot ${CMAKE_CURRENT_BINARY_DIR}/zones_shot.png)
add_test(NAME zones.clear
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${zones_content} ${zones_shot} ${CMAKE_CURRENT_BINARY_DIR}/zones_shot_data)
set_tests_properties(zones.clear PROPERTIES FIXTURES_SETUP zones_clear)
add_test(NAME zones.content
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/content ${CMAKE_CURRENT_LIST_DIR}/zones
          ${zones_content})
set_tests_properties(zones.content PROPERTIES FIXTURES_REQUIRED zones_clear FIXTURES_SETUP zones_content)

tidyrow_e2e_test(zones_bar_fills_and_the_first_stage_is_reached
  ARGS --content-dir ${zones_content} --scene 1 --seconds 4 --input ${zones_content}/walk_and_sell.json
  TRACE_COUNT 3 [[{"kind": "sold"}]]
              1 [[{"kind": "stage"}]]
  TRACE_HAS [[{"kind": "text", "object~": "progressText$", "text": "13 %"}]]
            [[{"kind": "text", "object~": "progressText$", "text": "38 %"}]]
            [[{"kind": "stage", "stage": 1, "event": "ZONE_1_DONE"}]]
            [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_1_DONE"}}]]
  TRACE_ORDER [[{"kind": "text", "object": "Counter Text", "text": "0/3"}]]
              [[{"kind": "deliver", "item": "bottle1", "placeholder": "trashBin"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "log", "message": "1 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "analytics", "event": "CustomEvent"}]]
              [[{"kind": "sold", "item": "bottle1"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "stage", "stage": 3}]]
  DUMP gardenPanel [[{"activeSelf": true}]]
       levelProgress/progressBar [[{"activeSelf": true}]]
       levelProgress/doneImage [[{"activeSelf": true}]])
set_tests_properties(e2e.zones_bar_fills_and_the_first_stage_is_reached PROPERTIES FIXTURES_REQUIRED zones_content)

tidyrow_screenshot_test(zones.screenshot
  SHOT ${zones_shot}
  FIXTURE zones_screenshot
  REQUIRES zones_content
  ARGS --content-dir ${zones_content} --scene 1 --frames 600 --seed 1
       --input ${zones_content}/walk_and_sell.json --data-dir ${CMAKE_CURRENT_BINARY_DIR}/zones_shot_data)

# The first frame of a level starts every behaviour of the load before its
# first contacts: a piece of trash lying against the hero as the level loads
# reports itself before he picks it up, so the level counts it and finishes
# in order when it is sold.
tidyrow_e2e_test(zones_trash_touching_the_hero_at_load_reports_itself_first
  ARGS --content-dir ${zones_content} --scene 2 --seconds 3 --input ${zones_content}/sell_the_one_piece.json
  TRACE_ORDER [[{"kind": "collect", "item": "bottle1", "count": 1}]]
              [[{"kind": "deliver", "item": "bottle1", "placeholder": "trashBin"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "sold", "item": "bottle1"}]]
  TRACE_HAS [[{"kind": "collect", "item": "bottle1", "frame": 1}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]])
set_tests_properties(e2e.zones_trash_touching_the_hero_at_load_reports_itself_first PROPERTIES FIXTURES_REQUIRED zones_content)
