# End-to-end runs of `tidyrow --headless` and `tidyrow check` on small content
# folders written by the tests, and `tidyrow check` on the shipped content.
# tidyrow_e2e_test() is described in run_and_check.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

# [SECTION] A small game to run

# Scene 0 has a label, a bar, a button bound to nothing and a plain object;
# scene 1 one object. No game behaviours: these runs test the executable.
set(E2E_SMALL_GAME
  build.json [[{"scenes": ["scenes/start.json", "scenes/second.json"]}]]
  scenes/start.json [[{"objects": [
    {"name": "Hud", "id": "hud", "position": [1, 2, 3],
     "components": [{"type": "Canvas"}],
     "children": [
       {"name": "Money", "id": "moneyLabel", "components": [{"type": "Text", "text": "120"}]},
       {"name": "Bar", "id": "bar", "components": [{"type": "ProgressBar", "maxValue": 4, "value": 1}]},
       {"name": "Pause", "id": "pauseButton", "components": [{"type": "Button"}]}
     ]},
    {"name": "Plain", "id": "plain", "active": false}
  ]}]]
  scenes/second.json [[{"objects": [{"name": "Second", "id": "second"}]}]])

tidyrow_e2e_test(headless_runs_frames_and_dumps
  FILES ${E2E_SMALL_GAME}
  ARGS --frames 7
  DUMP . [[{"frame": 7}]]
       moneyLabel [[{"Text.text": "120"}]]
       bar [[{"ProgressBar.value": 1, "ProgressBar.maxValue": 4}]]
       pauseButton [[{"Button.interactable": true}]]
       hud [[{"position": [1, 2, 3]}]]
       plain [[{"activeSelf": false}]]
       Money [[{"name": "Money"}]])

# --dump-at: the run's dumps on the way, each numbered in the order of its time,
# beside the one at the end (the layout test takes a level's moments this way).
tidyrow_e2e_test(headless_dumps_at_the_times_asked_on_the_way
  FILES ${E2E_SMALL_GAME}
  ARGS --dt 0.1 --frames 7 --dump-at 0 0.25 0.25
  DUMP . [[{"frame": 7}]]
  PATHS_PRESENT @WORK@/dump.1.json @WORK@/dump.2.json @WORK@/dump.3.json
  PATHS_ABSENT @WORK@/dump.4.json)

# Ten frames of 0.11 s (a float a little under 0.11) sum to 1.0999999940 s:
# that is 1.1 seconds, not a frame short.
tidyrow_e2e_test(headless_seconds_count_game_time
  FILES ${E2E_SMALL_GAME}
  ARGS --dt 0.11 --seconds 1.1 --scene 1
  DUMP . [[{"frame": 10}]]
       second [[{"activeInHierarchy": true}]]
  DUMP_ABSENT hud)

tidyrow_e2e_test(headless_plays_an_input_script
  FILES ${E2E_SMALL_GAME}
        input.json [[{"events": [
          {"t": 0.0, "joystick": [0.0, 1.0]},
          {"t": 0.5, "keys": [1, 0]},
          {"t": 0.5, "press": "pauseButton"},
          {"t": 1.0, "button": "Fire"}]}]]
  ARGS --input @CONTENT@/input.json --seconds 2
  TRACE_ORDER [[{"kind": "input", "at": 0, "joystick": [0, 1]}]]
              [[{"kind": "input", "at": 0.5, "keys": [1, 0]}]]
              [[{"kind": "input", "at": 0.5, "press": "pauseButton", "pressed": false}]]
              [[{"kind": "input", "at": 1, "button": "Fire"}]]
  TRACE_COUNT 4 [[{"kind": "input"}]]
  TRACE_HAS [[{"frame": 1, "kind": "input", "at": 0}]])

# [SECTION] Mistakes a run must refuse

tidyrow_e2e_test(headless_rejects_a_script_that_does_not_parse
  FILES ${E2E_SMALL_GAME}
        input.json "{\"events\": [\n  {\"t\": 1, \"joystick\": [0, 1],}\n]}"
  ARGS --input @CONTENT@/input.json
  EXIT 3
  OUTPUT_HAS "input script is bad" "input.json: line 2, column [0-9]+: JSON parse error: syntax error")

