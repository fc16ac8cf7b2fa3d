/*
 * Works out the desktop's colour scheme, contrast and text size and puts them on the whole
 * application. The first application records the palette and font the program started with, and
 * later ones build on those rather than on the previous result. One shared state holds that record
 * and the current scheme, which the darkness query reads once it is filled. Following the desktop
 * means applying once, then again for each report from a watch.
 */
#include "app/desktop_scheme.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>
#include <QWidget>
#include <memory>

#include "interface/fenn_theme.h"

namespace solvane {

namespace {

struct Look {
  bool applied = false;
  platform::ColorScheme scheme = platform::ColorScheme::noPreference;
  QPalette startPalette;
  QFont startFont;
};

Look& look() {
  static Look state;
  return state;
}

// Every window takes the new colours and contrast in: the kit's themes re-tint on this event.
void redrawWindows() {
  // A widget with a style sheet took its colours when it was polished.
  for (QWidget* widget : QApplication::allWidgets()) {
    // Widgets without a style sheet are left to the palette event below.
    if (widget->styleSheet().isEmpty()) continue;
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent changed(QEvent::ApplicationPaletteChange);
    QCoreApplication::sendEvent(window, &changed);
    window->update();
    for (QWidget* child : window->findChildren<QWidget*>()) child->update();
  }
}

}  // namespace

platform::ColorScheme desktopScheme(platform::ColorScheme portal, const platform::GnomeAppearance& gnome) {
  // A stated "no preference" counts as no answer, so the portal still decides then.
  if (gnome.colorScheme && *gnome.colorScheme != platform::ColorScheme::noPreference)
    return *gnome.colorScheme;
  return portal;
}

QFont scaledFont(const QFont& base, std::optional<double> factor) {
  QFont font = base;
  if (!factor || *factor == 1.0) return font;
  // A Qt font has its size in points or in pixels, and the unused one reads -1. At a factor of
  // 1.25, 10 points become 12.5, while 13 pixels make 16.25 and round to 16.
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * *factor);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(qRound(font.pixelSize() * *factor));
  }
  return font;
}

bool desktopSchemeIsDark() {
  if (!look().applied) {
    // Before the first application the portal is asked once and its answer kept, while GNOME's
    // setting is read anew on each call.
    static const platform::ColorScheme portal = platform::desktopColorScheme();
    const platform::ColorScheme scheme = desktopScheme(portal, platform::gnomeAppearance());
    if (scheme != platform::ColorScheme::noPreference) return scheme == platform::ColorScheme::dark;
  } else if (look().scheme != platform::ColorScheme::noPreference) {
    return look().scheme == platform::ColorScheme::dark;
  }
  return paletteIsDark(QGuiApplication::palette());
}

void applyDesktopLook(platform::ColorScheme portal, const platform::GnomeAppearance& gnome) {
  Look& state = look();
  if (!state.applied) {
    state.applied = true;
    state.startPalette = QApplication::palette();
    state.startFont = QApplication::font();
  }
  state.scheme = desktopScheme(portal, gnome);
  // A forced appearance skips only the palette; contrast and font still follow the desktop.
  if (!FennAppearance::forced()) {
    switch (state.scheme) {
      case platform::ColorScheme::dark:
        QApplication::setPalette(fennPalette(FennAppearanceName::dark));
        break;
      case platform::ColorScheme::light:
        QApplication::setPalette(fennPalette(FennAppearanceName::light));
        break;
      case platform::ColorScheme::noPreference:
        // Going back to no preference must undo an earlier dark or light palette.
        QApplication::setPalette(state.startPalette);
        break;
    }
  }
  if (gnome.highContrast) setDesktopHighContrast(*gnome.highContrast);
  // Scaling the start font keeps factors from piling up: 10 points at 1.25 and later at 1.5 end at
  // 15, not 18.75.
  QApplication::setFont(scaledFont(state.startFont, gnome.textScalingFactor));
  redrawWindows();
}

void followDesktopLook(platform::ColorScheme portal) {
  applyDesktopLook(portal, platform::gnomeAppearance());
  // Owned by the application, so the watch stops before the application goes; it reports from its own
  // thread, where the portal is asked again too.
  struct Follower : QObject {
    using QObject::QObject;
    std::unique_ptr<platform::GnomeAppearanceWatch> watch;
  };
  auto* follower = new Follower(qApp);
  follower->watch = platform::GnomeAppearanceWatch::start([follower](const platform::GnomeAppearance& gnome) {
    // Asked on the watch's thread, so a slow portal does not hold up the GUI.
    const platform::ColorScheme portal = platform::desktopColorScheme();
    // The follower lives on the GUI thread, so the call is queued to run there.
    QMetaObject::invokeMethod(follower, [portal, gnome] { applyDesktopLook(portal, gnome); });
  });
}

}  // namespace solvane
