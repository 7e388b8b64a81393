# Runs the layout check on a content folder with a misplaced HUD and requires
# it to fail, naming the money and the gauge overlapping and the level bar
# out of the top row.
execute_process(
  COMMAND ${CHECK} --tidyrow ${TIDYROW} --content ${CONTENT} --work ${WORK} --screen 540 960
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(NOT code EQUAL 1)
  message(FATAL_ERROR "the layout check exited with ${code}, not 1")
endif()
foreach(expected "the money [^\n]* overlaps the gauge" "the level bar [^\n]* belongs in the HUD's top row")
  if(NOT out MATCHES "${expected}")
    message(FATAL_ERROR "the layout check did not report: ${expected}")
  endif()
endforeach()
