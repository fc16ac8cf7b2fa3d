#include "platform/desktop_appearance.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>

namespace solvane::platform {

ColorScheme desktopColorScheme(const std::optional<std::string>& busAddress,
                               std::chrono::milliseconds timeout) {
  try {
    auto connection = busAddress ? sdbus::createSessionBusConnectionWithAddress(*busAddress)
                                 : sdbus::createSessionBusConnection();
    auto proxy =
        sdbus::createProxy(*connection, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop");
    sdbus::Variant value;
    proxy->callMethod("Read")
        .onInterface("org.freedesktop.portal.Settings")
        .withTimeout(timeout)
        .withArguments(std::string("org.freedesktop.appearance"), std::string("color-scheme"))
        .storeResultsTo(value);
    // The portal's Read wraps the value in one more variant than its signature says.
    while (value.containsValueOfType<sdbus::Variant>()) value = value.get<sdbus::Variant>();
    if (!value.containsValueOfType<uint32_t>()) return ColorScheme::noPreference;
    switch (value.get<uint32_t>()) {
      case 1:
        return ColorScheme::dark;
      case 2:
        return ColorScheme::light;
      default:
        return ColorScheme::noPreference;
    }
  } catch (const sdbus::Error&) {
    return ColorScheme::noPreference;
  }
}

}  // namespace solvane::platform
