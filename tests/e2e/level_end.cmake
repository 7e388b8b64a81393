# The win screen over the shipped first plot, in a portrait and a landscape
# window (a virtual display, software GL): the plot as it stands, with the
# level end's win screen switched on from the start, so the picture needs no
# played-through level. The checker wants the screen's panels, the continue
# control's green and the offer's gold. The PNGs stay in the build folder.
find_program(TIDYROW_XVFB_RUN xvfb-run)
if(NOT TIDYROW_HEADLESS AND TIDYROW_XVFB_RUN)
  # A designer folder of its own: the shipped plot with the screen open, the rest shipped.
  set(win_content ${CMAKE_CURRENT_BINARY_DIR}/win-screen-content)
  file(READ ${TIDYROW_CONTENT_DIR}/scenes/plot1.json win_plot)
  string(REPLACE [["id": "levelEnd",
     "set": {]] [["id": "levelEnd",
     "set": {"winScreen": {"active": true},]] win_plot "${win_plot}")
  file(WRITE ${win_content}/scenes/plot1.json "${win_plot}")
  file(WRITE ${win_content}/build.json [[{"scenes": ["scenes/loading.json", "scenes/plot1.json", "scenes/plot2.json"]}]])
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
    add_test(NAME level_end.screenshot.${shape}.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${shot} ${data} ${dump})
    set_tests_properties(level_end.screenshot.${shape}.clear PROPERTIES FIXTURES_SETUP win_${shape}_clear)
    add_test(NAME level_end.screenshot.${shape}.render
      COMMAND ${TIDYROW_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              $<TARGET_FILE:tidyrow> --content-dir ${win_content} --scene 1 --frames 20 --seed 1
              --window ${size} --data-dir ${data} --screenshot ${shot} --dump ${dump})
    set_tests_properties(level_end.screenshot.${shape}.render PROPERTIES
      FIXTURES_REQUIRED win_${shape}_clear
      FIXTURES_SETUP win_${shape}
      TIMEOUT 120
      RESOURCE_LOCK xvfb  # xvfb-run -a picks a free display racily: one at a time
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
    add_test(NAME level_end.screenshot.${shape}.check
      COMMAND tidyrow_screenshot_check ${shot}
              --colour "#16283d" 0.08 --colour "#3fb35a" 0.01 --colour "#f6c945" 0.002 --colour "#3f8fd8" 0.003)
    set_tests_properties(level_end.screenshot.${shape}.check PROPERTIES FIXTURES_REQUIRED win_${shape})
    # The screen as shown: its first offer, three to ask for, both plots on the map.
    add_test(NAME level_end.screenshot.${shape}.dump COMMAND ${CMAKE_COMMAND} -E cat ${dump})
    set_tests_properties(level_end.screenshot.${shape}.dump PROPERTIES FIXTURES_REQUIRED win_${shape}
      PASS_REGULAR_EXPRESSION "\"text\": \"3 OFFERS REMAINING\"")
  endforeach()
endif()
