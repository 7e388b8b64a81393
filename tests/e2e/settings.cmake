# The settings a finger reaches: the HUD's settings button opens the panel and
# pauses the game; each row is pressed by an input script, applied and saved at
# once; the next start reads them back without writing them again, and a
# command-line flag holds for its run only.
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

set(settings_data ${CMAKE_CURRENT_BINARY_DIR}/e2e/settings-data)
add_test(NAME e2e.settings.clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${settings_data})
set_tests_properties(e2e.settings.clear PROPERTIES FIXTURES_SETUP settings_clear)

# The game's clock stands still while the panel is open (the trace's t stays
# at 1.0 from the press to Resume, frames going on), and every press clicks.
tidyrow_e2e_test(settings_pressed_in_the_panel_are_applied_and_saved
  DATA_DIR ${settings_data}
  ARGS --scene 1 --seconds 3.5 --input ${CMAKE_CURRENT_LIST_DIR}/scripts/settings_panel.json
  TRACE_ORDER [[{"kind": "settings", "frame": 0, "sound": true, "music": true, "haptics": true, "quality": "high"}]]
              [[{"kind": "pause", "paused": true, "t": 1.0}]]
              [[{"kind": "pref", "key": "settings.sound_on", "value": 0}]]
              [[{"kind": "pref", "key": "settings.music_on", "value": 0}]]
              [[{"kind": "pref", "key": "settings.haptics_on", "value": 0}]]
              [[{"kind": "pref", "key": "settings.quality", "value": 0}]]
              [[{"kind": "settings", "sound": false, "music": false, "haptics": false, "quality": "low"}]]
              [[{"kind": "pause", "paused": false, "t": 1.0}]]
  TRACE_COUNT 6 [[{"kind": "sound", "sound": "sounds/button.wav"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "warn|error"}]]
              [[{"kind": "input", "pressed": false}]]
  DUMP settings/soundState [[{"Text.text": "OFF"}]]
       settings/qualityState [[{"Text.text": "LOW"}]]
       settings/panel [[{"activeSelf": false}]])
set_tests_properties(e2e.settings_pressed_in_the_panel_are_applied_and_saved PROPERTIES
  FIXTURES_REQUIRED settings_clear FIXTURES_SETUP settings_saved)

tidyrow_e2e_test(settings_are_read_back_at_the_next_start_and_not_written_again
  DATA_DIR ${settings_data}
  ARGS --scene 1 --frames 2
  TRACE_HAS [[{"kind": "settings", "frame": 0, "sound": false, "music": false, "haptics": false, "quality": "low"}]]
  TRACE_LACKS [[{"kind": "pref", "key~": "^settings\\."}]]
  DUMP settings/soundState [[{"Text.text": "OFF"}]]
       settings/musicState [[{"Text.text": "OFF"}]]
       settings/hapticsState [[{"Text.text": "OFF"}]])
set_tests_properties(e2e.settings_are_read_back_at_the_next_start_and_not_written_again PROPERTIES
  FIXTURES_REQUIRED settings_saved)

# Flags hold for their run (the panel shows them) and are never saved.
tidyrow_e2e_test(settings_flags_hold_for_the_run_without_saving
  ARGS --scene 1 --frames 2 --mute --music-volume 0.5 --quality medium
  TRACE_HAS [[{"kind": "settings", "frame": 0, "sound": false, "music": false, "quality": "medium"}]]
  TRACE_LACKS [[{"kind": "pref", "key~": "^settings\\."}]]
  DUMP settings/qualityState [[{"Text.text": "MEDIUM"}]])
