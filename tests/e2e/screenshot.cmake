# The screenshot tests: the windowed game renders the first plot on a virtual
# display (Xvfb, software GL) and writes a PNG, which a small checker then
# judges: not one flat colour, and the variety of a lit plot. Each is three
# CTest cases in a chain: clear the last run's picture and data, render, check.
# One shows the plot as it opens, one the loading screen, one a scripted walk
# to the shed, with the joystick the script pushes drawn where a thumb would hold it.
if(NOT TIDYROW_HEADLESS)
  add_executable(tidyrow_screenshot_check ${CMAKE_CURRENT_LIST_DIR}/screenshot_check.cpp)
  target_include_directories(tidyrow_screenshot_check SYSTEM PRIVATE ${STB_INCLUDE})

  find_program(TIDYROW_XVFB_RUN xvfb-run)
  if(TIDYROW_XVFB_RUN)
    set(shot ${CMAKE_CURRENT_BINARY_DIR}/shot.png)
    set(shot_data ${CMAKE_CURRENT_BINARY_DIR}/shot-data)
    add_test(NAME screenshot.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${shot} ${shot_data})
    set_tests_properties(screenshot.clear PROPERTIES FIXTURES_SETUP screenshot_clear)
    add_test(NAME screenshot.render
      COMMAND ${TIDYROW_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              $<TARGET_FILE:tidyrow> --scene 1 --frames 30 --seed 1 --data-dir ${shot_data} --screenshot ${shot})
    # Software GL under the sanitizers: the driver's own allocations are not ours to report.
    # No desktop message bus: the window library would fork one, and the fork can hang
    # under the sanitizers.
    set_tests_properties(screenshot.render PROPERTIES
      FIXTURES_REQUIRED screenshot_clear
      FIXTURES_SETUP screenshot
      TIMEOUT 120
      RESOURCE_LOCK xvfb  # xvfb-run -a picks a free display racily: one at a time
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
    add_test(NAME screenshot.check COMMAND tidyrow_screenshot_check ${shot})
    set_tests_properties(screenshot.check PROPERTIES FIXTURES_REQUIRED screenshot)

    # The loading screen in its second frame, the first that shows the load:
    # its sky, the title and percentage, the bar and the spinner.
    set(loading_shot ${CMAKE_CURRENT_BINARY_DIR}/loading-shot.png)
    set(loading_data ${CMAKE_CURRENT_BINARY_DIR}/loading-shot-data)
    add_test(NAME screenshot.loading.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${loading_shot} ${loading_data})
    set_tests_properties(screenshot.loading.clear PROPERTIES FIXTURES_SETUP screenshot_loading_clear)
    add_test(NAME screenshot.loading.render
      COMMAND ${TIDYROW_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              $<TARGET_FILE:tidyrow> --scene 0 --frames 2 --seed 1 --data-dir ${loading_data} --screenshot ${loading_shot})
    set_tests_properties(screenshot.loading.render PROPERTIES
      FIXTURES_REQUIRED screenshot_loading_clear
      FIXTURES_SETUP screenshot_loading
      TIMEOUT 120
      RESOURCE_LOCK xvfb  # xvfb-run -a picks a free display racily: one at a time
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
    add_test(NAME screenshot.loading.check
      COMMAND tidyrow_screenshot_check ${loading_shot}
              --colour "#7cc4ee" 0.5 --colour "#ffffff" 0.005 --colour "#3b5d7e" 0.005 --colour "#f2b33d" 0.0005)
    set_tests_properties(screenshot.loading.check PROPERTIES FIXTURES_REQUIRED screenshot_loading)

    # Along a scripted walk to the shed, 1.5 s in (frames of 1/30 s keep the
    # software renderer's work down), with the joystick the script pushes.
    set(walk_shot ${CMAKE_CURRENT_BINARY_DIR}/walk-shot.png)
    set(walk_data ${CMAKE_CURRENT_BINARY_DIR}/walk-shot-data)
    set(walk_dump ${CMAKE_CURRENT_BINARY_DIR}/walk-shot-dump.json)
    add_test(NAME screenshot.walk.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${walk_shot} ${walk_data} ${walk_dump})
    set_tests_properties(screenshot.walk.clear PROPERTIES FIXTURES_SETUP screenshot_walk_clear)
    add_test(NAME screenshot.walk.render
      COMMAND ${TIDYROW_XVFB_RUN} -a -s "-screen 0 1280x1024x24"
              $<TARGET_FILE:tidyrow> --scene 1 --frames 45 --dt 0.0333333 --seed 1 --data-dir ${walk_data}
              --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_shed.json --screenshot ${walk_shot}
              --dump ${walk_dump})
    set_tests_properties(screenshot.walk.render PROPERTIES
      FIXTURES_REQUIRED screenshot_walk_clear
      FIXTURES_SETUP screenshot_walk
      TIMEOUT 120
      RESOURCE_LOCK xvfb  # xvfb-run -a picks a free display racily: one at a time
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
    add_test(NAME screenshot.walk.check COMMAND tidyrow_screenshot_check ${walk_shot})
    set_tests_properties(screenshot.walk.check PROPERTIES FIXTURES_REQUIRED screenshot_walk)
    # --dump works in the window as headless: the scene as the run ended.
    add_test(NAME screenshot.walk.dump COMMAND ${CMAKE_COMMAND} -E cat ${walk_dump})
    set_tests_properties(screenshot.walk.dump PROPERTIES FIXTURES_REQUIRED screenshot_walk
      PASS_REGULAR_EXPRESSION "\"activeScene\": {[^}]*\"name\": \"plot1\"")
  else()
    message(WARNING "xvfb-run not found: the screenshot test is left out (scripts/setup installs xvfb)")
  endif()
endif()
