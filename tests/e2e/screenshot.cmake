# The screenshot tests: the windowed game renders the first plot on a virtual
# display (Xvfb, software GL) and writes a PNG, which a small checker then
# judges: not one flat colour, and the variety of a lit plot. Each is three
# CTest cases in a chain: clear the last run's picture and data, render, check.
# One shows the plot as it opens, one the loading screen, one a scripted walk
# to the shed, with the joystick the script pushes drawn where a thumb would hold it.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

if(NOT TIDYROW_HEADLESS)
  add_executable(tidyrow_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.cpp)
  target_include_directories(tidyrow_screenshot_check SYSTEM PRIVATE ${STB_INCLUDE})

  if(TIDYROW_XVFB_RUN)
    tidyrow_screenshot_test(screenshot
      SHOT ${CMAKE_CURRENT_BINARY_DIR}/shot.png
      FIXTURE screenshot
      CLEAR ${CMAKE_CURRENT_BINARY_DIR}/shot-data
      ARGS --scene 1 --frames 30 --seed 1 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/shot-data)

    # The loading screen in its second frame, the first that shows the load:
    # its sky, the logo (its cream card and green rim), the bar and the spinner.
    tidyrow_screenshot_test(screenshot.loading
      SHOT ${CMAKE_CURRENT_BINARY_DIR}/loading-shot.png
      FIXTURE screenshot_loading
      CLEAR ${CMAKE_CURRENT_BINARY_DIR}/loading-shot-data
      ARGS --scene 0 --frames 2 --seed 1 --data-dir ${CMAKE_CURRENT_BINARY_DIR}/loading-shot-data
      CHECK --colour "#7cc4ee" 0.5 --colour "#2f8f46" 0.005 --colour "#6cc24a" 0.005 --colour "#3b5d7e" 0.005 --colour "#f2b33d" 0.0005)

    # Along a scripted walk to the shed, 1.5 s in (frames of 1/30 s keep the
    # software renderer's work down), with the joystick the script pushes.
    set(walk_data ${CMAKE_CURRENT_BINARY_DIR}/walk-shot-data)
    set(walk_dump ${CMAKE_CURRENT_BINARY_DIR}/walk-shot-dump.json)
    tidyrow_screenshot_test(screenshot.walk
      SHOT ${CMAKE_CURRENT_BINARY_DIR}/walk-shot.png
      FIXTURE screenshot_walk
      CLEAR ${walk_data} ${walk_dump}
      ARGS --scene 1 --frames 45 --dt 0.0333333 --seed 1 --data-dir ${walk_data}
           --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_shed.json --dump ${walk_dump})
    # --dump works in the window as headless: the scene as the run ended.
    add_test(NAME screenshot.walk.dump COMMAND ${CMAKE_COMMAND} -E cat ${walk_dump})
    set_tests_properties(screenshot.walk.dump PROPERTIES FIXTURES_REQUIRED screenshot_walk
      PASS_REGULAR_EXPRESSION "\"activeScene\": {[^}]*\"name\": \"plot1\"")
  else()
    message(WARNING "xvfb-run not found: the screenshot test is left out (scripts/setup installs xvfb)")
  endif()
endif()
