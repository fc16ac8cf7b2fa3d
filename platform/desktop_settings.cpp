#include "platform/desktop_settings.h"

#include <sdbus-c++/sdbus-c++.h>

#include <cstdint>
#include <memory>
#include <utility>

#include "platform/bus_connection.h"
#include "platform/sdbus_compat.h"

namespace solvane::platform {

namespace {

constexpr const char* kService = "org.freedesktop.portal.Desktop";
constexpr const char* kObjectPath = "/org/freedesktop/portal/desktop";
constexpr const char* kInterface = "org.freedesktop.portal.Settings";
constexpr const char* kAppearance = "org.freedesktop.appearance";
constexpr const char* kGnomeAccessibility = "org.gnome.desktop.a11y.interface";

// Read (the call every portal version has) wraps the value in a second variant; some implementations
// answer with the value alone.
sdbus::Variant unboxed(const sdbus::Variant& value) {
  if (value.containsValueOfType<sdbus::Variant>()) return value.get<sdbus::Variant>();
  return value;
}

// One setting, or none when the portal does not know it. `answered`, where given, is set to whether
// the portal answered at all (a setting it does not know is an answer).
std::optional<sdbus::Variant> readSetting(sdbus::IProxy& proxy, const std::string& space,
                                          const std::string& key, std::chrono::milliseconds timeout,
                                          bool* answered = nullptr) {
  try {
    sdbus::Variant value;
    proxy.callMethod("Read")
        .onInterface(kInterface)
        .withTimeout(timeout)
        .withArguments(space, key)
        .storeResultsTo(value);
    if (answered) *answered = true;
    return unboxed(value);
  } catch (const sdbus::Error& error) {
    if (answered) *answered = error.getName() == "org.freedesktop.portal.Error.NotFound";
    return std::nullopt;
  }
}

template <typename T>
std::optional<T> valueOf(const std::optional<sdbus::Variant>& value) {
  if (!value || !value->containsValueOfType<T>()) return std::nullopt;
  return value->get<T>();
}

// The standard "color-scheme" value; values of later versions are no preference.
ColorScheme schemeOf(std::optional<uint32_t> value) {
  switch (value.value_or(0)) {
    case 1:
      return ColorScheme::dark;
    case 2:
      return ColorScheme::light;
    default:
      return ColorScheme::noPreference;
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
  return schemeOf(valueOf<uint32_t>(readSetting(*proxy, kAppearance, "color-scheme", timeout)));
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

// The keys the appearance is made of, as last read or signalled: each none while the portal does not
// state it (or states it with a type this version does not read).
struct PortalAppearanceWatch::State {
  std::unique_ptr<sdbus::IConnection> connection;
  sdbus::Slot match;
  std::function<void(const PortalAppearance&)> onChange;
  std::optional<uint32_t> scheme;
  std::optional<uint32_t> contrast;
  // GNOME's own switch, which older portals pass through instead of "contrast".
  std::optional<bool> gnomeHighContrast;

  PortalAppearance appearance() const {
    return {.colorScheme = schemeOf(scheme),
            .highContrast = contrast ? std::optional<bool>(*contrast == 1) : gnomeHighContrast};
  }

  // False for a key the appearance is not made of.
  bool take(const std::string& space, const std::string& key, const std::optional<sdbus::Variant>& value) {
    if (space == kAppearance && key == "color-scheme") {
      scheme = valueOf<uint32_t>(value);
    } else if (space == kAppearance && key == "contrast") {
      contrast = valueOf<uint32_t>(value);
    } else if (space == kGnomeAccessibility && key == "high-contrast") {
      gnomeHighContrast = valueOf<bool>(value);
    } else {
      return false;
    }
    return true;
  }

  void changed(sdbus::Message& message) {
    std::string space, key;
    sdbus::Variant value;
    try {
      message >> space >> key >> value;
    } catch (const sdbus::Error&) {
      return;  // not the documented (ssv)
    }
    const PortalAppearance before = appearance();
    if (take(space, key, unboxed(value)) && appearance() != before) onChange(appearance());
  }
};

PortalAppearanceWatch::PortalAppearanceWatch(std::unique_ptr<State> state, PortalAppearance initial)
    : state_(std::move(state)), initial_(initial) {}

PortalAppearanceWatch::~PortalAppearanceWatch() {
  // Joins the bus thread before the match (and the state it calls into) goes away.
  state_->connection->leaveEventLoop();
  state_->match.reset();
}

std::unique_ptr<PortalAppearanceWatch> PortalAppearanceWatch::start(
    std::function<void(const PortalAppearance&)> onChange, const std::optional<std::string>& busAddress,
    std::chrono::milliseconds timeout) {
  try {
    auto state = std::make_unique<State>();
    state->connection = openSessionBus(busAddress, timeout);
    State* raw = state.get();
    state->match = addBusMatch(*state->connection,
                               std::string("type='signal',sender='") + kService + "',path='" + kObjectPath +
                                   "',interface='" + kInterface + "',member='SettingChanged'",
                               [raw](sdbus::Message& message) { raw->changed(message); });
    // Read after subscribing, on the watch's own connection while its loop is not running yet: a change
    // meanwhile waits in its queue and is taken after the reading.
    // A portal that is not there, or does not answer, is not asked again for each key: the app's start
    // waits for these.
    auto proxy = busProxy(*state->connection, kService, kObjectPath);
    bool answered = true;
    for (auto [space, key] : {std::pair{kAppearance, "color-scheme"}, std::pair{kAppearance, "contrast"},
                              std::pair{kGnomeAccessibility, "high-contrast"}}) {
      if (!answered) break;
      state->take(space, key, readSetting(*proxy, space, key, timeout, &answered));
    }
    const PortalAppearance initial = state->appearance();
    state->onChange = std::move(onChange);
    state->connection->enterEventLoopAsync();
    return std::unique_ptr<PortalAppearanceWatch>(new PortalAppearanceWatch(std::move(state), initial));
  } catch (const sdbus::Error&) {
    return nullptr;
  }
}

}  // namespace solvane::platform
