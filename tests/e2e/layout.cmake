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
  set_tests_properties(e2e.layout.${name} PROPERTIES TIMEOUT 300)
endforeach()
