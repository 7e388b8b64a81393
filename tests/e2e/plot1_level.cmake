# The whole first level on the shipped plot, from an empty data folder and with
# walk_to scripts only: all trash to the bin (stage 1: the shed is repaired and
# grass comes), grass to the spots, patches and lawn (stage 2: the fountain,
# lights, flower pots and decoration boxes come, and the hero carries one at a
# time), then the pots and the three decorations, each box carried past the
# three decoration spots, since which one it opens into is drawn at random
# (stage 3: the level is finished).
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(plot1_level_script ${CMAKE_CURRENT_LIST_DIR}/scripts/plot1_play_level.json)

tidyrow_e2e_test(shipped_plot_is_played_through_its_three_stages
  ARGS --scene 1 --seconds 175 --input ${plot1_level_script}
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
              [[{"kind": "decoration_opened"}]]
              [[{"kind": "stage", "stage": 3, "event": "ZONE_3_DONE"}]]
              [[{"kind": "log", "message": "3 STAGE SUCCESSFULLY ENDED"}]]
              [[{"kind": "analytics", "event": "CustomEvent", "fields": {"level": 1, "name": "ZONE_3_DONE"}}]]
              [[{"kind": "environment", "step": 2}]]
  TRACE_LACKS [[{"kind": "log", "level~": "^(error|warn)$"}]]
              [[{"kind": "text", "object": "Counter Text", "text~": "^([6-9]/5|[4-9]/3|[3-9]/2|[2-9]/1)$"}]]
  DUMP levelProgress/progressText [[{"Text.text": "100 %"}]]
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
