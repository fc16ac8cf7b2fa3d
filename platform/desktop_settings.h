// The desktop's preferences that the app follows, read through the settings portal
// (org.freedesktop.portal.Settings on the user's session bus), which GNOME, KDE and the other desktops
// with xdg-desktop-portal answer: the interface kit asks once per process whether its toast and ring
// may move and whether to draw in high contrast, and the app once whether the desktop's colour scheme
// is dark, for its tray symbols, and whether the desktop's clock shows 24 hours, for its times.
//
// Every call opens its own connection and waits a bounded time for each answer, so it blocks but may
// be made from any thread. A watch follows the colour scheme and the contrast while the app runs.
#ifndef SOLVANE_PLATFORM_DESKTOP_SETTINGS_H_
#define SOLVANE_PLATFORM_DESKTOP_SETTINGS_H_

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace solvane::platform {

inline constexpr std::chrono::milliseconds kDesktopSettingsTimeout{500};

// Whether the desktop asks applications to reduce motion: the portal's standard "reduced-motion"
// appearance key when the portal has it, else GNOME's "enable-animations" switched off (older portals
// pass GNOME's interface settings through). None when there is no bus, no portal, or neither key.
// `busAddress`: a D-Bus address to use instead of the user's session bus.
std::optional<bool> desktopPrefersReducedMotion(const std::optional<std::string>& busAddress = std::nullopt,
                                                std::chrono::milliseconds timeout = kDesktopSettingsTimeout);

// Whether the desktop asks for higher contrast: the portal's standard "contrast" appearance key when
// the portal has it, else GNOME's accessibility "high-contrast" switch (which older portals pass
// through). None when there is no bus, no portal, or neither key.
std::optional<bool> desktopPrefersHighContrast(const std::optional<std::string>& busAddress = std::nullopt,
                                               std::chrono::milliseconds timeout = kDesktopSettingsTimeout);

enum class ColorScheme { noPreference, dark, light };

// The portal's standard "color-scheme" appearance key; no preference when there is no bus, no portal,
// no such key, or a value this version does not know.
ColorScheme desktopColorScheme(const std::optional<std::string>& busAddress = std::nullopt,
                               std::chrono::milliseconds timeout = kDesktopSettingsTimeout);

// Whether GNOME's clock shows 24 hours: its "clock-format" interface setting ("24h" or "12h"), which
// the portal passes through. None when there is no bus, no portal, no such key or another value.
std::optional<bool> desktopClockShows24Hours(const std::optional<std::string>& busAddress = std::nullopt,
                                             std::chrono::milliseconds timeout = kDesktopSettingsTimeout);

// The portal's appearance keys that the app's look follows, read as the calls above read them.
struct PortalAppearance {
  ColorScheme colorScheme = ColorScheme::noPreference;
  // As desktopPrefersHighContrast: none while the portal states neither key.
  std::optional<bool> highContrast;

  friend bool operator==(const PortalAppearance&, const PortalAppearance&) = default;
};

// Reads the portal's appearance once, then follows its SettingChanged signal and calls `onChange` with
// the whole appearance afresh each time it reads differently, from a thread of the watch's own, until
// destroyed. The signal is matched by the portal's name, not its current owner, so a portal that starts
// (or restarts) after the watch is followed too. Null only where there is no bus; no portal is an
// appearance without preferences.
class PortalAppearanceWatch {
 public:
  static std::unique_ptr<PortalAppearanceWatch> start(
      std::function<void(const PortalAppearance&)> onChange,
      const std::optional<std::string>& busAddress = std::nullopt,
      std::chrono::milliseconds timeout = kDesktopSettingsTimeout);
  // Stops the bus thread; no call of `onChange` is running or follows once this returns.
  ~PortalAppearanceWatch();
  PortalAppearanceWatch(const PortalAppearanceWatch&) = delete;
  PortalAppearanceWatch& operator=(const PortalAppearanceWatch&) = delete;

  // The appearance read when the watch started.
  const PortalAppearance& initial() const { return initial_; }

  struct State;

 private:
  PortalAppearanceWatch(std::unique_ptr<State> state, PortalAppearance initial);
  std::unique_ptr<State> state_;
  PortalAppearance initial_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_DESKTOP_SETTINGS_H_
