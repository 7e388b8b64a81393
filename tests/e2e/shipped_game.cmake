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
  DUMP header/moneyText [[{"Text.text": "0"}]]
       Bootstrap [[{"activeInHierarchy": true}]]
       hero [[{"HeroMove.MovementSpeed": 5}]]
       camera [[{"CameraFollow.following": "hero"}]]
       . [[{"frame": 600}]])

# The dump measures the interface for the screen asked for: the money counter
# in the top right of a phone held upright (the header scaled by 540 / 1080)
# and held sideways (by 720 / 1080), its text fitting either way.
tidyrow_e2e_test(shipped_plot_dump_measures_the_interface_for_the_screen
  ARGS --scene 1 --frames 2
  DUMP header/moneyText [[{"UiRect.screenRect": [418, 20, 96, 65], "Text.fits": true}]]
       upgradePanel/window [[{"UiRect.screenRect": null}]])
tidyrow_e2e_test(shipped_plot_dump_measures_the_interface_for_a_landscape_screen
  ARGS --scene 1 --frames 2 --screen 1280 720
  DUMP header/moneyText [[{"UiRect.screenRect>": [1117.3, 26.6, 127.9, 86.6], "UiRect.screenRect<": [1117.4, 26.7, 128.1, 86.7], "Text.fits": true}]])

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
  OUTPUT_HAS "\nHeroMove\n  characterMover: CharacterMover [^\n]*\\(required\\) -- the CharacterMover that walks the hero[^\n]*\n  MovementSpeed: number -- walking speed[^\n]*\n"
             "  needs a GameBootstrapper made before it in the scene \\(the input service\\)\n"
             "\nHeaderView\n  moneyText: Text [^\n]*\\(required\\) -- [^\n]+\n"
             "\nButton\n"
             "  onClick: "
             "^Camera$" "^MeshRenderer$" "^CapsuleCollider$" "^NavAgent$" "^Animator$"
             "^LoadSceneOnStart$" "^GameBootstrapper$" "^CameraFollow$"
             # An enumeration lists its values.
             "\n  lightType: one of Directional, Spot, Point -- ")

# Every field of every registered type, records too, says what it does for the
# designers: a field added without its line fails here, naming it in the output.
tidyrow_e2e_test(types_describes_every_field
  PLAIN
  ARGS types
  OUTPUT_HAS "\nHeroMove\n"
  OUTPUT_LACKS "^  [A-Za-z_][A-Za-z_0-9]*: (?!.* -- ).*$")

# QA walks: the hero goes along the navigation mesh to the shed, waits, to the
# nearest capsule collider (the trash bin's body, by the gate), then across the plot to the south-west
# fence. Each arrival is a trace line with where he stands: beside what he was sent to.
tidyrow_e2e_test(shipped_plot_walks_the_hero_to_objects
  ARGS --scene 1 --seconds 20 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_plot1_tour.json
  TRACE_ORDER [[{"kind": "input", "at": 0.5, "walk_to": "shed", "arrived": true, "object": "shed",
                 "position>": [25, -0.1, 3.8], "position<": [30.7, 0.2, 8.2]}]]
              [[{"kind": "input", "wait": true}]]
              [[{"kind": "input", "walk_to": "nearest:CapsuleCollider", "arrived": true, "object": "Body",
                 "position>": [19.5, -0.1, 7], "position<": [23.5, 0.2, 8.8]}]]
              [[{"kind": "input", "walk_to": "fenceSouth/s1", "arrived": true,
                 "position>": [-0.1, -0.1, -22], "position<": [4.7, 0.2, -20.7]}]]
  TRACE_COUNT 3 [[{"kind": "input", "arrived": true}]]
  TRACE_LACKS [[{"kind": "log", "level~": "warn|error"}]]
  DUMP hero [[{"position>": [-0.1, -0.1, -22], "position<": [4.7, 0.2, -20.7]}]])

# A walk that cannot arrive fails at its timeout: exit code 3, a trace line of
# where the hero stood and an error naming the event; the events after it never run.
tidyrow_e2e_test(shipped_plot_walk_fails_at_its_timeout
  ARGS --scene 1 --frames 600 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_nobody.json
  EXIT 3
  OUTPUT_HAS [[walk_to_nobody.json: /events/1/walk_to: walk to "nobody": did not arrive within 2 s: there is no object with id "nobody"]]
  TRACE_HAS [[{"frame": 150, "kind": "input", "at": 0.5, "walk_to": "nobody", "arrived": false,
               "position>": [16.99, -0.1, -8.01], "position<": [17.01, 0.1, -7.99]}]]
            [[{"kind": "log", "level": "error", "message~": "/events/1/walk_to: walk to \"nobody\""}]]
  TRACE_LACKS [[{"kind": "input", "button": "Fire"}]]
  DUMP . [[{"frame": 150}]])
