# The web page: the plug-in code as WebAssembly, drawn through WebGL by
# Emscripten's OpenGL 1.1 emulation, hosted by a hand-written page.
# build/web/ is the whole site: index.html, the page's scripts, glimmerax.js
# and .wasm, and the gfx generator's WebAssembly that the page runs in a
# worker, with the patch that gives the native pack's bytes (web/site.mjs),
# each file also as .br and .gz. The native pack is the linux preset's.
set(GLIMMERAX_GFX_PACK ${PROJECT_SOURCE_DIR}/build/linux/Glimmerax/gfx CACHE PATH
  "The gfx pack the page preloads (made by the linux preset's glimmerax-gfx)")
if(NOT IS_DIRECTORY ${GLIMMERAX_GFX_PACK})
  message(FATAL_ERROR "web: no gfx pack at ${GLIMMERAX_GFX_PACK} (build the linux preset first, "
                      "or set GLIMMERAX_GFX_PACK)")
endif()

set(WEB_DIR ${PROJECT_SOURCE_DIR}/web)
# What Emscripten's older libc++ lacks of C++20 (std::bit_cast), ahead of every unit.
add_compile_options("SHELL:-include ${WEB_DIR}/compat/std_compat.h")
target_compile_options(glimmerax_core PRIVATE "SHELL:-include ${WEB_DIR}/compat/std_compat.h")
file(GLOB GLIMMERAX_WEB_BACKEND CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/*.cpp)
file(GLOB GLIMMERAX_WEB_POSIX CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/posix/*.cpp)

# The hosts' analysis, demo track and module record.
add_subdirectory(${PROJECT_SOURCE_DIR}/host ${CMAKE_BINARY_DIR}/host)

add_executable(glimmerax ${WEB_DIR}/page_host.cpp
  ${GLIMMERAX_WEB_BACKEND} ${GLIMMERAX_WEB_POSIX} $<TARGET_OBJECTS:glimmerax_core>)
target_include_directories(glimmerax PRIVATE ${PROJECT_SOURCE_DIR}/src ${GLIMMERAX_GENERATED_DIR})
target_link_libraries(glimmerax PRIVATE glimmerax_host)
set_target_properties(glimmerax PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(glimmerax PRIVATE
  -sLEGACY_GL_EMULATION=1
  -sMAX_WEBGL_VERSION=1
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=67108864
  -sMODULARIZE=1
  -sEXPORT_NAME=GlimmeraxModule
  -sEXIT_RUNTIME=0
  -sINVOKE_RUN=0
  -sEXPORTED_FUNCTIONS=_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=ccall,cwrap,HEAPU8,HEAP16,HEAPU32,FS
  -sFORCE_FILESYSTEM=1
  -lSDL -lGL)

# The page's index.html with its key list and help table, made from the
# plug-in's key table by a generator that runs under Node; the site's step
# takes it from there.
add_executable(glimmerax_keys_page ${WEB_DIR}/keys_page.cpp ${PROJECT_SOURCE_DIR}/src/overlays/keys.cpp
  ${PROJECT_SOURCE_DIR}/src/platform/platform.cpp)
target_include_directories(glimmerax_keys_page PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(glimmerax_keys_page PROPERTIES OUTPUT_NAME keys_page SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
target_link_options(glimmerax_keys_page PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1)
set(WEB_INDEX ${GLIMMERAX_GENERATED_DIR}/web/index.html)
add_custom_command(OUTPUT ${WEB_INDEX}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${GLIMMERAX_GENERATED_DIR}/web
  COMMAND glimmerax_keys_page ${WEB_DIR}/index.html ${WEB_INDEX}
  DEPENDS glimmerax_keys_page ${WEB_DIR}/index.html
  COMMENT "Making index.html with the keys of the key table")

# The world's Render through the no-op GL as WebAssembly for Node, the other
# half of bench/web/world_render.cpp's comparison: build/web/bench/world_render.js.
add_executable(glimmerax_world_render ${PROJECT_SOURCE_DIR}/bench/web/world_render.cpp
  ${PROJECT_SOURCE_DIR}/bench/bench_platform.cpp ${PROJECT_SOURCE_DIR}/bench/glnull/glnull.cpp
  ${GLIMMERAX_WEB_POSIX} $<TARGET_OBJECTS:glimmerax_core>)
target_include_directories(glimmerax_world_render PRIVATE ${PROJECT_SOURCE_DIR}/bench ${PROJECT_SOURCE_DIR}/src
  ${GLIMMERAX_GENERATED_DIR})
set_target_properties(glimmerax_world_render PROPERTIES OUTPUT_NAME world_render SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
target_link_options(glimmerax_world_render PRIVATE -sNODERAWFS=1 -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=node -sEXIT_RUNTIME=1)

# The gfx generator as WebAssembly, run by the page in a worker: build/web/gfx-maker.js.
set(GFX_DIR ${PROJECT_SOURCE_DIR}/tools/gfx)
file(GLOB GFX_WEB_SOURCES CONFIGURE_DEPENDS ${GFX_DIR}/*.cpp)
list(REMOVE_ITEM GFX_WEB_SOURCES ${GFX_DIR}/main.cpp ${GFX_DIR}/check.cpp ${GFX_DIR}/tool_platform.cpp
  ${GFX_DIR}/preview.cpp ${GFX_DIR}/icon.cpp ${GFX_DIR}/font.cpp)
add_executable(glimmerax_gfx_maker ${WEB_DIR}/gfx/pack_maker.cpp ${WEB_DIR}/gfx/typeface.cpp ${GFX_WEB_SOURCES}
  ${PROJECT_SOURCE_DIR}/tools/formats/tga_write.cpp ${PROJECT_SOURCE_DIR}/tools/formats/md2_write.cpp
  ${PROJECT_SOURCE_DIR}/tools/formats/kvx_write.cpp)
target_include_directories(glimmerax_gfx_maker PRIVATE ${GFX_DIR} ${PROJECT_SOURCE_DIR}/tools ${PROJECT_SOURCE_DIR}/src)
set_target_properties(glimmerax_gfx_maker PROPERTIES OUTPUT_NAME gfx-maker SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(glimmerax_gfx_maker PRIVATE -sMODULARIZE=1 -sEXPORT_NAME=GlimmeraxGfxMaker
  -sENVIRONMENT=worker,node -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sEXIT_RUNTIME=0
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,HEAPU8 -sFILESYSTEM=0)

# The site: the pack's patch, content-hashed names, index.html, .br and .gz.
get_filename_component(pack_build ${GLIMMERAX_GFX_PACK}/../.. ABSOLUTE)
set(site_depends ${WEB_DIR}/site.mjs ${WEB_DIR}/gfx/patch.js ${WEB_DIR}/gfx/worker.js ${WEB_INDEX}
  ${WEB_DIR}/page.js ${WEB_DIR}/page.css ${WEB_DIR}/capture-worklet.js)
if(EXISTS ${pack_build}/tools/gfx/pack.stamp)
  list(APPEND site_depends ${pack_build}/tools/gfx/pack.stamp)
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND node ${WEB_DIR}/site.mjs ${CMAKE_BINARY_DIR} ${WEB_DIR} ${GLIMMERAX_GFX_PACK} ${WEB_INDEX}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS glimmerax glimmerax_gfx_maker ${site_depends}
  COMMENT "Making the site (the pack's patch, hashed names, .br and .gz)"
  VERBATIM)
add_custom_target(web_site ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)
