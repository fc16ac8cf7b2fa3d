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
  if (gnome.colorScheme && *gnome.colorScheme != platform::ColorScheme::noPreference)
    return *gnome.colorScheme;
  return portal;
}

QFont scaledFont(const QFont& base, std::optional<double> factor) {
  QFont font = base;
  if (!factor || *factor == 1.0) return font;
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * *factor);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(qRound(font.pixelSize() * *factor));
  }
  return font;
}

bool desktopSchemeIsDark() {
  if (!look().applied) {
    static const platform::ColorScheme portal = platform::desktopColorScheme();
    const platform::ColorScheme scheme = desktopScheme(portal, platform::gnomeAppearance());
    if (scheme != platform::ColorScheme::noPreference) return scheme == platform::ColorScheme::dark;
  } else if (look().scheme != platform::ColorScheme::noPreference) {
    return look().scheme == platform::ColorScheme::dark;
  }
  return paletteIsDark(QGuiApplication::palette());
}

void applyDesktopLook(const platform::PortalAppearance& portal, const platform::GnomeAppearance& gnome) {
  Look& state = look();
  if (!state.applied) {
    state.applied = true;
    state.startPalette = QApplication::palette();
    state.startFont = QApplication::font();
  }
  state.scheme = desktopScheme(portal.colorScheme, gnome);
  if (!FennAppearance::forced()) {
    switch (state.scheme) {
      case platform::ColorScheme::dark:
        QApplication::setPalette(fennPalette(FennAppearanceName::dark));
        break;
      case platform::ColorScheme::light:
        QApplication::setPalette(fennPalette(FennAppearanceName::light));
        break;
      case platform::ColorScheme::noPreference:
        QApplication::setPalette(state.startPalette);
        break;
    }
  }
  // Either asking is enough: GNOME's schemas are installed on other desktops too, where their switch
  // reads off whatever the desktop (through the portal) asks for.
  if (gnome.highContrast || portal.highContrast)
    setDesktopHighContrast(gnome.highContrast.value_or(false) || portal.highContrast.value_or(false));
  QApplication::setFont(scaledFont(state.startFont, gnome.textScalingFactor));
  redrawWindows();
}

std::unique_ptr<QObject> startFollowingDesktopLook(const std::optional<std::string>& busAddress) {
  // Each watch reports from its own thread; the latest of both is applied on the GUI thread. Queued
  // reports die with the follower, and the watches stop before it goes.
  struct Follower : QObject {
    platform::PortalAppearance portal;
    platform::GnomeAppearance gnome;
    std::unique_ptr<platform::PortalAppearanceWatch> portalWatch;
    std::unique_ptr<platform::GnomeAppearanceWatch> gnomeWatch;

    ~Follower() override {
      gnomeWatch.reset();
      portalWatch.reset();
    }
  };
  auto follower = std::make_unique<Follower>();
  Follower* raw = follower.get();
  follower->portalWatch = platform::PortalAppearanceWatch::start(
      [raw](const platform::PortalAppearance& portal) {
        QMetaObject::invokeMethod(raw, [raw, portal] {
          raw->portal = portal;
          applyDesktopLook(raw->portal, raw->gnome);
        });
      },
      busAddress);
  follower->gnomeWatch = platform::GnomeAppearanceWatch::start([raw](const platform::GnomeAppearance& gnome) {
    QMetaObject::invokeMethod(raw, [raw, gnome] {
      raw->gnome = gnome;
      applyDesktopLook(raw->portal, raw->gnome);
    });
  });
  if (follower->portalWatch) follower->portal = follower->portalWatch->initial();
  follower->gnome = platform::gnomeAppearance();
  applyDesktopLook(follower->portal, follower->gnome);
  return follower;
}

void followDesktopLook() {
  // Owned by the application, so the watches stop before the application goes.
  startFollowingDesktopLook().release()->setParent(qApp);
}

}  // namespace solvane
