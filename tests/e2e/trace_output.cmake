# A trace that cannot be written in full fails the run: QA never reads a cut
# trace as a pass. /dev/full accepts the open and refuses every write: the
# check before the run finds it (a trace cut short later in a run is tested
# in core_trace_test.cpp).
include(${CMAKE_CURRENT_LIST_DIR}/run_and_check.cmake)

if(EXISTS /dev/full)
  tidyrow_e2e_test(headless_fails_when_the_trace_cannot_be_written
    PLAIN
    FILES build.json [[{"scenes": ["scenes/start.json"]}]]
          scenes/start.json [[{"objects": [{"name": "Plain", "id": "plain"}]}]]
    ARGS --headless --content-dir @CONTENT@ --data-dir @WORK@/data --frames 5 --trace /dev/full
    EXIT 5
    OUTPUT_HAS "cannot write (the trace file )?/dev/full")
endif()
