# Read by cpack before it installs the project into the package's staging folder: a package's links,
# desktop entry, service file, icons and AppStream record belong below /usr.
set(ENV{SOLVANE_LINK_PREFIX} /usr)
