# The windowed game without a display: one clear message that suggests
# --headless and a non-zero exit, instead of running on unseen.
if(NOT TIDYROW_HEADLESS)
  add_test(NAME e2e.window_without_a_display_stops_with_a_clear_message
    COMMAND ${CMAKE_COMMAND} -DTIDYROW=$<TARGET_FILE:tidyrow> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/no-display
            -P ${CMAKE_CURRENT_LIST_DIR}/scripts/no_display_check.cmake)
  set_tests_properties(e2e.window_without_a_display_stops_with_a_clear_message PROPERTIES
    TIMEOUT 60 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;DBUS_SESSION_BUS_ADDRESS=disabled:")
endif()
