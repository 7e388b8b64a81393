# The screenshot test: the windowed game renders the first plot on a virtual
# display (Xvfb, software GL) and writes a PNG, which a small checker then
# judges: not one flat colour, and the variety of a lit plot. Three CTest cases
# in a chain: clear the last run's picture and data, render, check.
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
    set_tests_properties(screenshot.render PROPERTIES
      FIXTURES_REQUIRED screenshot_clear
      FIXTURES_SETUP screenshot
      TIMEOUT 300
      ENVIRONMENT "LIBGL_ALWAYS_SOFTWARE=1;ASAN_OPTIONS=detect_leaks=0")
    add_test(NAME screenshot.check COMMAND tidyrow_screenshot_check ${shot})
    set_tests_properties(screenshot.check PROPERTIES FIXTURES_REQUIRED screenshot)
  else()
    message(WARNING "xvfb-run not found: the screenshot test is left out (scripts/setup installs xvfb)")
  endif()
endif()
