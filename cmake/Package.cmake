# The Debian package, built by CPack's DEB generator from the install rules with the prefix /usr: both
# programs and the info dictionary in /usr/lib/solvane, the tool's link /usr/bin/solvane, the desktop
# entry, the D-Bus service file, the icons and the AppStream record below /usr/share. `make package` runs it on a release build, the DebianPackage test on the
# test build. Included by app/CMakeLists.txt: there is no package without the app.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME solvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# One package per Debian release, each depending on the libraries of the release it was built on (which
# dpkg-shlibdeps reads there): the release's number in the version, 1.0.0-1~deb12 and 1.0.0-1~deb13, keeps
# them apart and sorts the older release's first, so that upgrading Debian upgrades Solvane too. Built
# elsewhere, the package is plainly 1.0.0-1.
set(SOLVANE_PACKAGE_REVISION 1)
set(SOLVANE_PACKAGE_DISTRIBUTION unstable)
if(EXISTS /etc/os-release)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS /etc/os-release)
  file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID|VERSION_CODENAME)=")
  foreach(line IN LISTS os_release)
    string(REGEX REPLACE "^([A-Z_]+)=\"?([^\"]*)\"?$" "\\2" value "${line}")
    string(REGEX REPLACE "=.*" "" key "${line}")
    set(os_${key} "${value}")
  endforeach()
  if(os_ID STREQUAL "debian" AND os_VERSION_ID MATCHES "^[0-9]+$")
    string(APPEND SOLVANE_PACKAGE_REVISION "~deb${os_VERSION_ID}")
    set(SOLVANE_PACKAGE_DISTRIBUTION "${os_VERSION_CODENAME}")
  endif()
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE "${SOLVANE_PACKAGE_REVISION}")
set(SOLVANE_PACKAGE_VERSION "${PROJECT_VERSION}-${SOLVANE_PACKAGE_REVISION}")
set(CPACK_PACKAGE_CONTACT "Fennick <${SOLVANE_SUPPORT_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the computer awake while a task, or an AI agent, needs it")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${PROJECT_SOURCE_DIR}/cmake/package/description")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${SOLVANE_WEBSITE_URL}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The libraries come from the programs; the rest is what the app calls while it runs: the system bus
# (logind's inhibitor locks), the session bus (its own name, desktop actions), systemctl (sleep and
# shut down), Qt's display plugins, and the icon theme that holds its icon.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(solvane_depends
    "default-dbus-system-bus | dbus-system-bus"
    "default-dbus-session-bus | dbus-session-bus"
    systemd
    "default-logind | logind"
    qt6-qpa-plugins
    hicolor-icon-theme)
# Qt's SVG icon engine, which finds the symbolic tray icons in the theme: whichever package carries it on
# this release (libqt6svg6 on Debian 12, qt6-svg-plugins on 13).
find_package(Qt6 QUIET COMPONENTS Core)
if(TARGET Qt6::Core)
  get_target_property(solvane_qt_core Qt6::Core LOCATION)
  get_filename_component(solvane_qt_libs "${solvane_qt_core}" DIRECTORY)
  execute_process(COMMAND dpkg-query -S "${solvane_qt_libs}/qt6/plugins/iconengines/libqsvgicon.so"
                  OUTPUT_VARIABLE solvane_svg_owner ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX MATCH "^[^:]+" solvane_svg_package "${solvane_svg_owner}")
  if(solvane_svg_package)
    list(APPEND solvane_depends "${solvane_svg_package}")
  endif()
endif()
list(JOIN solvane_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Without a notification service the app shows its answers and alerts in a small window instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS notification-daemon)
# No maintainer scripts: the icon cache and the desktop database are refreshed by the file triggers of
# hicolor-icon-theme (/usr/share/icons/hicolor) and desktop-file-utils (/usr/share/applications) when
# dpkg adds or removes files there; software centres read /usr/share/metainfo themselves. Removing or
# purging the package leaves the user's mailbox, settings and log in the home folder alone.

# What only a package carries: the copyright file, the changelog, the tool's manual page and lintian's
# overrides.
set(solvane_package_files "${CMAKE_BINARY_DIR}/package-files")
string(SUBSTRING "${SOLVANE_RELEASE_DATE}" 0 4 SOLVANE_RELEASE_YEAR)
configure_file("${PROJECT_SOURCE_DIR}/cmake/package/copyright.in" "${solvane_package_files}/copyright" @ONLY)
execute_process(COMMAND date -u -R -d "${SOLVANE_RELEASE_DATE} 12:00" OUTPUT_VARIABLE SOLVANE_RELEASE_TIME
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The package's own changelog: with a Debian revision in the version, it is changelog.Debian.
configure_file("${PROJECT_SOURCE_DIR}/cmake/package/changelog.in" "${solvane_package_files}/changelog.Debian" @ONLY)
configure_file("${PROJECT_SOURCE_DIR}/cmake/package/solvane.1.in" "${solvane_package_files}/solvane.1" @ONLY)
# Debian wants the changelog and the manual page compressed, without a time stamp so that the same
# sources give the same package.
foreach(text changelog.Debian solvane.1)
  execute_process(COMMAND gzip -9nc "${solvane_package_files}/${text}"
                  OUTPUT_FILE "${solvane_package_files}/${text}.gz" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
set(CPACK_SOLVANE_PACKAGE_FILES "${solvane_package_files}")
set(CPACK_SOLVANE_LINTIAN_OVERRIDES "${PROJECT_SOURCE_DIR}/cmake/package/lintian-overrides")
set(CPACK_INSTALL_SCRIPTS "${PROJECT_SOURCE_DIR}/cmake/package/package_files.cmake")

include(CPack)
