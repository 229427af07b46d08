# The browser build (emcmake cmake ... -DCHONK_WEB_PREFIX=DIR; scripts/web.sh does it all).
#
# The libraries come from DIR, built from Debian's source packages by scripts/web_deps.sh.
# The header-only ones are Debian's own headers, seen through a folder of links in the build
# tree: adding /usr/include itself would put the host's C library in front of Emscripten's.
# libepoxy has no browser form; a one-header stand-in maps it onto WebGL 2 (OpenGL ES 3.0).
if(NOT CHONK_WEB_PREFIX)
  message(FATAL_ERROR "The browser build needs -DCHONK_WEB_PREFIX=<scripts/web_deps.sh prefix>")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${CHONK_WEB_PREFIX})
list(APPEND CMAKE_PREFIX_PATH ${CHONK_WEB_PREFIX})
set(CHONK_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(CHONK_BUILD_BENCHMARKS OFF CACHE BOOL "" FORCE)
set(CHONK_BUILD_FUZZERS OFF CACHE BOOL "" FORCE)
# The baked sounds as µ-law: half the samples' bytes.
set(CHONK_SOUNDS_MU_LAW ON)
# -O2 rather than -O3: less inlining, a smaller program for a phone to download and compile at
# its first visit.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)

set(web_headers ${CMAKE_BINARY_DIR}/web_headers)
file(MAKE_DIRECTORY ${web_headers})
foreach(link nlohmann glm)
  file(CREATE_LINK /usr/include/${link} ${web_headers}/${link} SYMBOLIC)
endforeach()
foreach(header stb_truetype.h stb_image_write.h)
  file(CREATE_LINK /usr/include/stb/${header} ${web_headers}/${header} SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${web_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm SYSTEM INTERFACE ${web_headers})

add_library(chonk_web_stb STATIC ${CMAKE_SOURCE_DIR}/src/backend/sdl/web_compat/stb_impl.cpp)
target_include_directories(chonk_web_stb SYSTEM PUBLIC ${web_headers})
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_link_libraries(PkgConfig::STB INTERFACE chonk_web_stb)
add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
target_include_directories(PkgConfig::EPOXY INTERFACE ${CMAKE_SOURCE_DIR}/src/backend/sdl/web_compat)

# Ours, not Emscripten's own SDL2 package file (that one turns on its port, which downloads).
set(SDL2_DIR ${CHONK_WEB_PREFIX}/lib/cmake/SDL2 CACHE PATH "" FORCE)
set(SDL2_mixer_DIR ${CHONK_WEB_PREFIX}/lib/cmake/SDL2_mixer CACHE PATH "" FORCE)
find_package(SDL2 REQUIRED CONFIG)
find_package(SDL2_mixer REQUIRED CONFIG)
if(NOT TARGET SDL2_mixer::SDL2_mixer)
  add_library(SDL2_mixer::SDL2_mixer INTERFACE IMPORTED)
  target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE SDL2_mixer::SDL2_mixer-static)
endif()

# The page's program, after the rest of the build is defined (called at the end of the file).
function(chonk_add_web_program)
  # The page's copy of data/, its JSON written compactly (scripts/web_data.py); the game's font
  # is compiled in (its bake), so the font file itself is not part of the download.
  file(GLOB_RECURSE web_data_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/*)
  set(web_data ${CMAKE_BINARY_DIR}/web_data)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/web_data.stamp
                     COMMAND python3 ${CMAKE_SOURCE_DIR}/scripts/web_data.py ${CMAKE_SOURCE_DIR}/data ${web_data}
                     COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/web_data.stamp
                     DEPENDS ${web_data_files} ${CMAKE_SOURCE_DIR}/scripts/web_data.py
                     COMMENT "Writing the page's compact copy of the data")
  add_custom_target(chonkrun-web-data DEPENDS ${CMAKE_BINARY_DIR}/web_data.stamp)
  file(WRITE ${CMAKE_BINARY_DIR}/web_js_functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  file(GLOB web_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/app/web_*.cpp)
  add_executable(chonkrun-web ${web_sources})
  target_link_libraries(chonkrun-web PRIVATE chonk_app chonk_warnings)
  set_target_properties(chonkrun-web PROPERTIES OUTPUT_NAME chonkrun SUFFIX .js)
  target_link_options(chonkrun-web PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    # What SDL's browser audio and callbacks call (Emscripten's own SDL port adds the same);
    # read from a file, as the names' dollar signs do not survive the build tool's quoting.
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_js_functions.json
    "SHELL:--preload-file ${web_data}@/data")
  add_dependencies(chonkrun-web chonkrun-web-data)
  set_property(TARGET chonkrun-web APPEND PROPERTY LINK_DEPENDS ${CMAKE_BINARY_DIR}/web_data.stamp)
endfunction()
