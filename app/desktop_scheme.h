// Whether the desktop is dark, for what the app draws to sit on the desktop's own surfaces (the tray
// symbols). The desktop portal's colour scheme is asked once per process, since asking may wait on
// the bus; where the portal states no preference, the application's palette decides, which a
// platform theme fills from the desktop. GUI thread only.
#ifndef SOLVANE_APP_DESKTOP_SCHEME_H_
#define SOLVANE_APP_DESKTOP_SCHEME_H_

namespace solvane {

bool desktopSchemeIsDark();

}  // namespace solvane

#endif  // SOLVANE_APP_DESKTOP_SCHEME_H_
