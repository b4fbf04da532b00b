# Glimmerax.dll: the plug-in for 32-bit Windows.
file(GLOB GLIMMERAX_WIN32_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/win32/*.cpp)
add_library(Glimmerax SHARED $<TARGET_OBJECTS:glimmerax_core> ${GLIMMERAX_WIN32_SOURCES}
  ${PROJECT_SOURCE_DIR}/src/platform/win32/Glimmerax.def)
target_include_directories(Glimmerax PRIVATE ${PROJECT_SOURCE_DIR}/src)
set_target_properties(Glimmerax PROPERTIES PREFIX "" OUTPUT_NAME Glimmerax
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(Glimmerax PRIVATE -static-libgcc -static-libstdc++ -static
  -Wl,--no-undefined -Wl,--enable-stdcall-fixup -Wl,--kill-at
  # unload.cpp: the runtime's semaphores, closed at the detach
  -Wl,--wrap=_imp__CreateSemaphoreW@16)
target_link_libraries(Glimmerax PRIVATE opengl32 glu32 winmm gdi32 user32 kernel32)

# Glimmerax-Setup.exe: the DLL and the gfx pack in an NSIS installer. The pack
# is the one the linux preset's generator makes (scripts/test builds linux
# first); GLIMMERAX_GFX_PACK names another.
set(GLIMMERAX_GFX_PACK ${PROJECT_SOURCE_DIR}/build/linux/Glimmerax/gfx CACHE PATH
  "The gfx pack the installer ships")
find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(installer_dir ${CMAKE_BINARY_DIR}/installer)
  set(installer_sources ${PROJECT_SOURCE_DIR}/installer/glimmerax.nsi ${PROJECT_SOURCE_DIR}/installer/pack_files.cmake)
  # Rebuilt when the pack is made again (its generator's stamp), where there is one.
  get_filename_component(pack_build ${GLIMMERAX_GFX_PACK}/../.. ABSOLUTE)
  if(EXISTS ${pack_build}/tools/gfx/pack.stamp)
    list(APPEND installer_sources ${pack_build}/tools/gfx/pack.stamp)
  endif()
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Glimmerax-Setup.exe
    COMMAND ${CMAKE_COMMAND} -DPACK=${GLIMMERAX_GFX_PACK} -DINSTALL_LIST=${installer_dir}/pack_install.nsh
      -DUNINSTALL_LIST=${installer_dir}/pack_uninstall.nsh -P ${PROJECT_SOURCE_DIR}/installer/pack_files.cmake
    COMMAND ${MAKENSIS} -V2 -WX -DVERSION=${PROJECT_VERSION} -DDLL=$<TARGET_FILE:Glimmerax>
      -DOUTFILE=${CMAKE_BINARY_DIR}/Glimmerax-Setup.exe -DPACK_INSTALL=${installer_dir}/pack_install.nsh
      -DPACK_UNINSTALL=${installer_dir}/pack_uninstall.nsh ${PROJECT_SOURCE_DIR}/installer/glimmerax.nsi
    DEPENDS Glimmerax ${installer_sources}
    COMMENT "Building Glimmerax-Setup.exe with the gfx pack of ${GLIMMERAX_GFX_PACK}"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${CMAKE_BINARY_DIR}/Glimmerax-Setup.exe)
else()
  message(WARNING "makensis not found (Debian's nsis): no Glimmerax-Setup.exe")
endif()

if(GLIMMERAX_TESTS)
  # The unit layer for 32-bit Windows, run under Wine by the wine layer:
  # GoogleTest built from Debian's sources with the cross compiler, the GL
  # recorder, and the posix pieces the fake platform opens files with.
  set(GLIMMERAX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest)")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # Its targets come with the GTest:: names that find_package gives natively.
  add_subdirectory(${GLIMMERAX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # MinGW's win32 thread model has no std::mutex, which GoogleTest's
  # Notification needs; ours stands in for it.
  target_compile_options(gtest PUBLIC -include ${PROJECT_SOURCE_DIR}/cmake/gtest_notification.h)

  file(GLOB GLIMMERAX_POSIX_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/posix/*.cpp)
  add_library(glimmerax_posix STATIC ${GLIMMERAX_POSIX_SOURCES})
  target_include_directories(glimmerax_posix PUBLIC ${PROJECT_SOURCE_DIR}/src)

  add_subdirectory(tools/formats)
  add_subdirectory(tests/glrec)
  add_subdirectory(tests/support)
  add_subdirectory(tests/unit)
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/wine/CMakeLists.txt)
    add_subdirectory(tests/wine)
  endif()
endif()
