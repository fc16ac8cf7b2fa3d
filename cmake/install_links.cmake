# Install step run by `cmake --install`: links the tool into <prefix>/bin and writes the app's desktop
# entry, with the app's icon when the build drew one and, when the build made the app, its desktop
# actions, the D-Bus service file that lets the session bus start it and its AppStream record, all below
# the prefix (/usr/local by default, /usr in the package, ~/.local or a staging folder), pointing at the
# programs in <prefix>/lib/solvane.
set(solvane_links "${CMAKE_INSTALL_PREFIX}")
set(solvane_programs "${CMAKE_INSTALL_PREFIX}/${SOLVANE_INSTALL_PROGRAMS}")

set(solvane_link "$ENV{DESTDIR}${solvane_links}/bin/solvane")
message(STATUS "Installing: ${solvane_link} -> ${solvane_programs}/solvane")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${solvane_links}/bin")
file(REMOVE "${solvane_link}")
# Relative (../lib/solvane/solvane), so that it holds in a DESTDIR staging folder and wherever the
# installed tree is unpacked or moved.
file(RELATIVE_PATH solvane_link_target "${solvane_links}/bin" "${solvane_programs}/solvane")
file(CREATE_LINK "${solvane_link_target}" "${solvane_link}" SYMBOLIC)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${solvane_link}")

# Exec quoting, needed only when the path holds a reserved character. The bus reads the service
# file's Exec as a shell-like argument list; a desktop entry's value is first read as a string, which
# takes one level of backslashes away, and a "%" there starts a field code.
set(solvane_exec "${solvane_programs}/${SOLVANE_APP_PROGRAM}")
if(solvane_exec MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" solvane_exec "${solvane_exec}")
  set(solvane_exec "\"${solvane_exec}\"")
endif()
set(solvane_service_exec "${solvane_exec}")
string(REPLACE "\\" "\\\\" solvane_exec "${solvane_exec}")
string(REPLACE "%" "%%" solvane_exec "${solvane_exec}")
# The icon theme folder the build drew (see app/CMakeLists.txt); a build without the app has none.
set(solvane_icon_line "")
if(SOLVANE_ICON_DIR AND IS_DIRECTORY "${SOLVANE_ICON_DIR}")
  # file(INSTALL) adds DESTDIR and the manifest entries itself.
  file(INSTALL "${SOLVANE_ICON_DIR}/" DESTINATION "${solvane_links}/share/icons/hicolor"
       FILES_MATCHING PATTERN "*.png" PATTERN "*.svg")
  set(solvane_icon_line "Icon=${SOLVANE_APP_ID}\n")
endif()

# The desktop actions and the service file, both written by the build with a placeholder for the
# app's Exec (see app/CMakeLists.txt). The service file's name is the bus name, which the desktop
# entry's file name must match for D-Bus activation.
set(solvane_actions "")
set(solvane_desktop_in "${SOLVANE_DESKTOP_DIR}/${SOLVANE_APP_ID}")
if(SOLVANE_DESKTOP_DIR AND EXISTS "${solvane_desktop_in}.actions.in")
  file(READ "${solvane_desktop_in}.actions.in" solvane_actions)
  string(REPLACE "@SOLVANE_EXEC@" "${solvane_exec}" solvane_actions "${solvane_actions}")
  file(READ "${solvane_desktop_in}.service.in" solvane_service)
  string(REPLACE "@SOLVANE_EXEC@" "${solvane_service_exec}" solvane_service "${solvane_service}")
  set(solvane_service_file "$ENV{DESTDIR}${solvane_links}/share/dbus-1/services/${SOLVANE_APP_ID}.service")
  message(STATUS "Installing: ${solvane_service_file}")
  file(WRITE "${solvane_service_file}" "${solvane_service}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${solvane_service_file}")
endif()
# The AppStream record, for software centres.
if(SOLVANE_DESKTOP_DIR AND EXISTS "${solvane_desktop_in}.metainfo.xml")
  file(INSTALL "${solvane_desktop_in}.metainfo.xml" DESTINATION "${solvane_links}/share/metainfo")
endif()

set(solvane_entry "$ENV{DESTDIR}${solvane_links}/share/applications/${SOLVANE_APP_ID}.desktop")
message(STATUS "Installing: ${solvane_entry}")
file(WRITE "${solvane_entry}" "[Desktop Entry]
Type=Application
Name=Solvane
Comment=Keeps the computer awake for as long as a task needs
Exec=${solvane_exec}
${solvane_icon_line}Terminal=false
StartupWMClass=Solvane
Categories=Utility;
Keywords=caffeine;inhibit;sleep;awake;MCP;
${solvane_actions}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${solvane_entry}")
