# The autoplay on the shipped build: `check --play` plays every level to its
# end (what CI asks of the shipped levels), and `--autoplay --levels` from a
# first start plays every plot in a row and then the first random level.
# tidyrow_e2e_test() is described in run_and_check.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

# Every level of the shipped build, each from an empty data folder: a line
# each, all finished, no error in their logs.
tidyrow_e2e_test(check_play_finishes_every_shipped_level
  CHECK
  ARGS --play
  EXIT 0
  TIMEOUT 600
  OUTPUT_HAS "^ok: build.json and its [0-9]+ scenes$"
             "^plot1 \\(scene 1\\): finished, [0-9.]+ s of game time, [0-9.]+ s wall, [0-9]+ trash sold, [0-9]+ props placed, [0-9]+ upgrades? bought$"
             "^ok: [0-9]+ levels? played to the end"
  OUTPUT_LACKS "NOT FINISHED" "error in the log")

# The plots in build order, across each win screen (its offers, then its
# continue), then the random level the last plot goes on to.
file(READ ${PROJECT_SOURCE_DIR}/content/build.json _autoplay_build)
string(JSON _autoplay_scenes LENGTH "${_autoplay_build}" scenes)
math(EXPR _autoplay_plots "${_autoplay_scenes} - 1")
tidyrow_e2e_test(autoplay_plays_every_plot_then_a_random_level
  ARGS --autoplay --levels ${_autoplay_scenes}
  EXIT 0
  TIMEOUT 600
  TRACE_ORDER [[{"kind": "scene_load", "index": 0}]]
              [[{"kind": "autoplay", "level": 1, "scene": "plot1"}]]
              [[{"kind": "autoplay", "press": "levelEnd/nextOfferButton", "pressed": true}]]
              [[{"kind": "autoplay", "press": "levelEnd/continueButton", "pressed": true}]]
              "{\"kind\": \"autoplay\", \"level\": ${_autoplay_plots}, \"finished\": true}"
  TRACE_COUNT ${_autoplay_scenes} [[{"kind": "autoplay", "finished": true}]]
              0 [[{"kind": "autoplay", "finished": false}]]
              0 [[{"kind": "deliver", "item~": "^(Decoration Box|Gnome|Lantern|Birdbath)", "placeholder": "trashBin"}]]
  TRACE_LACKS [[{"kind": "log", "level": "error"}]]
  OUTPUT_HAS "^plot1 \\(scene 1\\): finished")

# A player who never shops still finishes every plot: the plots in build order
# from a first start, not one purchase made.
tidyrow_e2e_test(autoplay_buying_nothing_finishes_every_plot
  ARGS --autoplay --levels ${_autoplay_plots} --buy-nothing
  EXIT 0
  TIMEOUT 600
  TRACE_COUNT ${_autoplay_plots} [[{"kind": "autoplay", "finished": true}]]
              0 [[{"kind": "autoplay", "finished": false}]]
              0 [[{"kind": "upgrade"}]]
              0 [[{"kind": "pref", "key~": "LVL$", "key!": "LVL"}]]
  OUTPUT_HAS "^plot${_autoplay_plots} \\(scene ${_autoplay_plots}\\): finished, .*, 0 upgrades bought$"
  OUTPUT_LACKS "[1-9][0-9]* upgrades? bought")