tidyrow_e2e_test(headless_rejects_a_malformed_script
  FILES ${E2E_SMALL_GAME}
        input.json [[{"events": [{"t": 2, "button": "Fire"}, {"t": 1, "joystik": [0, 1]}]}]]
  ARGS --input @CONTENT@/input.json
  EXIT 3
  OUTPUT_HAS "input.json: /events/1/t: events must be in time order"
             "input.json: /events/1/joystik: unknown field")

tidyrow_e2e_test(headless_stops_at_a_press_of_a_missing_object
  FILES ${E2E_SMALL_GAME}
        input.json [[{"events": [{"t": 0.5, "press": "nobody"}, {"t": 0.6, "button": "Fire"}]}]]
  ARGS --input @CONTENT@/input.json --frames 600
  EXIT 3
  OUTPUT_HAS [[input.json: /events/0/press: no object with id "nobody"]]
  TRACE_HAS [[{"kind": "log", "level": "error", "message~": "^input script stopped: .*/events/0/press"}]]
  TRACE_LACKS [[{"kind": "input"}]]
  # The run stops at the frame of the failed event, and the dump shows it.
  DUMP . [[{"frame": 30}]])

tidyrow_e2e_test(headless_stops_at_a_press_of_an_object_without_a_button
  FILES ${E2E_SMALL_GAME}
        input.json [[{"events": [{"t": 0, "press": "moneyLabel"}]}]]
  ARGS --input @CONTENT@/input.json
  EXIT 3
  OUTPUT_HAS [[/events/0/press: object "moneyLabel" \(Money\) has no Button]])

tidyrow_e2e_test(headless_refuses_a_missing_start_scene
  FILES ${E2E_SMALL_GAME}
  ARGS --scene 5
  EXIT 4
  OUTPUT_HAS "the game cannot start" "there is no scene 5")

# Said in words, with no 309-digit bound.
foreach(arguments IN ITEMS "--scene;-1" "--frames;-3")
  list(GET arguments 0 option)
  string(REPLACE "--" "" name "${option}")
  tidyrow_e2e_test(headless_refuses_a_negative_${name}
    FILES ${E2E_SMALL_GAME}
    ARGS ${arguments}
    EXIT 105
    OUTPUT_HAS "${option}: must be a [^\n]*whole number from 0"
    OUTPUT_LACKS "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]")
endforeach()

tidyrow_e2e_test(headless_refuses_a_broken_start_scene
  FILES ${E2E_SMALL_GAME}
        scenes/second.json [[{"objects": [{"name": "Second", "components": [{"type": "Nope"}]}]}]]
  ARGS --scene 1
  EXIT 4
  OUTPUT_HAS "scenes/second.json: /objects/0/components/0/type[^\n]*: unknown component type")

tidyrow_e2e_test(headless_refuses_a_build_list_naming_a_missing_scene
  FILES build.json [[{"scenes": ["scenes/start.json", "scenes/gone.json"]}]]
        scenes/start.json [[{"objects": []}]]
  EXIT 4
  OUTPUT_HAS [[build.json: /scenes/1: scene 1 is scenes/gone.json, which is not there]])

foreach(output IN ITEMS dump trace)
  tidyrow_e2e_test(headless_refuses_an_unwritable_${output}
    PLAIN
    FILES ${E2E_SMALL_GAME}
    ARGS --headless --content-dir @CONTENT@ --data-dir @WORK@/data --${output} @WORK@/no/such/folder/out.json
    EXIT 5
    OUTPUT_HAS "cannot write .*no/such/folder/out.json"
    OUTPUT_LACKS "loaded from")
endforeach()

# A start that fails leaves no empty dump behind to pass for one.
tidyrow_e2e_test(headless_that_cannot_start_leaves_no_dump
  FILES ${E2E_SMALL_GAME}
  ARGS --scene 5
  EXIT 4
  PATHS_ABSENT @WORK@/dump.json)

tidyrow_e2e_test(headless_refuses_a_script_that_is_no_regular_file
  FILES ${E2E_SMALL_GAME}
  ARGS --input /dev/zero
  EXIT 3
  OUTPUT_HAS [[/dev/zero: \(file\): cannot read the input script: not a regular file \(a device\)]])

