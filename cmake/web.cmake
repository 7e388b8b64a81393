# The browser build (emscripten): the same targets the native build finds
# through Debian's -dev packages, made from what scripts/web gives it. The
# compiled libraries (SDL2, SDL2_mixer, Bullet, Recast/Detour, SQLite) come
# from TIDYROW_WEB_DEPS (a list of install folders built from Debian's source
# packages); the header-only ones are Debian's own headers, reached through a
# folder of links so that no other system header joins the browser's.
set(TIDYROW_WEB_DEPS "" CACHE STRING "Install folders of the browser build's libraries")
if(NOT TIDYROW_WEB_DEPS)
  message(FATAL_ERROR "the browser build needs TIDYROW_WEB_DEPS (scripts/web sets it)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${TIDYROW_WEB_DEPS})

# Nothing but the game: the tests and benchmarks run natively.
set(TIDYROW_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(TIDYROW_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# The engine and game libraries are linked whole (their types register
# themselves); CMake knows no such feature for emscripten, wasm-ld has it.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>"
    "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Every object of the game may run on the loader's worker thread.
add_compile_options(-pthread)
# Its clang reads coroutines under their draft name (engine/routines/coroutine.h)
# and does not know GCC's warning names.
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-unknown-warning-option)
add_link_options(-pthread)
# Three places catch an exception: the command line's parse (main), the log
# file's opening and the JSON reader's last line of defence. Emscripten leaves
# catching out unless asked, and asked for everywhere it wraps every call that
# might throw in a trip through JavaScript (five times slower frames): only
# the functions in this list catch (web/exception-catchers.json, linker names).
# Whole-program optimisation: the game's calls cross many small files.
add_compile_options(-flto)
add_link_options(-flto)

# A catch anywhere else would not catch here: the build stops and says so.
set(web_catch_sites engine/core/parse_json.cpp engine/core/log.cpp app/main.cpp)
file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/engine/*.cpp ${PROJECT_SOURCE_DIR}/engine/*.h
     ${PROJECT_SOURCE_DIR}/game/*.cpp ${PROJECT_SOURCE_DIR}/game/*.h
     ${PROJECT_SOURCE_DIR}/sdk/*.cpp ${PROJECT_SOURCE_DIR}/sdk/*.h
     ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h)
foreach(source IN LISTS web_sources)
  file(STRINGS ${PROJECT_SOURCE_DIR}/${source} catches REGEX "catch[ ]*\\(")
  list(LENGTH catches count)
  if(source IN_LIST web_catch_sites)
    set(allowed 1)
  else()
    set(allowed 0)
  endif()
  if(count GREATER allowed)
    message(FATAL_ERROR "${source} catches an exception where the browser build does not: "
            "add the function to web/exception-catchers.json (its linker name) and the file "
            "to web_catch_sites in cmake/web.cmake")
  endif()
endforeach()
set(web_catchers "SHELL:-sEXCEPTION_CATCHING_ALLOWED=@${PROJECT_SOURCE_DIR}/web/exception-catchers.json")
add_compile_options(${web_catchers})
add_link_options(${web_catchers})

set(web_headers "${CMAKE_BINARY_DIR}/debian-headers")
file(MAKE_DIRECTORY ${web_headers})
foreach(folder nlohmann spdlog fmt CLI glm stb)
  if(NOT EXISTS /usr/include/${folder})
    message(FATAL_ERROR "/usr/include/${folder} is missing: run scripts/setup")
  endif()
  file(CREATE_LINK /usr/include/${folder} ${web_headers}/${folder} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog SYSTEM INTERFACE ${web_headers})
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${web_headers})
set(GLM_INCLUDE ${web_headers})
set(STB_INCLUDE ${web_headers}/stb)

function(tidyrow_web_library target)
  cmake_parse_arguments(ARG "" "HEADER;SUFFIX;VAR" "LIBS" ${ARGN})
  find_path(${ARG_VAR}_INCLUDE ${ARG_HEADER} REQUIRED NO_DEFAULT_PATH PATHS ${TIDYROW_WEB_DEPS}
            PATH_SUFFIXES ${ARG_SUFFIX} include)
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    find_library(${ARG_VAR}_${lib} ${lib} REQUIRED NO_DEFAULT_PATH PATHS ${TIDYROW_WEB_DEPS}
                 PATH_SUFFIXES lib)
    list(APPEND libs ${${ARG_VAR}_${lib}})
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${${ARG_VAR}_INCLUDE})
  # SDL's own headers include one another without their folder.
  if(EXISTS ${${ARG_VAR}_INCLUDE}/SDL2)
    target_include_directories(${target} SYSTEM INTERFACE ${${ARG_VAR}_INCLUDE}/SDL2)
  endif()
  target_link_libraries(${target} INTERFACE ${libs})
endfunction()

tidyrow_web_library(SQLite::SQLite3 VAR WEB_SQLITE HEADER sqlite3.h LIBS sqlite3)
tidyrow_web_library(PkgConfig::BULLET VAR WEB_BULLET HEADER btBulletDynamicsCommon.h SUFFIX include/bullet
                    LIBS BulletDynamics BulletCollision LinearMath)
tidyrow_web_library(PkgConfig::SDL2 VAR WEB_SDL2 HEADER SDL2/SDL.h LIBS SDL2)
tidyrow_web_library(PkgConfig::SDL2_MIXER VAR WEB_SDL2_MIXER HEADER SDL2/SDL_mixer.h LIBS SDL2_mixer)
find_library(RECAST_LIB Recast REQUIRED NO_DEFAULT_PATH PATHS ${TIDYROW_WEB_DEPS} PATH_SUFFIXES lib)
find_library(DETOUR_LIB Detour REQUIRED NO_DEFAULT_PATH PATHS ${TIDYROW_WEB_DEPS} PATH_SUFFIXES lib)
find_path(RECAST_HEADERS Recast.h REQUIRED NO_DEFAULT_PATH PATHS ${TIDYROW_WEB_DEPS}
          PATH_SUFFIXES include/recastnavigation)
# Included both as <Recast.h> and as <recastnavigation/Recast.h>.
get_filename_component(recast_parent ${RECAST_HEADERS} DIRECTORY)
set(RECAST_INCLUDE ${RECAST_HEADERS} ${recast_parent})
# WebGL 2 is emscripten's own GLES 3 headers and library: nothing to load at run time.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
