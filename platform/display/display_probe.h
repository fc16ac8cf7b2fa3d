// Whether this process has a display to show windows on: the X server that DISPLAY names or the
// Wayland compositor that WAYLAND_DISPLAY names, each reached with a real connection, as Qt's
// platform plugins would open it. The app asks before it builds its GUI, because Qt ends the process
// when the display it picked cannot be reached.
//
// A library of its own, so that only the app links the X and Wayland client libraries.
#ifndef SOLVANE_PLATFORM_DISPLAY_DISPLAY_PROBE_H_
#define SOLVANE_PLATFORM_DISPLAY_DISPLAY_PROBE_H_

#include <optional>
#include <string>

namespace solvane::platform {

// What keeps this process from a display, in words for a log line ("neither DISPLAY nor
// WAYLAND_DISPLAY is set", "the X display :5 does not answer"); none when a display answers. A
// connection handed down in WAYLAND_SOCKET counts as a display without being tried: trying it would
// use it up.
std::optional<std::string> missingDisplay();

// Whether an XEmbed tray (xfce4-panel, the old GNOME panel, stalonetray) manages the X display that
// DISPLAY names. False without DISPLAY or when the display does not answer.
bool xembedTrayPresent();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_DISPLAY_DISPLAY_PROBE_H_
