# The game's sounds end to end: the synthesiser makes the same files on every
# run (so the build's sounds are the ones the tests heard) and each shipped
# plot plays the music named after its scene (settings.cmake has the settings).
#
# Run as a script (cmake -DSYNTH=exe -DWORK=dir -DSHIPPED=dir -P audio.cmake)
# it is the synthesiser's test.
cmake_minimum_required(VERSION 3.25)

if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${WORK}")
  execute_process(COMMAND "${SYNTH}" "${WORK}" RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the synthesiser failed (${rc}): ${err}")
  endif()
  file(GLOB made RELATIVE "${WORK}" "${WORK}/*")
  file(GLOB shipped RELATIVE "${SHIPPED}" "${SHIPPED}/*.wav" "${SHIPPED}/*.ogg")
  list(SORT made)
  list(SORT shipped)
  if(NOT made STREQUAL shipped)
    message(FATAL_ERROR "made [${made}], the content folder has [${shipped}] (a file left half-written, or a stale sound)")
  endif()
  foreach(f IN LISTS made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${f}" "${SHIPPED}/${f}" RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
      message(FATAL_ERROR "${f} differs from the one the build made: the synthesiser is not deterministic")
    endif()
  endforeach()
  return()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

add_test(NAME synth.makes_the_same_sounds_as_the_build
  COMMAND ${CMAKE_COMMAND} -DSYNTH=$<TARGET_FILE:tidyrow_synth> -DWORK=${CMAKE_CURRENT_BINARY_DIR}/synth
          -DSHIPPED=${TIDYROW_CONTENT_DIR}/sounds -P ${CMAKE_CURRENT_LIST_FILE})

# Headless: the music is a trace line, and the silence one log line.
tidyrow_e2e_test(shipped_plot_plays_its_music
  ARGS --scene 1 --frames 30
  TRACE_HAS [[{"kind": "music", "action": "play", "sound": "sounds/music_plot1.ogg"}]]
  TRACE_COUNT 1 [[{"kind": "log", "message~": "plays on without sound"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "warn|error"}]])

tidyrow_e2e_test(second_plot_plays_its_own_music
  ARGS --scene 2 --frames 30
  TRACE_HAS [[{"kind": "music", "action": "play", "sound": "sounds/music_plot2.ogg"}]])

tidyrow_e2e_test(sound_volume_out_of_range_is_refused
  PLAIN
  ARGS --headless --volume 1.5
  EXIT "1[0-9][0-9]"
  OUTPUT_HAS "--volume")

# The first two plots played by the autoplay from the loading screen (the
# win screen and its offers between them) are heard at every moment: each
# sale its coin (64 of 64), each moment of play its own sound, each plot its
# own music.
tidyrow_e2e_test(whole_autoplayed_game_sounds_every_moment
  ARGS --autoplay --levels 2
  TIMEOUT 300
  TRACE_COUNT 64 [[{"kind": "sold"}]]
              64 [[{"kind": "sound", "sound~": "^sounds/coin(_step[1-4])?\\.wav$"}]]
  TRACE_HAS [[{"kind": "sound", "sound": "sounds/pickup.wav"}]]
            [[{"kind": "sound", "sound": "sounds/hand_over.wav"}]]
            [[{"kind": "sound", "sound": "sounds/coin.wav"}]]
            [[{"kind": "sound", "sound": "sounds/coin_step4.wav"}]]
            [[{"kind": "sound", "sound": "sounds/placeholder_filled.wav"}]]
            [[{"kind": "sound", "sound": "sounds/dirt_cleaned.wav"}]]
            [[{"kind": "sound", "sound": "sounds/zone_done.wav"}]]
            [[{"kind": "sound", "sound": "sounds/group_done.wav"}]]
            [[{"kind": "sound", "sound": "sounds/stage.wav"}]]
            [[{"kind": "sound", "sound": "sounds/upgrade.wav"}]]
            [[{"kind": "sound", "sound": "sounds/button.wav"}]]
            [[{"kind": "sound", "sound": "sounds/full.wav"}]]
            [[{"kind": "sound", "sound": "sounds/level_end.wav"}]]
            [[{"kind": "sound", "sound": "sounds/win.wav"}]]
            [[{"kind": "sound", "sound": "sounds/offer.wav"}]]
  TRACE_ORDER [[{"kind": "music", "action": "play", "sound": "sounds/music_plot1.ogg"}]]
              [[{"kind": "stage", "stage": 1}]]
              [[{"kind": "sound", "sound": "sounds/stage.wav"}]]
              [[{"kind": "stage", "stage": 3}]]
              [[{"kind": "sound", "sound": "sounds/level_end.wav"}]]
              [[{"kind": "sound", "sound": "sounds/win.wav"}]]
              [[{"kind": "sound", "sound": "sounds/offer.wav"}]]
              [[{"kind": "music", "action": "play", "sound": "sounds/music_plot2.ogg"}]]
  TRACE_LACKS [[{"kind": "log", "level~": "warn|error"}]])
