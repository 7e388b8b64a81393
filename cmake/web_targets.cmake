# The browser build's two programs, from the same objects:
#  - tidyrow.js: the headless game under Node, on the real file system (the
#    main program runs on a worker, so the loader's thread can be waited for);
#  - the page's tidyrow_page.js: the windowed game, its frame a callback on
#    the browser's main thread, the loader's thread a worker from a pool made
#    at start; content and fonts are packed beside it, saves live in IndexedDB.
# Threads come from a pool made at start: a new worker needs the main thread's
# event loop, which a main thread waiting for that thread never returns to.
set(web_common_links -sINITIAL_MEMORY=256MB -sALLOW_MEMORY_GROWTH=0 -sTOTAL_STACK=1MB
    -sPTHREAD_POOL_SIZE=8 -sEXIT_RUNTIME=1)
target_link_libraries(tidyrow PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,tidyrow_app>")
target_link_options(tidyrow PRIVATE ${web_common_links} -sNODERAWFS=1
                    -sENVIRONMENT=node,worker "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/node-pre.js")
set_property(TARGET tidyrow APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/web/node-pre.js)

set(web_page_dir ${CMAKE_BINARY_DIR}/page)
add_executable(tidyrow_page ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp ${APP_WINDOWED_SOURCES})
target_link_libraries(tidyrow_page PRIVATE CLI11::CLI11 "$<LINK_LIBRARY:WHOLE_ARCHIVE,tidyrow_app>"
                      tidyrow_render)
target_compile_definitions(tidyrow_page PRIVATE TIDYROW_WEB_PAGE=1)
# The font the interface reads, at the path the game looks for it.
set(web_font_dir /usr/share/fonts/truetype/dejavu)
target_link_options(tidyrow_page PRIVATE ${web_common_links} -sENVIRONMENT=web,worker
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # What SDL's browser code calls in emscripten's own library (its port would ask for them).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/sdl-library-funcs.json -sINVOKE_RUN=0 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['callMain','FS','IDBFS','ENV']" -sOFFSCREENCANVAS_SUPPORT=0
  "SHELL:--preload-file ${TIDYROW_CONTENT_DIR}@/content"
  "SHELL:--preload-file ${web_font_dir}/DejaVuSans.ttf@${web_font_dir}/DejaVuSans.ttf"
  "SHELL:--preload-file ${web_font_dir}/DejaVuSans-Bold.ttf@${web_font_dir}/DejaVuSans-Bold.ttf")
set_target_properties(tidyrow_page PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${web_page_dir}
                      OUTPUT_NAME tidyrow)
# Packed content changes with any file under content/: relink then.
file(GLOB_RECURSE web_content CONFIGURE_DEPENDS ${TIDYROW_CONTENT_DIR}/*)
set_property(TARGET tidyrow_page APPEND PROPERTY LINK_DEPENDS ${web_content})
# The page itself: our own, as emscripten's page step does not run here.
set(web_page_files)
foreach(file index.html tidyrow.css boot.js)
  add_custom_command(OUTPUT ${web_page_dir}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${file} ${web_page_dir}/${file}
    DEPENDS ${PROJECT_SOURCE_DIR}/web/${file} VERBATIM)
  list(APPEND web_page_files ${web_page_dir}/${file})
endforeach()
add_custom_target(tidyrow_page_files ALL DEPENDS ${web_page_files})
add_dependencies(tidyrow_page tidyrow_page_files)
