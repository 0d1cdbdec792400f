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
# The README of the installed program (the one at the top of the source tree is the developers'),
# in the folder named after the package.
install(FILES packaging/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vx36-console)

# vx36 serve as a service: the unit (installed, never enabled by the package) and a sample of its
# configuration, kept as the administrator edits it.
install(FILES packaging/vx36-serve.service DESTINATION lib/systemd/system)
install(FILES packaging/serve.ini DESTINATION /etc/vx36)
list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/conffiles")

set(CPACK_PACKAGE_NAME "vx36-console")
set(CPACK_PACKAGE_VENDOR "Qarvello")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the eight temperatures of a VX36-M module, reads and writes its offsets, station address, baud-rate\n code and sensor types over Modbus RTU, shows every frame, and finds by itself the serial port and rate\n at which a module answers. Includes vx36, the same operations from the command line for scripted\n commissioning with verified writes, profiles and records, and vx36-sim, a simulated module on a\n pseudo-terminal.")
set(CPACK_PACKAGE_CONTACT "Qarvello <support@qarvello.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.qarvello.com")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "electronics")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-arphic-uming | fonts-wqy-zenhei")
set(CPACK_STRIP_FILES ON)
include(CPack)
