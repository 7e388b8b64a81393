# The carrying loop on the shipped first plot, from an empty data folder and
# with walk_to scripts only. The plot's stack holds 10 of its 28 pieces, so the
# trash comes in loads: ten pieces (a full stack), the bin, the upgrade pad for
# a capacity upgrade (room for 15), fifteen pieces, the bin, the last three, the
# bin, then speed on the pad. A full hero sent to trash would pick nothing up,
# so each load ends at the bin. A second run on the same data folder starts
# with the speed, the capacity and the money kept.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(plot1_loop_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/plot1-loop-data)
set(plot1_pile_shot ${CMAKE_CURRENT_BINARY_DIR}/plot1_pile_shot.png)
add_test(NAME e2e.plot1_loop.clear
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${plot1_loop_data} ${plot1_pile_shot} ${CMAKE_CURRENT_BINARY_DIR}/plot1_pile_shot_data)
set_tests_properties(e2e.plot1_loop.clear PROPERTIES FIXTURES_SETUP plot1_loop_clear)

# A first start: the tutorial's flights (the upgrade pad's, the props area's)
# hold the hero 2 s each and hide the pad until the guide ends.
# 28 pieces, seven of each look: bottles and cans at 8, bags at 12, tyres at 20 = 336;
# the first load of ten sells for 108, capacity then costs 60 (48 left), the
# three loads bring it to 276, and speed at the end costs another 60: 336 - 120 = 216.
tidyrow_e2e_test(shipped_plot_collects_all_trash_sells_it_and_buys_speed
  DATA_DIR ${plot1_loop_data}
  ARGS --scene 1 --seconds 58 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_collect_sell_buy.json
  TIMEOUT 240
  TRACE_COUNT 28 [[{"kind": "collect", "type": "Trash"}]]
              28 [[{"kind": "deliver", "placeholder": "trashBin"}]]
              28 [[{"kind": "sold"}]]
              0 [[{"kind": "input", "arrived": false}]]
              1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]]
              # the stack never goes past its capacity: 10 at first, 15 after the upgrade
              0 [[{"kind": "collect", "count>=": 16}]]
              2 [[{"kind": "collect", "count": 10}]]
              1 [[{"kind": "collect", "count": 15}]]
  TRACE_HAS [[{"kind": "money", "value": 108}]]
            [[{"kind": "money", "value": 216}]]
            [[{"kind": "upgrade", "which": "capacity", "level": 1, "price": 60}]]
            [[{"kind": "pref", "key": "CAPACITY", "type": "int", "value": 15}]]
            [[{"kind": "pref", "key": "CAPACITYLVL", "type": "int", "value": 1}]]
            [[{"kind": "upgrade", "which": "speed", "level": 1, "price": 60}]]
            [[{"kind": "pref", "key": "SPEEDLVL", "type": "int", "value": 1}]]
            [[{"kind": "pref", "key": "SPEED", "type": "float", "value": 5.5}]]
            [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 216}]]
  TRACE_ORDER [[{"kind": "collect", "item": "bottle1"}]] [[{"kind": "collect", "count": 10}]]
              [[{"kind": "input", "walk_to": "trashBin", "arrived": true}]] [[{"kind": "sold"}]] [[{"kind": "money", "value": 108}]]
              [[{"kind": "input", "walk_to": "upgradePad", "arrived": true}]]
              [[{"kind": "capacity", "value": 15}]] [[{"kind": "upgrade", "which": "capacity"}]]
              [[{"kind": "collect", "count": 15}]] [[{"kind": "input", "walk_to": "trashBin", "arrived": true}]]
              [[{"kind": "input", "walk_to": "trashBin", "arrived": true}]] [[{"kind": "money", "value": 276}]]
              [[{"kind": "input", "walk_to": "upgradePad", "arrived": true}]] [[{"kind": "upgrade", "which": "speed"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP gauge/fullnessText [[{"Text.text~": "^0[^0-9]+15$"}]]
       gauge/fullBadge [[{"activeSelf": false}]]
       header/moneyText [[{"Text.text": "216"}]]
       upgradePanel/window [[{"activeSelf": true}]]
       upgradePanel/speed/price [[{"Text.text": "90"}]]
       upgradePanel/inventoryCapacity/price [[{"Text.text": "90"}]]
       hero [[{"HeroMove.MovementSpeed": 5.5}]]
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
  TRACE_COUNT 1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 216}}}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP hero [[{"HeroMove.MovementSpeed": 5.5}]]
       gauge/fullnessText [[{"Text.text~": "^0[^0-9]+15$"}]]
       header/moneyText [[{"Text.text": "216"}]]
       bottle1 [[{"activeSelf": true}]])
set_tests_properties(e2e.shipped_plot_second_run_keeps_the_speed_and_the_money PROPERTIES
  FIXTURES_REQUIRED plot1_loop_bought)

# The hero on the shipped plot with a full load of 15 on his back, on his way
# to the bin along the same walk: a look at a tall pile among the plot's
# scenery, and at the gauge at "15 / 15" with its red "FULL" badge.
# The badge's red (nothing else on the plot is that red).
tidyrow_screenshot_test(plot1_pile.screenshot
  SHOT ${plot1_pile_shot}
  FIXTURE plot1_pile_screenshot
  REQUIRES plot1_loop_clear
  TIMEOUT 300
  ARGS --scene 1 --frames 2300 --seed 1 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_collect_sell_buy.json
       --data-dir ${CMAKE_CURRENT_BINARY_DIR}/plot1_pile_shot_data
  CHECK --colour "#e0433a" 0.003)
