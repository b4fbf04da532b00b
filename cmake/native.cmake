# Native Linux: the player, the gfx generator, the test layers, benchmarks, fuzzers.
find_package(PkgConfig REQUIRED)
find_package(OpenGL REQUIRED)
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)

# Backend code shared by every Linux host: fixed-path mapping, ini files, clock.
file(GLOB GLIMMERAX_POSIX_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/posix/*.cpp)
add_library(glimmerax_posix STATIC ${GLIMMERAX_POSIX_SOURCES})
target_include_directories(glimmerax_posix PUBLIC ${PROJECT_SOURCE_DIR}/src)

# Headless backend on OSMesa.
file(GLOB GLIMMERAX_OFFSCREEN_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/offscreen/*.cpp)
if(GLIMMERAX_OFFSCREEN_SOURCES)
  add_library(glimmerax_offscreen STATIC ${GLIMMERAX_OFFSCREEN_SOURCES})
  target_link_libraries(glimmerax_offscreen PUBLIC glimmerax_posix PkgConfig::OSMESA PkgConfig::GLU)
endif()

foreach(dir tools/formats tools/gfx player)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()

if(GLIMMERAX_TESTS)
  enable_testing()
  add_subdirectory(tests/glrec)
  foreach(dir tests/unit tests/render)
    if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endif()
if(GLIMMERAX_FUZZ AND EXISTS ${PROJECT_SOURCE_DIR}/tests/fuzz/CMakeLists.txt)
  add_subdirectory(tests/fuzz)
endif()
if(GLIMMERAX_BENCH AND EXISTS ${PROJECT_SOURCE_DIR}/bench/CMakeLists.txt)
  add_subdirectory(bench)
endif()
