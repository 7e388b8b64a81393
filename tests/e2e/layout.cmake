# The layout test: every level of the shipped build list, played by the
# autoplay and dumped at each moment a player sees something new, upright
# (540 x 960), sideways (1280 x 720) and at a size between (900 x 840), held to
# the rules layout_check.cpp lists.
add_executable(tidyrow_layout_check ${CMAKE_CURRENT_LIST_DIR}/layout_check.cpp)
target_link_libraries(tidyrow_layout_check PRIVATE nlohmann_json::nlohmann_json)
target_include_directories(tidyrow_layout_check SYSTEM PRIVATE ${GLM_INCLUDE})
foreach(screen "540 960" "1280 720" "900 840")
  string(REPLACE " " "x" name "${screen}")
  separate_arguments(size UNIX_COMMAND "${screen}")
  add_test(NAME e2e.layout.${name}
    COMMAND tidyrow_layout_check --tidyrow $<TARGET_FILE:tidyrow> --content ${PROJECT_SOURCE_DIR}/content
            --work ${CMAKE_CURRENT_BINARY_DIR}/layout-${name} --screen ${size})
  # Every plot at three sizes: several minutes under the sanitizers.
  set_tests_properties(e2e.layout.${name} PROPERTIES TIMEOUT 1200)
endforeach()

# The test finds what it is meant to: the one-level folder of the scene-file
# docs, with a gauge of its own moved onto the money and a level bar moved down
# into the play area, fails with both named.
set(layout_fault_dir ${CMAKE_CURRENT_BINARY_DIR}/layout-fault-content)
file(COPY ${PROJECT_SOURCE_DIR}/tests/fixtures/one_level/ DESTINATION ${layout_fault_dir})
file(READ ${PROJECT_SOURCE_DIR}/content/templates/fullness_gauge.json gauge)
string(REPLACE [=["anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
           "anchoredPosition": [40, -40]]=] [=["anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
           "anchoredPosition": [-60, -50]]=] gauge "${gauge}")
file(WRITE ${layout_fault_dir}/templates/fullness_gauge.json "${gauge}")
file(READ ${PROJECT_SOURCE_DIR}/content/templates/level_progress_bar.json bar)
string(REPLACE [=["anchoredPosition": [0, -70]]=] [=["anchoredPosition": [0, -400]]=] bar "${bar}")
file(WRITE ${layout_fault_dir}/templates/level_progress_bar.json "${bar}")
add_test(NAME e2e.layout.finds_a_hud_out_of_place
  COMMAND ${CMAKE_COMMAND} -DCHECK=$<TARGET_FILE:tidyrow_layout_check> -DTIDYROW=$<TARGET_FILE:tidyrow>
          -DCONTENT=${layout_fault_dir} -DWORK=${CMAKE_CURRENT_BINARY_DIR}/layout-fault
          -P ${CMAKE_CURRENT_LIST_DIR}/scripts/layout_fault.cmake)
