// The desktop's appearance as the app follows it: the colour scheme (GNOME's own setting where it
// states one, else the settings portal's), GNOME's high-contrast switch and its text scaling factor,
// which scales the app's fonts as it scales the shell's. Applied at start and again whenever GNOME's
// settings change while the app runs, also where no portal passes them on. A forced appearance
// (PALLIS_APPEARANCE) keeps its palette. GUI thread only.
#ifndef SOLVANE_APP_DESKTOP_SCHEME_H_
#define SOLVANE_APP_DESKTOP_SCHEME_H_

#include <QFont>
#include <optional>

#include "platform/desktop_settings.h"
#include "platform/gnome_settings.h"

namespace solvane {

// Whether the desktop is dark, for what the app draws to sit on the desktop's own surfaces (the tray
// symbols); where neither GNOME nor the portal states a preference, the application's palette decides,
// which a platform theme fills from the desktop.
bool desktopSchemeIsDark();

// GNOME's stated scheme first: on GNOME the portal only repeats it, and it is the one that changes live.
platform::ColorScheme desktopScheme(platform::ColorScheme portal, const platform::GnomeAppearance& gnome);
// `base` scaled by GNOME's text scaling factor; unscaled without one.
QFont scaledFont(const QFont& base, std::optional<double> factor);

// Gives the application the palette, contrast and font of this appearance (from the palette and font it
// started with); `portal` is the portal's scheme.
void applyDesktopLook(platform::ColorScheme portal, const platform::GnomeAppearance& gnome);
// Reads GNOME's appearance, applies it with the portal's scheme `portal` and follows GNOME's changes for
// the rest of the process. Before the first window.
void followDesktopLook(platform::ColorScheme portal);

}  // namespace solvane

#endif  // SOLVANE_APP_DESKTOP_SCHEME_H_
