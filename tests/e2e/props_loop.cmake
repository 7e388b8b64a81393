# Props on a small fixture plot (tests/e2e/props/): two spawners fill their
# points over time, the hero carries two grass rolls to their spots and opens
# two decoration boxes, the last of which he sets down on its spot; the
# later-stage scenery is hidden after the first frame.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(props_content ${CMAKE_CURRENT_BINARY_DIR}/props_content)
add_test(NAME props.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${props_content})
set_tests_properties(props.clear PROPERTIES FIXTURES_SETUP props_clear)
add_test(NAME props.content
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/content ${CMAKE_CURRENT_LIST_DIR}/props
          ${props_content})
set_tests_properties(props.content PROPERTIES FIXTURES_REQUIRED props_clear FIXTURES_SETUP props_content)

tidyrow_e2e_test(props_spawn_carry_and_place
  ARGS --content-dir ${props_content} --scene 1 --seconds 9 --seed 1 --input ${props_content}/walk_props.json
  TRACE_HAS [[{"kind": "spawned", "spawner": "grassSpawner", "point": 0, "stacked": 0}]]
            [[{"kind": "spawned", "spawner": "grassSpawner", "point": 1, "stacked": 0}]]
            [[{"kind": "spawned", "spawner": "stage3Spawner", "point": 0}]]
            [[{"kind": "decoration_opened", "index": 1}]]
            [[{"kind": "decoration_opened", "index": 2}]]
            [[{"kind": "deliver", "placeholder": "grassSpot1"}]]
            [[{"kind": "deliver", "placeholder": "grassSpot2"}]]
            [[{"kind": "deliver", "item": "Decoration Box", "placeholder": "birdbathSpot"}]]
  TRACE_ORDER [[{"kind": "spawned", "spawner": "boxSpawner"}]] [[{"kind": "collect", "type": "PropsDecoration"}]]
              [[{"kind": "decoration_opened"}]] [[{"kind": "deliver", "placeholder": "birdbathSpot"}]]
  TRACE_LACKS [[{"kind": "log", "message~": "closed box|spawn time"}]]
              [[{"kind": "deliver", "placeholder": "gnomeSpot"}]]
  DUMP newShed [[{"activeSelf": false}]]
       fountain [[{"activeSelf": false}]]
       oldShed [[{"activeSelf": true}]]
       stage3Spawner [[{"activeSelf": true}]]
       decorations [[{"activeSelf": false}]])
set_tests_properties(e2e.props_spawn_carry_and_place PROPERTIES FIXTURES_REQUIRED props_content)
