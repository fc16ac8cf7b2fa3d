// GNOME's own appearance settings, read through GSettings (dconf in a GNOME session), for sessions where
// no settings portal answers: the colour scheme, the high-contrast switch and the text scaling factor.
// A watch follows them while the app runs. A setting whose schema is not installed is none.
#ifndef SOLVANE_PLATFORM_GNOME_SETTINGS_H_
#define SOLVANE_PLATFORM_GNOME_SETTINGS_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop_settings.h"

namespace solvane::platform {

struct GnomeAppearance {
  // org.gnome.desktop.interface color-scheme: "prefer-dark", "prefer-light" or "default".
  std::optional<ColorScheme> colorScheme;
  // org.gnome.desktop.a11y.interface high-contrast.
  std::optional<bool> highContrast;
  // org.gnome.desktop.interface text-scaling-factor; only values GNOME itself offers (0.5 to 3).
  std::optional<double> textScalingFactor;

  friend bool operator==(const GnomeAppearance&, const GnomeAppearance&) = default;
};

// GNOME's "color-scheme" value as a scheme; "default" and unknown values are no preference.
ColorScheme gnomeColorScheme(const std::string& value);

// The settings now. Blocks briefly; any thread.
GnomeAppearance gnomeAppearance();

// Calls `onChange` with all the settings afresh each time one of them changes, from a thread of its own,
// until destroyed.
class GnomeAppearanceWatch {
 public:
  static std::unique_ptr<GnomeAppearanceWatch> start(std::function<void(const GnomeAppearance&)> onChange);
  ~GnomeAppearanceWatch();
  GnomeAppearanceWatch(const GnomeAppearanceWatch&) = delete;
  GnomeAppearanceWatch& operator=(const GnomeAppearanceWatch&) = delete;

  struct State;

 private:
  explicit GnomeAppearanceWatch(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_GNOME_SETTINGS_H_
