# Runs the windowed game with no display named; passes when it stops at once
# with a non-zero exit and a message that names the way out.
file(REMOVE_RECURSE ${WORK})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
          ${TIDYROW} --frames 600 --data-dir ${WORK}/data
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 50)
if(code EQUAL 0 OR NOT code MATCHES "^[0-9]+$")
  message(FATAL_ERROR "expected a non-zero exit, got '${code}'\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "no display" OR NOT "${out}${err}" MATCHES "--headless")
  message(FATAL_ERROR "expected a message about the missing display suggesting --headless:\n${out}${err}")
endif()
if("${out}${err}" MATCHES "frames in")
  message(FATAL_ERROR "the game ran frames without a display:\n${out}${err}")
endif()
