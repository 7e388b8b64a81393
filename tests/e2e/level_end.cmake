# The win screen over the shipped first plot, in a portrait and a landscape
# window (a virtual display, software GL): the plot as it stands, with the
# level end's win screen switched on from the start, so the picture needs no
# played-through level. The checker wants the screen's panels, the continue
# control's green and the offer's gold. The PNGs stay in the build folder.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

if(NOT TIDYROW_HEADLESS AND TIDYROW_XVFB_RUN)
  # A designer folder of its own: the shipped plot with the screen open, the rest shipped.
  set(win_content ${CMAKE_CURRENT_BINARY_DIR}/win-screen-content)
  file(READ ${TIDYROW_CONTENT_DIR}/scenes/plot1.json win_plot)
  string(REPLACE [["id": "levelEnd",
     "set": {]] [["id": "levelEnd",
     "set": {"winScreen": {"active": true},]] win_plot "${win_plot}")
  file(WRITE ${win_content}/scenes/plot1.json "${win_plot}")
  configure_file(${TIDYROW_CONTENT_DIR}/build.json ${win_content}/build.json COPYONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TIDYROW_CONTENT_DIR}/scenes/plot1.json)

  foreach(shape IN ITEMS portrait landscape)
    if(shape STREQUAL "portrait")
      set(size 540 960)
    else()
      set(size 960 540)
    endif()
    set(shot ${CMAKE_CURRENT_BINARY_DIR}/win-screen-${shape}.png)
    set(data ${CMAKE_CURRENT_BINARY_DIR}/win-screen-${shape}-data)
    set(dump ${CMAKE_CURRENT_BINARY_DIR}/win-screen-${shape}-dump.json)
    tidyrow_screenshot_test(level_end.screenshot.${shape}
      SHOT ${shot}
      FIXTURE win_${shape}
      CLEAR ${data} ${dump}
      ARGS --content-dir ${win_content} --scene 1 --frames 20 --seed 1
           --window ${size} --data-dir ${data} --dump ${dump}
      CHECK --colour "#16283d" 0.08 --colour "#3fb35a" 0.01 --colour "#f6c945" 0.002 --colour "#3f8fd8" 0.003)
    # The screen as shown: its first offer, three to ask for, every plot on the map.
    add_test(NAME level_end.screenshot.${shape}.dump COMMAND ${CMAKE_COMMAND} -E cat ${dump})
    set_tests_properties(level_end.screenshot.${shape}.dump PROPERTIES FIXTURES_REQUIRED win_${shape}
      PASS_REGULAR_EXPRESSION "\"text\": \"3 OFFERS REMAINING\"")
  endforeach()
endif()
