# The carrying loop on the shipped first plot, from an empty data folder and
# with walk_to scripts only: the hero walks to the nearest piece of trash until
# every one is on his back, sells the pile at the bin, steps onto the upgrade
# pad and buys speed; a second run on the same data folder starts with the
# speed and the money kept.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(plot1_loop_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/plot1-loop-data)
add_test(NAME e2e.plot1_loop.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${plot1_loop_data})
set_tests_properties(e2e.plot1_loop.clear PROPERTIES FIXTURES_SETUP plot1_loop_clear)

# 28 pieces, seven of each look: bottles and cans at 5, bags at 8, tyres at 12 = 210; speed costs 60.
tidyrow_e2e_test(shipped_plot_collects_all_trash_sells_it_and_buys_speed
  DATA_DIR ${plot1_loop_data}
  ARGS --scene 1 --seconds 46 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_collect_sell_buy.json
  TIMEOUT 240
  TRACE_COUNT 28 [[{"kind": "collect", "type": "Trash"}]]
              28 [[{"kind": "deliver", "placeholder": "trashBin"}]]
              28 [[{"kind": "sold"}]]
              0 [[{"kind": "input", "arrived": false}]]
              1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]]
  TRACE_HAS [[{"kind": "collect", "count": 28}]]
            [[{"kind": "money", "value": 210}]]
            [[{"kind": "upgrade", "which": "speed", "level": 1, "price": 60}]]
            [[{"kind": "pref", "key": "SPEEDLVL", "type": "int", "value": 1}]]
            [[{"kind": "pref", "key": "SPEED", "type": "float", "value": 5.25}]]
            [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 150}]]
  TRACE_ORDER [[{"kind": "input", "walk_to": "trashBin", "arrived": true}]] [[{"kind": "sold"}]]
              [[{"kind": "money", "value": 210}]] [[{"kind": "upgrade"}]] [[{"kind": "money", "value": 150}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP gauge/fullnessText [[{"Text.text~": "^0[^0-9]+30$"}]]
       gauge/fullBadge [[{"activeSelf": false}]]
       moneyText [[{"Text.text": "150"}]]
       upgradePanel [[{"activeSelf": true}]]
       upgradePanel/speedText [[{"Text.text": "90"}]]
       hero [[{"HeroMove.MovementSpeed": 5.25}]]
       bottle1 [[{"activeSelf": false}]]
       can2 [[{"activeSelf": false}]]
       bag3 [[{"activeSelf": false}]]
       tyre4 [[{"activeSelf": false}]]
       bottle5 [[{"activeSelf": false}]]
       can6 [[{"activeSelf": false}]]
       bag7 [[{"activeSelf": false}]]
       tyre8 [[{"activeSelf": false}]]
       bottle9 [[{"activeSelf": false}]]
       can10 [[{"activeSelf": false}]]
       bag11 [[{"activeSelf": false}]]
       tyre12 [[{"activeSelf": false}]]
       bottle13 [[{"activeSelf": false}]]
       can14 [[{"activeSelf": false}]]
       bag15 [[{"activeSelf": false}]]
       tyre16 [[{"activeSelf": false}]]
       bottle17 [[{"activeSelf": false}]]
       can18 [[{"activeSelf": false}]]
       bag19 [[{"activeSelf": false}]]
       tyre20 [[{"activeSelf": false}]]
       bottle21 [[{"activeSelf": false}]]
       can22 [[{"activeSelf": false}]]
       bag23 [[{"activeSelf": false}]]
       tyre24 [[{"activeSelf": false}]]
       bottle25 [[{"activeSelf": false}]]
       can26 [[{"activeSelf": false}]]
       bag27 [[{"activeSelf": false}]]
       tyre28 [[{"activeSelf": false}]])
set_tests_properties(e2e.shipped_plot_collects_all_trash_sells_it_and_buys_speed PROPERTIES
  FIXTURES_REQUIRED plot1_loop_clear FIXTURES_SETUP plot1_loop_bought)

tidyrow_e2e_test(shipped_plot_second_run_keeps_the_speed_and_the_money
  DATA_DIR ${plot1_loop_data}
  ARGS --scene 1 --frames 5
  TRACE_COUNT 1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 150}}}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP hero [[{"HeroMove.MovementSpeed": 5.25}]]
       moneyText [[{"Text.text": "150"}]]
       bottle1 [[{"activeSelf": true}]])
set_tests_properties(e2e.shipped_plot_second_run_keeps_the_speed_and_the_money PROPERTIES
  FIXTURES_REQUIRED plot1_loop_bought)
