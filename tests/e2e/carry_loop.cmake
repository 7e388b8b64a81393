# The carrying loop on a small fixture plot (tests/e2e/carry/) made of the
# shipped templates: the hero walks through twelve pieces of trash of four
# looks, sells them at the bin, steps onto the upgrade pad and buys speed.
# The fixture's content folder is the shipped content plus the fixture scene,
# copied fresh before the runs.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(carry_content ${CMAKE_CURRENT_BINARY_DIR}/carry_content)
set(carry_shot ${CMAKE_CURRENT_BINARY_DIR}/carry_shot.png)
add_test(NAME carry.clear
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${carry_content} ${carry_shot} ${CMAKE_CURRENT_BINARY_DIR}/carry_shot_data)
set_tests_properties(carry.clear PROPERTIES FIXTURES_SETUP carry_clear)
add_test(NAME carry.content
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/content ${CMAKE_CURRENT_LIST_DIR}/carry
          ${carry_content})
set_tests_properties(carry.content PROPERTIES FIXTURES_REQUIRED carry_clear FIXTURES_SETUP carry_content)

# The fixture's hero carries 30, so the twelve go in one trip.
# 8 + 20 + 8 + 12 + 20 + 8 + 8 + 20 + 12 + 8 + 8 + 20 = 152 earned, 60 spent: the 92
# left pays for the next speed level (90).
tidyrow_e2e_test(carry_loop_collects_sells_and_buys_speed
  ARGS --content-dir ${carry_content} --scene 1 --seconds 8 --input ${carry_content}/collect_sell_buy.json
  TRACE_COUNT 12 [[{"kind": "collect"}]]
              12 [[{"kind": "deliver", "item~": "^[a-z]+[0-9]+$", "placeholder": "trashBin"}]]
              12 [[{"kind": "sold"}]]
  TRACE_HAS [[{"kind": "collect", "item": "tyre12", "type": "Trash", "count": 12}]]
            [[{"kind": "money", "value": 152}]]
            [[{"kind": "pref", "key": "SPEEDLVL", "type": "int", "value": 1}]]
            [[{"kind": "pref", "key": "SPEED", "type": "float", "value": 5.5}]]
            [[{"kind": "pref", "key": "MONEY", "type": "int", "value": 92}]]
            [[{"kind": "upgrade", "which": "speed", "level": 1, "price": 60}]]
  TRACE_ORDER [[{"kind": "collect", "item": "bottle1"}]] [[{"kind": "deliver", "item": "tyre12"}]]
              [[{"kind": "sold", "item": "bottle1"}]] [[{"kind": "upgrade"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  DUMP bottle1 [[{"activeSelf": false}]]
       tyre12 [[{"activeSelf": false}]]
       gauge/fullnessText [[{"Text.text~": "^0[^0-9]+30$"}]]
       gauge/fullBadge [[{"activeSelf": false}]]
       upgradePanel/window [[{"activeSelf": true}]]
       upgradePanel/speed/price [[{"Text.text": "90"}]]
       upgradePanel/speed/button [[{"Button.interactable": true}]]
       upgradePanel/inventoryCapacity/price [[{"Text.text": "60"}]])
set_tests_properties(e2e.carry_loop_collects_sells_and_buys_speed PROPERTIES FIXTURES_REQUIRED carry_content)

# The hero carrying the whole pile, rendered: a look at the stack on his back.
tidyrow_screenshot_test(carry.screenshot
  SHOT ${carry_shot}
  FIXTURE carry_screenshot
  REQUIRES carry_content
  ARGS --content-dir ${carry_content} --scene 1 --frames 125 --seed 1
       --input ${carry_content}/collect_sell_buy.json --data-dir ${CMAKE_CURRENT_BINARY_DIR}/carry_shot_data)

# QA walks to the nearest usable piece of trash, twice: the first is picked up
# where the hero stands, so the second walk goes to another one.
tidyrow_e2e_test(carry_walks_to_the_nearest_trash_not_yet_carried
  ARGS --content-dir ${carry_content} --scene 1 --seconds 3
       --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_nearest_trash.json
  TRACE_ORDER [[{"kind": "input", "walk_to": "nearest:CollectableTrash", "arrived": true, "object": "bottle1"}]]
              [[{"kind": "collect", "item": "bottle1"}]]
              [[{"kind": "input", "walk_to": "nearest:CollectableTrash", "arrived": true, "object!": "bottle1"}]]
  TRACE_COUNT 2 [[{"kind": "collect"}]])
set_tests_properties(e2e.carry_walks_to_the_nearest_trash_not_yet_carried PROPERTIES FIXTURES_REQUIRED carry_content)
