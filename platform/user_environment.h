// The environment of the user's service manager (systemd --user), which desktop sessions fill with
// their display variables when they start (GNOME, KDE Plasma and sway's own session scripts import
// them with `systemctl --user import-environment` or dbus-update-activation-environment --systemd).
// An app started before the desktop, on the same session bus, learns there where the desktop is.
#ifndef SOLVANE_PLATFORM_USER_ENVIRONMENT_H_
#define SOLVANE_PLATFORM_USER_ENVIRONMENT_H_

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

// The manager's environment as "NAME=value" entries, asked on the session bus (`busAddress`, else the
// user's); none when there is no bus or no manager answers within `timeout`.
std::optional<std::vector<std::string>> userManagerEnvironment(
    const std::optional<std::string>& busAddress = std::nullopt,
    std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));

// What of `assignments` a program needs to open windows on the desktop they describe: the display,
// its authority and the session's kind and name, Qt's platform choice; each of these names is in the
// result, empty where `assignments` lacks it, so that a stale value of the caller's own is dropped.
// None when they name no display (neither DISPLAY nor WAYLAND_DISPLAY, or only empty ones).
std::optional<std::map<std::string, std::string>> desktopVariables(
    const std::vector<std::string>& assignments);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_USER_ENVIRONMENT_H_
