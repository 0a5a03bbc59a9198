# The Debian package, made by CPack's DEB generator from the install rules:
#   cpack -G DEB --config build/CPackConfig.cmake   (scripts/package.sh does it)
# leaves build/korvan-rectifier_<version>_<arch>.deb, with both programs
# (korvan-rectifier and korvan-rectifier-design, installed by ui/) and rectcalc.
set(KORVAN_PACKAGE_MAINTAINER "The Korvan Rectifier authors <authors@korvan-rectifier.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvan-rectifier)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korvan Rectifier authors")
set(CPACK_PACKAGE_CONTACT "${KORVAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "calculator for diode rectifier circuits")
# Lines of the long description; Debian wants them under 80 characters.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A desktop calculator for students and engineers who size a diode rectifier"
  "and its transformer: single-phase half-wave, full-wave (centre-tapped) and"
  "bridge, three-phase half-wave and bridge. From the diode drop, the secondary"
  "voltage and the load resistance it reports the load voltage, current and"
  "power, the ripple and pulsation factors, the diode ratings and the"
  "transformer rating. A second program, korvan-rectifier-design, works out a"
  "rectifier with a smoothing capacitor exactly as one types: ripple, diode"
  "and winding currents, the capacitor for a ripple target or the secondary"
  "voltage for a load voltage, with the waveform drawn and design files. The"
  "windows are in Chinese. The rectcalc command prints the same report and"
  "design in a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVAN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries from dpkg-shlibdeps; beside them what no library names: Qt's X11
# platform plugin, a Song-style face for the Chinese captions and the serif
# face of the diagram labels.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-arphic-uming, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# Compresses every installed man page in the staging tree, as Debian wants.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/compress_man_pages.cmake)

include(CPack)
