# The whole first level on the shipped plot, from an empty data folder and with
# walk_to scripts only: all trash to the bin in three loads, as the stack holds
# 10 (stage 1: the shed is repaired and grass comes), grass to the spots, patches
# and lawn in two loads (stage 2: the fountain, lights, flower pots and
# decoration boxes come, and the hero carries one at a time), then the pots and
# the three decorations, each box carried past the three decoration spots, since
# which one it opens into is drawn at random (stage 3: the level is finished).
# The last box fills the last empty spot (with the run's seed, the birdbath's),
# so its walk ends there: the level's end then leads the hero to the viewpoint,
# and no walk after it could arrive.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(plot1_level_script ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_play_level.json)

tidyrow_e2e_test(shipped_plot_is_played_through_its_three_stages
  ARGS --scene 1 --seconds 200 --input ${plot1_level_script}
  TIMEOUT 300
  TRACE_COUNT 0 [[{"kind": "input", "arrived": false}]]
              28 [[{"kind": "sold"}]]
              3 [[{"kind": "stage"}]]
              3 [[{"kind": "environment"}]]
              3 [[{"kind": "zone_done"}]]
              3 [[{"kind": "group_done"}]]
              3 [[{"kind": "decoration_opened"}]]
              # every zone counter reaches its total once: grass 5/5 in the garden and the play
              # corner, the three piles 3/3, the porch's pots 2/2, the three decorations 1/1
              2 [[{"kind": "text", "object": "Counter Text", "text": "5/5"}]]
              3 [[{"kind": "text", "object": "Counter Text", "text": "3/3"}]]
              1 [[{"kind": "text", "object": "Counter Text", "text": "2/2"}]]
              3 [[{"kind": "text", "object": "Counter Text", "text": "1/1"}]]
  TRACE_HAS [[{"kind": "text", "object": "levelProgress/progressText", "text": "100 %"}]]
            [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1, "values": {"money": 0}}}]]
  TRACE_ORDER [[{"kind": "sold"}]]
              [[{"kind": "stage", "stage": 1, "event": "ZONE_1_DONE"}]]
              [[{"kind": "log", "message": "1 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_1_DONE"}}]]
              [[{"kind": "environment", "step": 0}]]
              [[{"kind": "spawned", "spawner": "grassSpawner"}]]
              [[{"kind": "deliver", "placeholder": "gardenDirt"}]]
              [[{"kind": "stage", "stage": 2, "event": "ZONE_2_DONE"}]]
              [[{"kind": "log", "message": "2 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_2_DONE"}}]]
              [[{"kind": "environment", "step": 1}]]
              [[{"kind": "capacity", "value": 1}]]
              [[{"kind": "spawned", "spawner": "flowerSpawner"}]]
              # the gauge shows the last stage's stack of one, full with one flower
              [[{"kind": "text", "object": "gauge/fullnessText", "text": "1\n / \n1"}]]
              [[{"kind": "decoration_opened"}]]
              [[{"kind": "stage", "stage": 3, "event": "ZONE_3_DONE"}]]
              [[{"kind": "log", "message": "3 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_3_DONE"}}]]
              [[{"kind": "environment", "step": 2}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              # no count past the stack's 10
              [[{"kind": "text", "object": "gauge/fullnessText", "text~": "^(1[1-9]|[2-9][0-9])\n"}]]
              [[{"kind": "text", "object": "Counter Text", "text~": "^([6-9]/5|[4-9]/3|[3-9]/2|[2-9]/1)$"}]]
  DUMP levelProgress/progressText [[{"Text.text": "100 %"}]]
       gauge/fullnessText [[{"Text.text": "0\n / \n1"}]]
       levelProgress/doneImage [[{"activeSelf": true}]]
       shed [[{"activeSelf": false}]]
       oldCrates [[{"activeSelf": false}]]
       stage2Scenery [[{"activeSelf": true}]]
       repairedShed [[{"activeInHierarchy": true}]]
       dryBasin [[{"activeSelf": false}]]
       stage3Scenery [[{"activeSelf": true}]]
       fountain [[{"activeInHierarchy": true}]]
       flowerSpawner [[{"activeSelf": false}]]
       decorations [[{"activeSelf": false}]]
       gardenWeeds [[{"activeSelf": false}]]
       gardenBench [[{"activeSelf": true}]]
       porchWeeds [[{"activeSelf": false}]]
       porchFlowers [[{"activeSelf": true}]]
       playWeeds [[{"activeSelf": false}]]
       playBench [[{"activeSelf": true}]]
       gardenGnomeSpot [[{"SinglePlaceHolder.isPlaceHolderUsable": false}]]
       porchLanternSpot [[{"SinglePlaceHolder.isPlaceHolderUsable": false}]]
       playBirdbathSpot [[{"SinglePlaceHolder.isPlaceHolderUsable": false}]])

# The same level killed (SIGKILL) as soon as its trace shows the second stage:
# every analytics call the run made by then is in the outbox, which the next
# start opens whole and adds its own level start to.
set(plot1_kill_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/plot1-kill-data)
add_test(NAME e2e.plot1_kill.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${plot1_kill_data})
set_tests_properties(e2e.plot1_kill.clear PROPERTIES FIXTURES_SETUP plot1_kill_clear)

tidyrow_e2e_test(shipped_plot_killed_after_its_second_stage
  DATA_DIR ${plot1_kill_data}
  ARGS --scene 1 --seconds 175 --input ${plot1_level_script}
  TIMEOUT 300
  KILL_WHEN [[{"kind": "analytics", "event": "CustomEvent", "fields": {"name": "ZONE_2_DONE"}}]]
  EXIT 137)
set_tests_properties(e2e.shipped_plot_killed_after_its_second_stage PROPERTIES
  FIXTURES_REQUIRED plot1_kill_clear FIXTURES_SETUP plot1_killed)

set(plot1_report_line "#[0-9]+ +[0-9T:.-]+Z  level 1 +")
tidyrow_e2e_test(shipped_plot_killed_run_left_its_reports_in_the_outbox
  PLAIN
  ARGS reports --data-dir ${plot1_kill_data}
  OUTPUT_HAS "analytics outbox .*analytics.sqlite \\(id [0-9a-f]+\\)"
             "${plot1_report_line}ProgressionStart +\\{\"level\":1,\"values\":\\{\"money\":0\\}\\}"
             "${plot1_report_line}CustomEvent +\\{\"level\":1,\"name\":\"ZONE_1_DONE\"\\}"
             "${plot1_report_line}CustomEvent +\\{\"level\":1,\"name\":\"ZONE_2_DONE\"\\}"
  OUTPUT_LACKS "damaged|moved aside|cannot")
set_tests_properties(e2e.shipped_plot_killed_run_left_its_reports_in_the_outbox PROPERTIES
  FIXTURES_REQUIRED plot1_killed FIXTURES_SETUP plot1_kill_listed)

tidyrow_e2e_test(shipped_plot_after_a_kill_starts_on_the_whole_outbox
  DATA_DIR ${plot1_kill_data}
  ARGS --scene 1 --frames 5
  TRACE_COUNT 1 [[{"kind": "analytics", "event": "ProgressionStart", "fields": {"level": 1}}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
  OUTPUT_LACKS "damaged|moved aside")
set_tests_properties(e2e.shipped_plot_after_a_kill_starts_on_the_whole_outbox PROPERTIES
  FIXTURES_REQUIRED plot1_kill_listed FIXTURES_SETUP plot1_restarted)

tidyrow_e2e_test(shipped_plot_after_a_kill_lists_both_runs_once_each
  PLAIN
  ARGS reports --data-dir ${plot1_kill_data}
  OUTPUT_HAS "${plot1_report_line}ProgressionStart[^\n]*\n(.*\n)*[^\n]*ZONE_1_DONE[^\n]*\n(.*\n)*[^\n]*ZONE_2_DONE(.*\n)*.*ProgressionStart"
  OUTPUT_LACKS "ZONE_1_DONE(.*\n)*.*ZONE_1_DONE" "ZONE_2_DONE(.*\n)*.*ZONE_2_DONE")
set_tests_properties(e2e.shipped_plot_after_a_kill_lists_both_runs_once_each PROPERTIES
  FIXTURES_REQUIRED plot1_restarted)

# A finished zone on the shipped plot: the same level, with a step back into the
# garden and a 30 s pause there after each decoration round, so the frame falls
# in a pause whatever shifts the level's timing by several seconds. At frame
# 1011 (frames of 0.2 s, mid-way through the second pause; the trash's three
# loads to the bin put it later than it was) the garden is done: its panel reads 5/5, 1/1
# and 3/3 over the grassed spots, the cleaned patch, the flower bed, the gnome
# and the bench that came with it, and the hero carries a decoration box: in the
# last stage that fills his stack, so the gauge reads 1 / 1 with its "FULL"
# badge. The headless twin says so from the trace and the dump; the window
# shows it.
set(plot1_garden_script ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_finish_garden.json)
tidyrow_e2e_test(shipped_plot_garden_is_finished_at_the_screenshot_frame
  ARGS --scene 1 --dt 0.2 --frames 1011 --input ${plot1_garden_script}
  TIMEOUT 240
  TRACE_HAS [[{"kind": "zone_done", "zone": "gardenSpots"}]]
            [[{"kind": "group_done", "group": "gardenBeds"}]]
  # (the run stops mid-script, which is a warning)
  TRACE_LACKS [[{"kind": "log", "level": "error"}]]
              [[{"kind": "stage", "stage": 3}]]
  DUMP gardenBench [[{"activeSelf": true}]]
       gardenWeeds [[{"activeSelf": false}]]
       gardenGnomeSpot [[{"SinglePlaceHolder.isPlaceHolderUsable": false}]]
       gardenDirt [[{"DirtPlaceHolder.isPlaceHolderUsable": false}]]
       gardenPanel [[{"activeSelf": true}]]
       gauge/fullnessText [[{"Text.text": "1\n / \n1"}]]
       gauge/fullBadge [[{"activeSelf": true}]]
       hero [[{"position>": [4, -0.1, -7.5], "position<": [9, 0.2, -2.5]}]])

tidyrow_screenshot_test(plot1_garden.screenshot
  SHOT ${CMAKE_CURRENT_BINARY_DIR}/plot1_garden_shot.png
  FIXTURE plot1_garden_screenshot
  CLEAR ${CMAKE_CURRENT_BINARY_DIR}/plot1_garden_shot_data
  TIMEOUT 400
  ARGS --scene 1 --dt 0.2 --frames 1011 --seed 1 --input ${plot1_garden_script}
       --data-dir ${CMAKE_CURRENT_BINARY_DIR}/plot1_garden_shot_data)