# Without --data-dir a headless run plays on a fresh temporary folder, never
# in the player's own data folder, and removes it afterwards.
tidyrow_e2e_test(headless_without_a_data_dir_keeps_off_the_players_progress
  PLAIN
  FILES ${E2E_SMALL_GAME}
  ARGS --headless --content-dir @CONTENT@ --frames 2
  ENV HOME @WORK@/home XDG_DATA_HOME @WORK@/xdg TMPDIR @WORK@/tmp
  OUTPUT_HAS "no --data-dir: playing on a fresh data folder, .*/tmp/tidyrow-headless-[^ ]+ \\(removed"
  PATHS_PRESENT @WORK@/tmp
  PATHS_ABSENT @WORK@/xdg/tidyrow @WORK@/home/.local/share/tidyrow @WORK@/tmp/tidyrow-headless-*)

# Bad options: CLI11's message and its non-zero exit code.
function(e2e_bad_option name message)
  tidyrow_e2e_test(headless_bad_option_${name}
    FILES ${E2E_SMALL_GAME}
    ARGS ${ARGN}
    EXIT "1[0-9][0-9]"
    OUTPUT_HAS "${message}")
endfunction()
e2e_bad_option(frames_and_seconds "--frames excludes --seconds" --frames 5 --seconds 1)
e2e_bad_option(zero_dt "--dt: must be at least 0.0001 s" --dt 0)
e2e_bad_option(long_dt "--dt: must be at least 0.0001 s and at most 1/3 s" --dt 0.5)
e2e_bad_option(denormal_dt "--dt: must be at least 0.0001 s" --dt 1e-45)
e2e_bad_option(nan_dt "--dt: must be" --dt nan)
e2e_bad_option(nan_seconds "--seconds: must be a finite number of seconds" --seconds nan)
e2e_bad_option(infinite_seconds "--seconds: must be a finite number of seconds" --seconds inf)
e2e_bad_option(negative_seconds "--seconds: must be a finite number of seconds" --seconds -2)
e2e_bad_option(negative_frames "--frames" --frames -1)
e2e_bad_option(falling_dump_times "--dump-at: must be finite game times from 0 up, in rising order"
               --dump-at 2 1)
e2e_bad_option(unknown_option "--fast" --fast)
e2e_bad_option(screenshot_headless "excludes --screenshot" --screenshot shot.png)

tidyrow_e2e_test(screenshot_of_no_frame_is_refused
  PLAIN
  ARGS --screenshot @WORK@/shot.png --frames 0
  EXIT "1[0-9][0-9]"
  OUTPUT_HAS "--frames: a screenshot needs at least one frame drawn"
  PATHS_ABSENT @WORK@/shot.png)

tidyrow_e2e_test(help_says_scripts_and_dumps_work_in_the_window_too
  PLAIN
  ARGS --help
  OUTPUT_HAS "--input SCRIPT[^\n]*headless or in the window"
             "--dump FILE[^\n]*at the end of the run")

if(TIDYROW_HEADLESS)
  tidyrow_e2e_test(headless_build_has_no_window
    PLAIN
    EXIT 2
    OUTPUT_HAS "the windowed game is not in this build")
else()
  # Checked before a window opens (no display needed to be refused).
  tidyrow_e2e_test(window_refuses_an_unwritable_screenshot
    PLAIN
    FILES ${E2E_SMALL_GAME}
    ARGS --content-dir @CONTENT@ --data-dir @WORK@/data --screenshot @WORK@/no/such/folder/shot.png
    EXIT 5
    OUTPUT_HAS "cannot write .*no/such/folder/shot.png"
    OUTPUT_LACKS "window open")
endif()

# [SECTION] tidyrow check

# One problem of each kind a designer makes: an unknown component, an unknown
# field, a value of the wrong type, a press bound to nothing, a template that
# is not there.
set(E2E_BROKEN_SCENE
  build.json [[{"scenes": ["scenes/broken.json"]}]]
  scenes/broken.json [[{"objects": [
    {"name": "A", "components": [{"type": "NoSuchComponent"}]},
    {"name": "B", "components": [{"type": "Text", "fontSze": 30}]},
    {"name": "C", "components": [{"type": "Text", "bold": "yes"}]},
    {"name": "D", "components": [{"type": "Button", "onClick": {"target": "nobody", "operation": "Sell"}}]},
    {"name": "E", "template": "templates/missing.json"}
  ]}]])

