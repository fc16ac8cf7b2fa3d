// GNOME Shell's extensions, as far as the app needs them: stock GNOME shows no tray, and the
// AppIndicator extension ("ubuntu-appindicators@ubuntu.com") is the one that brings StatusNotifierItems
// to its top bar. Debian packages it, but installing it does not enable it. The state is asked of the
// running shell (org.gnome.Shell.Extensions on the session bus); enabling goes through the
// gnome-extensions program, as a user would type it.
#ifndef SOLVANE_PLATFORM_GNOME_EXTENSIONS_H_
#define SOLVANE_PLATFORM_GNOME_EXTENSIONS_H_

#include <chrono>
#include <optional>
#include <string>

namespace solvane::platform {

inline constexpr const char* kAppIndicatorExtension = "ubuntu-appindicators@ubuntu.com";

enum class ExtensionState {
  unknown,  // no GNOME Shell answers, or it does not know the extension (not installed)
  enabled,
  disabled,  // installed, and not running: disabled, or failed to start
};

// What the running GNOME Shell says of the extension `uuid`; bounded by `timeout`.
ExtensionState gnomeExtensionState(const std::string& uuid,
                                   const std::optional<std::string>& busAddress = std::nullopt,
                                   std::chrono::milliseconds timeout = std::chrono::milliseconds(500));

// Runs `gnome-extensions enable <uuid>` (found in PATH) and waits for it: whether it turned the
// extension on (ended with status 0). It waits on the shell's answer over the session bus, so the
// caller runs it off the GUI thread.
bool enableGnomeExtension(const std::string& uuid);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_GNOME_EXTENSIONS_H_
