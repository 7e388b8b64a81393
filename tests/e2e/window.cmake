# The windowed game without a display: one clear message that suggests
# --headless and a non-zero exit, instead of running on unseen.
if(NOT TIDYROW_HEADLESS)
  add_test(NAME e2e.window_without_a_display_stops_with_a_clear_message
    COMMAND ${CMAKE_COMMAND} -DTIDYROW=$<TARGET_FILE:tidyrow> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/no-display
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/no_display_check.cmake)
  set_tests_properties(e2e.window_without_a_display_stops_with_a_clear_message PROPERTIES
    TIMEOUT 60 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
endif()

# A windowed run with --fixed-step plays an input script to the headless trace
# (the loops' own lines aside): what the browser's page test relies on.
if(NOT TIDYROW_HEADLESS)
  find_program(XVFB_RUN xvfb-run)
  if(XVFB_RUN)
    add_test(NAME e2e.window_fixed_step_plays_the_headless_trace
      COMMAND ${CMAKE_COMMAND} "-DFIRST=$<TARGET_FILE:tidyrow>;--headless"
              "-DSECOND=${XVFB_RUN};-a;$<TARGET_FILE:tidyrow>;--fixed-step;--window;270;480"
              "-DARGS=--scene 1 --seconds 6 --seed 1 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/walk_to_nearest_trash.json"
              -DWORK=${CMAKE_CURRENT_BINARY_DIR}/fixed-step -DLOOP_LINES=ON
              -P ${CMAKE_CURRENT_LIST_DIR}/scripts/same_trace.cmake)
    set_tests_properties(e2e.window_fixed_step_plays_the_headless_trace PROPERTIES
      TIMEOUT 300 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:;TIDYROW_QUALITY=low")
  endif()
endif()
