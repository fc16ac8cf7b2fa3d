#include "platform/desktop_settings.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";

// One setting, or none when the portal does not know it. Read (the call every portal version has)
// wraps the value in a second variant; some implementations answer with the value alone.
std::optional<sdbus::Variant> readSetting(sdbus::IProxy& proxy, const std::string& space,
                                          const std::string& key, std::chrono::milliseconds timeout) {
  try {
    sdbus::Variant value;
    proxy.callMethod("Read")
        .onInterface(kInterface)
        .withTimeout(timeout)
        .withArguments(space, key)
        .storeResultsTo(value);
    if (value.containsValueOfType<sdbus::Variant>()) return value.get<sdbus::Variant>();
    return value;
  } catch (const sdbus::Error&) {
    return std::nullopt;
  }
}

std::unique_ptr<sdbus::IConnection> connectTo(const std::optional<std::string>& busAddress,
                                              std::chrono::milliseconds timeout) {
  try {
    return openSessionBus(busAddress, timeout);
  } catch (const sdbus::Error&) {
    return nullptr;
  }
}

// A yes-or-no preference: the portal's standard appearance key `key` when the portal has it (1 asks for
// it; 0 is no preference and unknown values count as none), else the desktop's own boolean
// `fallbackSpace`/`fallbackKey` (which older portals pass through), negated when `fallbackInverted`.
std::optional<bool> preference(const std::optional<std::string>& busAddress,
                               std::chrono::milliseconds timeout, const char* key, const char* fallbackSpace,
                               const char* fallbackKey, bool fallbackInverted) {
  std::unique_ptr<sdbus::IConnection> connection = connectTo(busAddress, timeout);
  if (!connection) return std::nullopt;
  auto proxy = busProxy(*connection, kService, kObjectPath);
  if (auto standard = readSetting(*proxy, "org.freedesktop.appearance", key, timeout);
      standard && standard->containsValueOfType<uint32_t>()) {
    return standard->get<uint32_t>() == 1;
  }
  if (auto fallback = readSetting(*proxy, fallbackSpace, fallbackKey, timeout);
      fallback && fallback->containsValueOfType<bool>()) {
    return fallback->get<bool>() != fallbackInverted;
  }
  return std::nullopt;
}

}  // namespace

std::optional<bool> desktopPrefersReducedMotion(const std::optional<std::string>& busAddress,
                                                std::chrono::milliseconds timeout) {
  // GNOME's switch says the opposite: animations on means no reduced motion.
  return preference(busAddress, timeout, "reduced-motion", "org.gnome.desktop.interface", "enable-animations",
                    true);
}

std::optional<bool> desktopPrefersHighContrast(const std::optional<std::string>& busAddress,
                                               std::chrono::milliseconds timeout) {
  return preference(busAddress, timeout, "contrast", "org.gnome.desktop.a11y.interface", "high-contrast",
                    false);
}

ColorScheme desktopColorScheme(const std::optional<std::string>& busAddress,
                               std::chrono::milliseconds timeout) {
  std::unique_ptr<sdbus::IConnection> connection = connectTo(busAddress, timeout);
  if (!connection) return ColorScheme::noPreference;
  auto proxy = busProxy(*connection, kService, kObjectPath);
  std::optional<sdbus::Variant> scheme =
      readSetting(*proxy, "org.freedesktop.appearance", "color-scheme", timeout);
  if (!scheme || !scheme->containsValueOfType<uint32_t>()) return ColorScheme::noPreference;
  switch (scheme->get<uint32_t>()) {
    case 1:
      return ColorScheme::dark;
    case 2:
      return ColorScheme::light;
    default:
      return ColorScheme::noPreference;
  }
}

std::optional<bool> desktopClockShows24Hours(const std::optional<std::string>& busAddress,
                                             std::chrono::milliseconds timeout) {
  std::unique_ptr<sdbus::IConnection> connection = connectTo(busAddress, timeout);
  if (!connection) return std::nullopt;
  auto proxy = busProxy(*connection, kService, kObjectPath);
  std::optional<sdbus::Variant> format =
      readSetting(*proxy, "org.gnome.desktop.interface", "clock-format", timeout);
  if (!format || !format->containsValueOfType<std::string>()) return std::nullopt;
  const std::string value = format->get<std::string>();
  if (value == "24h") return true;
  if (value == "12h") return false;
  return std::nullopt;
}

}  // namespace solvane::platform
