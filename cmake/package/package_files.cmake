# Run by cpack into the package's staging folder (file(INSTALL) adds its DESTDIR): the files only a
# Debian package carries.
set(solvane_doc "/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(INSTALL "${CPACK_SOLVANE_PACKAGE_FILES}/copyright" "${CPACK_SOLVANE_PACKAGE_FILES}/changelog.Debian.gz"
     DESTINATION "${solvane_doc}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${CPACK_SOLVANE_LINTIAN_OVERRIDES}" DESTINATION "/usr/share/lintian/overrides"
     RENAME "${CPACK_PACKAGE_NAME}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(INSTALL "${CPACK_SOLVANE_PACKAGE_FILES}/solvane.1.gz" DESTINATION "/usr/share/man/man1"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
