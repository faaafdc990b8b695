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

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TALLYBROOK_HOMEPAGE}")
# The libraries come from what the binary links (dpkg-shlibdeps); what it only
# loads at run time is named here: the platform plugins that open its window,
# and the fonts that stand in for Arial.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

include(CPack)
