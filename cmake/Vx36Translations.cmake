# The window's translations: each translations/vx36_<language>.ts (kept up to date with the texts
# files by scripts/update-translations) made into a .qm catalogue at build time by Qt's lrelease, in
# translations/ beside the programs (where a console run from the build tree finds it) and installed
# where the installed console finds it (share/vx36-console/translations).
include(GNUInstallDirs)

find_program(VX36_LRELEASE NAMES lrelease lrelease6
             HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" /usr/lib/qt6/bin
             DOC "Qt 6's lrelease (Debian's qt6-l10n-tools)" REQUIRED)

file(GLOB VX36_TS_FILES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/translations/*.ts")
set(VX36_TRANSLATIONS_DIR "${PROJECT_BINARY_DIR}/translations")
set(VX36_QM_FILES "")
foreach(ts IN LISTS VX36_TS_FILES)
  get_filename_component(name "${ts}" NAME_WE)
  set(qm "${VX36_TRANSLATIONS_DIR}/${name}.qm")
  add_custom_command(OUTPUT "${qm}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VX36_TRANSLATIONS_DIR}"
    COMMAND "${VX36_LRELEASE}" -silent "${ts}" -qm "${qm}"
    DEPENDS "${ts}"
    VERBATIM)
  list(APPEND VX36_QM_FILES "${qm}")
endforeach()
add_custom_target(vx36-translations ALL DEPENDS ${VX36_QM_FILES})
install(FILES ${VX36_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/vx36-console/translations)
