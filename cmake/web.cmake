# The web page: the plug-in code as WebAssembly, drawn through WebGL by
# Emscripten's OpenGL 1.1 emulation, hosted by a hand-written page.
# build/web/ is the whole site: index.html, the page's scripts, glimmerax.js,
# glimmerax.wasm and glimmerax.data (the gfx pack, preloaded at
# /Glimmerax/gfx). The pack is the one the linux preset's generator made.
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
  -lSDL -lGL
  "SHELL:--preload-file ${GLIMMERAX_GFX_PACK}@/Glimmerax/gfx")
# Relinked when the linux preset has made the pack again.
get_filename_component(pack_build ${GLIMMERAX_GFX_PACK}/../.. ABSOLUTE)
if(EXISTS ${pack_build}/tools/gfx/pack.stamp)
  set_property(TARGET glimmerax APPEND PROPERTY LINK_DEPENDS ${pack_build}/tools/gfx/pack.stamp)
endif()

# The page's own files beside the module.
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${WEB_DIR}/index.html ${WEB_DIR}/page.js ${WEB_DIR}/page.css
          ${WEB_DIR}/capture-worklet.js ${CMAKE_BINARY_DIR}
  DEPENDS ${WEB_DIR}/index.html ${WEB_DIR}/page.js ${WEB_DIR}/page.css ${WEB_DIR}/capture-worklet.js
  COMMENT "Copying the page")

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
