// The colour scheme the desktop asks applications to follow: the "color-scheme" setting that
// xdg-desktop-portal's Settings interface offers on the session bus (GNOME, KDE and others fill it
// from their own appearance settings). The app draws its tray symbol for it.
//
// Opens its own connection and waits a bounded time, so it may be called from any thread.
#ifndef SOLVANE_PLATFORM_DESKTOP_APPEARANCE_H_
#define SOLVANE_PLATFORM_DESKTOP_APPEARANCE_H_

#include <chrono>
#include <optional>
#include <string>

namespace solvane::platform {

enum class ColorScheme { noPreference, dark, light };

// The portal's answer; no preference when there is no bus or no portal, or it does not answer in
// time. `busAddress`: a D-Bus address to use instead of the user's session bus.
ColorScheme desktopColorScheme(const std::optional<std::string>& busAddress = std::nullopt,
                               std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_DESKTOP_APPEARANCE_H_
