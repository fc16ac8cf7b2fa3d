#include "app/desktop_scheme.h"

#include <QGuiApplication>

#include "interface/fenn_theme.h"
#include "platform/desktop_settings.h"

namespace solvane {

bool desktopSchemeIsDark() {
  static const platform::ColorScheme scheme = platform::desktopColorScheme();
  if (scheme != platform::ColorScheme::noPreference) return scheme == platform::ColorScheme::dark;
  return paletteIsDark(QGuiApplication::palette());
}

}  // namespace solvane
