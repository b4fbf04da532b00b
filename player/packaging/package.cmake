# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` installs (the programs, the gfx pack, the desktop entry
# and icon, the man pages) under /usr, with the Debian packages of the
# libraries the programs link found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimmerax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Glimmerax developers <glimmerax@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music visualizer: a small 3D dance hall whose cast dances to the music")
set(CPACK_PACKAGE_DESCRIPTION "Plays audio files, live capture or a built-in demo track in a window,\n\
or renders the show headless to MP4 or PNG frames.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's GL is loaded by SDL at run time, past dpkg-shlibdeps's sight.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg, libgl1-mesa-dri")  # render to .mp4; GL drivers
set(CPACK_STRIP_FILES ON)
include(CPack)