foreach(form IN ITEMS build_list content_path file_path)
  if(form STREQUAL "build_list")
    set(args "")
  elseif(form STREQUAL "content_path")
    set(args scenes/broken.json)
  else()
    set(args @CONTENT@/scenes/broken.json)
  endif()
  tidyrow_e2e_test(check_names_each_problem_${form}
    CHECK
    FILES ${E2E_BROKEN_SCENE}
    ARGS ${args}
    EXIT 1
    OUTPUT_HAS "scenes/broken.json: /objects/0/components/0[^\n]*NoSuchComponent"
               "scenes/broken.json: /objects/1/components/0/fontSze[^\n]*: unknown field 'fontSze' of Text; did you mean 'fontSize'\\?"
               "scenes/broken.json: /objects/2/components/0/bold[^\n]*: "
               "scenes/broken.json: /objects/3/components/0/onClick[^\n]*: "
               "/objects/4/template[^\n]*templates/missing.json"
               "\n5 problems\n"
               # Each names the object it is in.
               "/objects/0/components/0/type \\(object 'A'\\): "
               "/objects/4/template \\(object 'E'\\): "
    OUTPUT_LACKS "ok:")
endforeach()

# Levels a designer left incomplete: a hero with no bootstrapper before him and
# no main camera, and no ground, bin, progress or level end (what the game
# lacks is reported once the file reads well), a required reference left out,
# and a copy changed wrongly.
set(E2E_INCOMPLETE_LEVEL
  build.json [[{"scenes": ["scenes/level.json", "scenes/late.json", "scenes/broken.json"]}]]
  templates/hero.json [[{"objects": [{"name": "Hero", "components": [
    {"type": "CharacterMover", "id": "mover"}, {"type": "HeroMove", "characterMover": "mover"}]}]}]]
  scenes/level.json [[{"objects": [
    {"name": "Camera", "components": [{"type": "Camera", "isMain": false}]},
    {"template": "templates/hero.json", "set": {"HeroMove": {"MovementSpeed": 7}}}
  ]}]]
  scenes/late.json [[{"objects": [
    {"template": "templates/hero.json"},
    {"name": "Bootstrap", "components": [{"type": "GameBootstrapper"}]},
    {"name": "Camera", "components": [{"type": "Camera"}]}
  ]}]]
  scenes/broken.json [[{"objects": [
    {"template": "templates/hero.json", "set": {"HeroMove": {"MovementSpeeed": 7}, "CharacterMover": {"radius": "big"}}},
    {"name": "Legs", "components": [{"type": "Animator"}, {"type": "HeroAnimator", "animator": null}]}
  ]}]])

tidyrow_e2e_test(check_reports_what_a_level_lacks
  CHECK
  FILES ${E2E_INCOMPLETE_LEVEL}
  EXIT 1
  OUTPUT_HAS "scenes/level.json: /objects/1[^\n]*: HeroMove needs the input service \\(a GameBootstrapper\\) in the scene, and it has none"
             "scenes/level.json: /objects/1[^\n]*: HeroMove needs a main camera \\(a Camera\\) in the scene, and it has none"
             "scenes/late.json: /objects/0[^\n]*: HeroMove needs the input service \\(a GameBootstrapper\\) made before it: move the entry at /objects/1 above this one"
             "scenes/broken.json: /objects/0/set/HeroMove/MovementSpeeed[^\n]*: unknown field 'MovementSpeeed' of HeroMove; did you mean 'MovementSpeed'\\?"
             "scenes/broken.json: /objects/0/set/CharacterMover/radius[^\n]*: expected a number"
             "scenes/broken.json: /objects/1/components/1[^\n]*: missing required field 'animator'"
             "scenes/broken.json: /objects/1/components/1[^\n]*: missing required field 'characterMover'"
             # and what a whole level lacks, for each of the two that build
             "scenes/level.json: /objects/1[^\n]*: the level has no trash bin"
             "scenes/late.json: /objects/0[^\n]*: the level has no level end"
             "\n16 problems, 1 warning\n"
  OUTPUT_LACKS "late.json: /objects/0[^\n]*: HeroMove needs a main camera")

