# The whole game from an empty data folder, headless, played by the autoplay
# (the joystick and taps only): the loading screen picks the first plot, which
# is played with its guide; each win screen's offers are looked at and its
# continue goes on, through the five plots in order and into the first random
# level after them. Each level loads, reaches its three stages and is reported
# started and complete, and the money a level ends with is what is saved and
# what the next one starts with: the money is never lost between levels. A
# second start on the same data folder begins where the first left off: the
# game done, a random level, no guide, the money kept.
#
# The sums are the autoplay's: it spends what pays off as it goes, so a level
# ends with its change (plot 1 earns 336 and ends with 6 after four upgrades).
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(game_flow_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/game-flow-data)
add_test(NAME e2e.game_flow.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${game_flow_data})
set_tests_properties(e2e.game_flow.clear PROPERTIES FIXTURES_SETUP game_flow_clear)

tidyrow_e2e_test(whole_game_from_the_loading_screen_through_five_plots_and_a_random_level
  DATA_DIR ${game_flow_data}
  ARGS --autoplay --levels 6
  TIMEOUT 300
  OUTPUT_HAS "plot1 \\(scene 1\\): finished" "plot2 \\(scene 2\\): finished" "plot3 \\(scene 3\\): finished"
             "plot4 \\(scene 4\\): finished" "plot5 \\(scene 5\\): finished"
  TRACE_COUNT 8 [[{"kind": "scene_load"}]]
              18 [[{"kind": "stage"}]]
              6 [[{"kind": "analytics", "event": "ProgressionComplete"}]]
              1 [[{"kind": "pref", "key": "TUTORIAL", "value": 0}]]
  TRACE_ORDER [[{"kind": "scene_load", "index": 0, "name": "loading"}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]]
              [[{"kind": "scene_load", "index": 1, "name": "plot1"}]]
              [[{"kind": "tutorial", "step": "hint", "shown": true}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "pref", "key": "TUTORIAL", "type": "int", "value": 0}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 1, "values": {"money": 6}}}]]
              [[{"kind": "autoplay", "press": "levelEnd/nextOfferButton", "pressed": true}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 6}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 2}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 2, "values": {"money": 6}}}]]
              [[{"kind": "scene_load", "index": 2, "name": "plot2"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 2, "values": {"money": 2}}}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 2}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 3}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 3, "values": {"money": 2}}}]]
              [[{"kind": "scene_load", "index": 3, "name": "plot3"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 3, "values": {"money": 34}}}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 34}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 4}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 4, "values": {"money": 34}}}]]
              [[{"kind": "scene_load", "index": 4, "name": "plot4"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 4, "values": {"money": 54}}}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 54}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 5}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 5, "values": {"money": 54}}}]]
              [[{"kind": "scene_load", "index": 5, "name": "plot5"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 5, "values": {"money": 10}}}]]
              [[{"kind": "pref", "key": "LVL", "type": "int", "value": 6}]]
              [[{"kind": "pref", "key": "GD", "type": "int", "value": 1}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 10}]]
              [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 6, "values": {"money": 10}}}]]
              [[{"kind": "scene_load", "name~": "^plot[1-5]$"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "stage", "stage": 2}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "analytics", "event": "ProgressionComplete", "fields": {"level": 6, "values": {"money": 96}}}]]
              [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 96}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "tutorial", "frame>=": 8202}]]
  DUMP header/moneyText [[{"Text.text": "96"}]])
set_tests_properties(e2e.whole_game_from_the_loading_screen_through_five_plots_and_a_random_level PROPERTIES
  FIXTURES_REQUIRED game_flow_clear FIXTURES_SETUP game_flow_played)

tidyrow_e2e_test(whole_game_second_start_goes_on_from_where_the_first_left_off
  DATA_DIR ${game_flow_data}
  ARGS --seconds 3
  TRACE_COUNT 2 [[{"kind": "scene_load"}]]
              1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 7, "values": {"money": 96}}}]]
  TRACE_ORDER [[{"kind": "scene_load", "index": 0, "name": "loading"}]]
              [[{"kind": "scene_load", "name~": "^plot[1-5]$"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "tutorial"}]]
              [[{"kind": "pref", "key~": "^(LVL|GD|TUTORIAL)$"}]]
  DUMP header/moneyText [[{"Text.text": "96"}]])
set_tests_properties(e2e.whole_game_second_start_goes_on_from_where_the_first_left_off PROPERTIES
  FIXTURES_REQUIRED game_flow_played)
