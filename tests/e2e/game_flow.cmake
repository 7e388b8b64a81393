# The whole game from an empty data folder, headless, with walk_to scripts and
# presses only: the loading screen picks the first plot, which is played with
# its guide through its three stages to the win screen; the three further
# offers are asked for, and the map's second plot is pressed; the second plot
# is played through, and as the build's last level its end goes on to a random
# level. A second start on the same data folder begins where the first left
# off: the game done, a random level, no guide, the money kept.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

# The run's script: the two plots' own play-through scripts with the loading
# screen before them and the win screen between them.
function(_tidyrow_game_flow_events file out)
  file(READ ${file} json)
  string(JSON count LENGTH "${json}" events)
  math(EXPR last "${count} - 1")
  set(events "")
  foreach(i RANGE ${last})
    string(JSON event GET "${json}" events ${i})
    list(APPEND events "${event}")
  endforeach()
  list(JOIN events ",\n  " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()
_tidyrow_game_flow_events(${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_play_level.json plot1_events)
_tidyrow_game_flow_events(${CMAKE_CURRENT_LIST_DIR}/scripts/plot2_play_through.json plot2_events)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_play_level.json ${CMAKE_CURRENT_LIST_DIR}/scripts/plot2_play_through.json)
set(game_flow_script ${CMAKE_CURRENT_BINARY_DIR}/e2e/game_flow.json)
file(WRITE ${game_flow_script} "{\"events\": [
  {\"after\": 0.5, \"wait\": true},
  ${plot1_events},
  {\"after\": 7, \"press\": \"levelEnd/nextOfferButton\"},
  {\"after\": 0.5, \"press\": \"levelEnd/nextOfferButton\"},
  {\"after\": 0.5, \"press\": \"levelEnd/nextOfferButton\"},
  {\"after\": 0.5, \"press\": \"levelEnd/zone2/unlocked\"},
  {\"after\": 0.5, \"wait\": true},
  ${plot2_events},
  {\"after\": 6, \"wait\": true}
]}
")

set(game_flow_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/game-flow-data)
add_test(NAME e2e.game_flow.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${game_flow_data})
set_tests_properties(e2e.game_flow.clear PROPERTIES FIXTURES_SETUP game_flow_clear)

# Plot 1 sells 28 pieces for 210; plot 2 adds 150.
tidyrow_e2e_test(whole_game_from_the_loading_screen_through_both_plots
  DATA_DIR ${game_flow_data}
  ARGS --seconds 295 --input ${game_flow_script}
  TIMEOUT 400
  TRACE_COUNT 0 [[{"kind": "input", "arrived": false}]]
              3 [[{"kind": "input", "press": "levelEnd/nextOfferButton", "pressed": true}]]
              4 [[{"kind": "scene_load"}]]
              6 [[{"kind": "stage"}]]
              1 [[{"kind": "pref", "key": "TUTORIAL", "value": 0}]]
  TRACE_ORDER [[{"kind": "scene_load", "index": 0, "name": "loading"}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]]
              [[{"kind": "scene_load", "index": 1, "name": "plot1"}]]
              [[{"kind": "tutorial", "step": "hint", "shown": true}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "pref", "key": "TUTORIAL", "type": "int", "value": 0}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_3_DONE"}}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 1, "values": {"money": 210}}}]]
              [[{"kind": "text", "object": "levelEnd/offerNumber", "text": "OFFER \n 4"}]]
              [[{"kind": "text", "object": "levelEnd/offersRemaining", "text": "0 OFFERS REMAINING"}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 2}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 210}]]
              [[{"kind": "input", "press": "levelEnd/zone2/unlocked", "pressed": true}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 2, "values": {"money": 210}}}]]
              [[{"kind": "scene_load", "index": 2, "name": "plot2"}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 2, "name": "ZONE_1_DONE"}}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 2, "name": "ZONE_3_DONE"}}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 2, "values": {"money": 360}}}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 3}]]
              [[{"kind": "pref", "key": "GD", "type": "int", "value": 1}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 360}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 3, "values": {"money": 360}}}]]
              [[{"kind": "scene_load", "name~": "^plot[12]$"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "tutorial", "step": "hint", "frame>=": 2000}]]
  DUMP levelEnd/winScreen [[{"activeSelf": false}]]
       header/moneyText [[{"Text.text": "360"}]])
set_tests_properties(e2e.whole_game_from_the_loading_screen_through_both_plots PROPERTIES
  FIXTURES_REQUIRED game_flow_clear FIXTURES_SETUP game_flow_played)

tidyrow_e2e_test(whole_game_second_start_goes_on_from_where_the_first_left_off
  DATA_DIR ${game_flow_data}
  ARGS --seconds 3
  TRACE_COUNT 2 [[{"kind": "scene_load"}]]
              1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 3, "values": {"money": 360}}}]]
  TRACE_ORDER [[{"kind": "scene_load", "index": 0, "name": "loading"}]]
              [[{"kind": "scene_load", "name~": "^plot[12]$"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "tutorial"}]]
              [[{"kind": "pref", "key~": "^(LVL|GD|TUTORIAL)$"}]]
  DUMP header/moneyText [[{"Text.text": "360"}]])
set_tests_properties(e2e.whole_game_second_start_goes_on_from_where_the_first_left_off PROPERTIES
  FIXTURES_REQUIRED game_flow_played)
