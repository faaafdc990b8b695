# `cmake --build <dir> --target package` builds a Debian package of what
# `cmake --install` installs, under /usr.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tallybrook")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Tallybrook developers")
set(CPACK_PACKAGE_CONTACT "The Tallybrook developers <tallybrook@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look up a player's skill levels on the hiscore service")
# Wrapped as Debian wants the long description: under 80 columns.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Tallybrook is a small window for checking how a player is doing: type a"
    "player name and press Lookup or Enter, and it lists every skill from the"
    "player's hiscore page with its level and experience.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Strips and compresses the staged files as Debian's own packages have them.
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianStaging.cmake")
# Reproducible: the sources' time (PackageTimes.cmake), and modes that follow
# Debian's policy rather than the umask of the build (the staged directories
# get theirs from CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS).
set(CPACK_TALLYBROOK_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_PROJECT_CONFIG_FILE "${CMAKE_CURRENT_LIST_DIR}/PackageTimes.cmake")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/PackageModes.cmake")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A program in /usr/bin that talks to a web service; "games" is for /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALLYBROOK_HOMEPAGE}")
# The libraries come from what the binary links (dpkg-shlibdeps); what it only
# loads at run time is named here: the fonts that stand in for Arial. The X11
# platform plugin comes with libqt6gui6; the Wayland one is recommended, and so
# is xdg-open, which the link label opens the browser with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-utils")

include(CPack)
