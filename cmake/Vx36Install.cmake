# Installation and the Debian package: the console, the command line, the simulator, a desktop entry and the icon,
# where Linux desktops find them.
include(GNUInstallDirs)

install(TARGETS vx36-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vx36 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET vx36-sim)
  install(TARGETS vx36-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES packaging/vx36-console.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES resources/vx36-console.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES resources/vx36-console-48.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps
        RENAME vx36-console.png)
install(FILES packaging/com.qarvello.vx36_console.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The README of the installed program (the one at the top of the source tree is the developers'),
# in the folder named after the package, with the package's copyright and changelog. A Debian
# changelog is installed compressed with gzip -9n: no name or time stamp inside, so the same source
# gives the same bytes.
find_program(VX36_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND ${VX36_GZIP} -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(vx36-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES packaging/README.md packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vx36-console)
# The man pages and vx36's shell completions, made at build time (cmake/Vx36Docs.cmake).
include(cmake/Vx36Docs.cmake)
install(FILES ${VX36_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${VX36_DOCS_DIR}/vx36.bash" DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME vx36)
install(FILES "${VX36_DOCS_DIR}/_vx36" DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# vx36 serve as a service: the unit (installed, never enabled by the package) and a sample of its
# configuration, kept as the administrator edits it.
install(FILES packaging/vx36-serve.service DESTINATION lib/systemd/system)
install(FILES packaging/serve.ini DESTINATION /etc/vx36)
# Its Prometheus alerts and Grafana dashboard, for the plant's monitoring to load.
install(FILES packaging/monitoring/vx36-rules.yml DESTINATION ${CMAKE_INSTALL_DATADIR}/vx36/prometheus)
install(FILES packaging/monitoring/vx36-dashboard.json DESTINATION ${CMAKE_INSTALL_DATADIR}/vx36/grafana)
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/conffiles")

set(CPACK_PACKAGE_NAME "vx36-console")
set(CPACK_PACKAGE_VENDOR "Qarvello")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# The extended description, a line each (at most 79 characters, so that it fits a terminal once
# indented by one blank); CPack indents each line by one blank and an empty one becomes " .", the
# paragraph break. A line that already began with a blank would be shown verbatim.
set(vx36DescriptionLines
    "vx36-console commissions and tests the VX36-M, an eight-channel RTD (PT100 or"
    "PT1000) temperature transmitter, over a serial port or an Ethernet-to-serial"
    "gateway, speaking Modbus RTU to the module. It reads the eight temperatures,"
    "reads and writes the offsets, station address, baud-rate code and sensor"
    "types, shows every frame in hexadecimal, finds the port and rate at which a"
    "module answers (on every port at once, or every module on an RS-485 bus), and"
    "draws a live trend with a calibration assistant and a commissioning record."
    ""
    "The package also holds vx36, the same operations from the command line for"
    "scripted commissioning with verified writes, profiles and records, and"
    "vx36-sim, a simulated module on a pseudo-terminal or a TCP port for trying"
    "both without hardware.")
list(JOIN vx36DescriptionLines "\n" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGE_CONTACT "Qarvello <support@qarvello.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.qarvello.com")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's Chinese faces, and Qt's own translations: its dialogs' buttons in the window's language.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming | fonts-wqy-zenhei, qt6-translations-l10n")
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/Vx36Conffiles.cmake")
include(CPack)
