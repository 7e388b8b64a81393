# End-to-end runs of the shipped content, headless.
# tidyrow_e2e_test() is described in run_and_check.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

# A first start: the loading scene starts the game analytics without a tracking
# request (a desktop), shows the load's percentage and loads the first plot,
# whose header shows the money.
tidyrow_e2e_test(shipped_game_starts_at_the_loading_scene_and_opens_the_plot
  ARGS --frames 600
  TRACE_ORDER [[{"kind": "scene_load", "index": 0}]] [[{"kind": "scene_load", "index": 1, "name": "plot1"}]]
  TRACE_COUNT 2 [[{"kind": "scene_load"}]]
              1 [[{"kind": "analytics", "event": "TallyInitialize"}]]
  TRACE_HAS [[{"kind": "text", "object": "loadingText", "text~": "^[0-9]+ %$"}]]
            [[{"kind": "analytics", "event": "TallyInitialize"}]]
  TRACE_LACKS [[{"kind": "log", "level": "error"}]] [[{"kind": "analytics", "event": "TallyTrackingRequest"}]]
  DUMP moneyText [[{"Text.text": "0"}]]
       Bootstrap [[{"activeInHierarchy": true}]]
       . [[{"frame": 600}]])

# The joystick held up for 2 s walks the hero 10 units up the plot (he starts at
# z = -8) and the camera follows; then he stands.
tidyrow_e2e_test(shipped_plot_walks_the_hero_under_a_script
  ARGS --scene 1 --seconds 3 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_up_two_seconds.json
  DUMP hero [[{"position>": [16.99, -1, 1.9], "position<": [17.01, 1, 2.1]}]]
       camera [[{"rotation>": [49.5, -360, -360], "rotation<": [51, 360, 360]}]])

# A phone emulated: the keyboard is off, so key axes do not walk the hero.
tidyrow_e2e_test(shipped_plot_on_a_device_ignores_the_keyboard
  ARGS --scene 1 --seconds 1 --device --input ${CMAKE_CURRENT_LIST_DIR}/scripts/keys_up.json
  DUMP hero [[{"position>": [16.99, -1, -8.01], "position<": [17.01, 1, -7.99]}]])

# The designers' reference lists engine and game types with their fields; each
# type registers itself in its own file, so one from every module is looked for.
tidyrow_e2e_test(types_lists_every_component_with_its_fields
  PLAIN
  ARGS types
  OUTPUT_HAS "\nHeroMove\n  characterMover: CharacterMover [^\n]*\n  MovementSpeed: number\n"
             "\nHeaderView\n  moneyText: Text [^\n]*\\(required\\)\n"
             "\nButton\n"
             "  onClick: "
             "^Camera$" "^MeshRenderer$" "^CapsuleCollider$" "^NavAgent$" "^Animator$"
             "^LoadSceneOnStart$" "^GameBootstrapper$" "^CameraFollow$")