tidyrow_e2e_test(check_refuses_files_outside_the_content_folder
  CHECK
  FILES ${E2E_BROKEN_SCENE}
        ../outside.json [[{"objects": []}]]
  ARGS @WORK@/outside.json @WORK@/missing.json
  EXIT 1
  OUTPUT_HAS "outside.json: \\(file\\): not inside the content folder"
             "missing.json: \\(file\\): no such file")

# build.json named on the command line is the build list, checked as one.
tidyrow_e2e_test(check_takes_build_json_as_the_build_list
  CHECK
  FILES ${E2E_BROKEN_SCENE}
  ARGS build.json
  EXIT 1
  OUTPUT_HAS "scenes/broken.json: /objects/0/components/0[^\n]*NoSuchComponent" "\n5 problems\n"
  OUTPUT_LACKS "unknown key")

# A scene of one object that the build list names is a scene, not a template:
# its reference to an object it does not hold is the problem the game would refuse.
tidyrow_e2e_test(check_takes_a_named_scene_of_one_object_as_a_scene
  CHECK
  FILES build.json [[{"scenes": ["scenes/one.json"]}]]
        scenes/one.json [[{"objects": [{"name": "Label", "components": [
          {"type": "TileTool", "grayTiles": ["ghost"]}]}]}]]
  ARGS scenes/one.json
  EXIT 1
  OUTPUT_HAS "scenes/one.json: /objects/0/components/0/grayTiles/0[^\n]*ghost"
  OUTPUT_LACKS "ok:")

tidyrow_e2e_test(check_passes_good_files
  CHECK
  FILES ${E2E_SMALL_GAME}
  EXIT 0
  OUTPUT_HAS "^ok: build.json and its 2 scenes")

tidyrow_e2e_test(check_counts_one_scene
  CHECK
  FILES build.json [[{"scenes": ["scenes/only.json"]}]]
        scenes/only.json [[{"objects": []}]]
  EXIT 0
  OUTPUT_HAS "^ok: build.json and its 1 scene$")

tidyrow_e2e_test(check_passes_the_shipped_content
  CHECK
  EXIT 0
  OUTPUT_HAS "^ok: build.json and its [0-9]+ scenes")

# [SECTION] A designer's own folder

# A new level in a folder of its own: only a build list and a scene, which
# places the shipped hero (with the shipped animation controller) and a
# shipped tree. The shipped content is searched after the folder itself. The
# shipped hero's camera follow looks for the scene's "camera", so it is there.
set(E2E_DESIGNER_LEVEL
  build.json [[{"scenes": ["scenes/meadow.json"]}]]
  scenes/meadow.json [[{"objects": [
    {"name": "Bootstrap", "components": [{"type": "GameBootstrapper"}]},
    {"name": "Camera", "id": "camera", "position": [0, 10, -10],
     "components": [{"type": "Camera"}, {"type": "CameraFollow", "Distance": 12}]},
    {"template": "templates/hero.json", "id": "hero", "set": {"HeroMove": {"MovementSpeed": 7}}},
    {"template": "templates/tree.json", "id": "oak", "position": [3, 0, 3]}
  ]}]])

# The shipped templates read well from the folder; a hero and a tree are no
# level yet, and check says what it lacks.
tidyrow_e2e_test(check_reads_a_designer_folder_using_shipped_templates
  CHECK
  FILES ${E2E_DESIGNER_LEVEL}
  EXIT 1
  OUTPUT_HAS "scenes/meadow.json: /objects/2 \\(object 'hero'\\): the level has no trash bin"
             "\n5 problems\n")

tidyrow_e2e_test(headless_runs_a_designer_folder_using_shipped_templates
  FILES ${E2E_DESIGNER_LEVEL}
  ARGS --frames 5
  TRACE_LACKS [[{"kind": "log", "level": "error"}]]
  DUMP hero [[{"HeroMove.MovementSpeed": 7}]]
       oak [[{"position": [3, 0, 3]}]]
       Crown [[{"activeInHierarchy": true}]])
