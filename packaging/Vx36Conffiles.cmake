# Run by CPack once the package's files are staged: every file the package installs under /etc is
# the administrator's to edit, so it is listed in the package's conffiles and dpkg keeps the edits
# on upgrade. Without such files the list stays out of the package.
file(GLOB_RECURSE vx36EtcFiles LIST_DIRECTORIES false RELATIVE "${CPACK_TEMPORARY_DIRECTORY}"
     "${CPACK_TEMPORARY_DIRECTORY}/etc/*")
if(vx36EtcFiles)
  list(SORT vx36EtcFiles)
  list(TRANSFORM vx36EtcFiles PREPEND "/")
  list(JOIN vx36EtcFiles "\n" vx36Conffiles)
  file(WRITE "${CPACK_TOPLEVEL_DIRECTORY}/conffiles" "${vx36Conffiles}\n")
  list(APPEND CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CPACK_TOPLEVEL_DIRECTORY}/conffiles")
endif()
