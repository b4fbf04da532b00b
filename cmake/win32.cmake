# Glimmerax.dll: the plug-in for 32-bit Windows.
file(GLOB GLIMMERAX_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/win32/*.cpp)
add_library(Glimmerax SHARED $<TARGET_OBJECTS:glimmerax_core> ${GLIMMERAX_WIN32_SOURCES}
  ${PROJECT_SOURCE_DIR}/src/platform/win32/Glimmerax.def)
target_include_directories(Glimmerax PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(Glimmerax PROPERTIES PREFIX "" OUTPUT_NAME Glimmerax
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(Glimmerax PRIVATE -static-libgcc -static-libstdc++ -static
  -Wl,--no-undefined -Wl,--enable-stdcall-fixup -Wl,--kill-at)
target_link_libraries(Glimmerax PRIVATE opengl32 glu32 winmm gdi32 user32 kernel32)

if(EXISTS ${PROJECT_SOURCE_DIR}/tests/wine/CMakeLists.txt AND GLIMMERAX_TESTS)
  add_subdirectory(tests/wine)
endif()
