/*
 * Works out the colours of a widget tree from its brand, its light or dark scheme and the wish for
 * more contrast. A FennTheme sits as a child of a root widget, writes the brand's tint into the
 * root's palette and does so again when the root is shown or its palette changes. Painting code
 * asks FennTheme::resolve, which finds the nearest theme up the parent chain and reads the scheme
 * from the widget's palette. A forced appearance replaces the application palette first, so tints
 * are computed on top of it. The forced appearance and the desktop's contrast setting are shared
 * by the whole process.
 */
#include "interface/fenn_theme.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QStyleHints>
#include <QWidget>
#include <algorithm>
#include <mutex>

#include "core/fenn_contrast.h"
#include "platform/desktop_settings.h"
#include "platform/gnome_settings.h"
#include "platform/user_folders.h"

namespace solvane {

namespace {

constexpr char kAppearanceVariable[] = "PALLIS_APPEARANCE";

// Stays empty until applyOverride has found a known appearance and a running application.
std::optional<FennAppearanceName> gForced;

// Pins a component to its range, so 1.2 becomes 1 and -0.1 becomes 0.
double unit(double component) { return std::clamp(component, 0.0, 1.0); }

// coloursOf fills this by position, so the order of the members is the order of the colours in
// each of its lists; a member added in the middle would shift all the later ones.
struct PaletteColours {
  QColor window, windowText, base, alternateBase, text, button, buttonText, light, midlight, mid, dark,
      shadow, placeholder, disabledText, tooltipBase, tooltipText;
};

PaletteColours coloursOf(FennAppearanceName appearance) {
  switch (appearance) {
    case FennAppearanceName::light:
      return {QColor(0xEC, 0xEC, 0xEC), QColor(0x1D, 0x1D, 0x1F), QColor(0xFF, 0xFF, 0xFF),
              QColor(0xF4, 0xF5, 0xF5), QColor(0x1D, 0x1D, 0x1F), QColor(0xFF, 0xFF, 0xFF),
              QColor(0x1D, 0x1D, 0x1F), QColor(0xFF, 0xFF, 0xFF), QColor(0xF5, 0xF5, 0xF5),
              QColor(0xC8, 0xC8, 0xC8), QColor(0xA0, 0xA0, 0xA0), QColor(0x70, 0x70, 0x70),
              QColor(0, 0, 0, 0x9E),    QColor(0x9A, 0x9A, 0x9A), QColor(0xFF, 0xFF, 0xF0),
              QColor(0, 0, 0)};
    case FennAppearanceName::dark:
      return {QColor(0x2B, 0x2B, 0x2D),       QColor(0xEE, 0xEE, 0xF0), QColor(0x1E, 0x1E, 0x20),
              QColor(0x26, 0x26, 0x28),       QColor(0xEE, 0xEE, 0xF0), QColor(0x3A, 0x3A, 0x3C),
              QColor(0xEE, 0xEE, 0xF0),       QColor(0x5A, 0x5A, 0x5C), QColor(0x48, 0x48, 0x4A),
              QColor(0x32, 0x32, 0x34),       QColor(0x18, 0x18, 0x1A), QColor(0, 0, 0),
              QColor(0xFF, 0xFF, 0xFF, 0x9E), QColor(0x78, 0x78, 0x7A), QColor(0x3A, 0x3A, 0x3C),
              QColor(0xEE, 0xEE, 0xF0)};
    case FennAppearanceName::lightHighContrast:
      return {QColor(0xFF, 0xFF, 0xFF), QColor(0, 0, 0),          QColor(0xFF, 0xFF, 0xFF),
              QColor(0xF0, 0xF0, 0xF0), QColor(0, 0, 0),          QColor(0xFF, 0xFF, 0xFF),
              QColor(0, 0, 0),          QColor(0xFF, 0xFF, 0xFF), QColor(0xE0, 0xE0, 0xE0),
              QColor(0x60, 0x60, 0x60), QColor(0, 0, 0),          QColor(0, 0, 0),
              QColor(0x40, 0x40, 0x40), QColor(0x50, 0x50, 0x50), QColor(0xFF, 0xFF, 0xFF),
              QColor(0, 0, 0)};
    case FennAppearanceName::darkHighContrast:
      return {QColor(0, 0, 0),          QColor(0xFF, 0xFF, 0xFF), QColor(0, 0, 0),
              QColor(0x14, 0x14, 0x14), QColor(0xFF, 0xFF, 0xFF), QColor(0x10, 0x10, 0x10),
              QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF), QColor(0xA0, 0xA0, 0xA0),
              QColor(0xB0, 0xB0, 0xB0), QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF),
              QColor(0xC0, 0xC0, 0xC0), QColor(0xB0, 0xB0, 0xB0), QColor(0, 0, 0),
              QColor(0xFF, 0xFF, 0xFF)};
  }
  // Reached only with a value outside the enumerators.
  return coloursOf(FennAppearanceName::light);
}

}  // namespace

QColor fennColor(const FennRGB& rgb, double alpha) {
  return QColor::fromRgbF(static_cast<float>(unit(rgb.r)), static_cast<float>(unit(rgb.g)),
                          static_cast<float>(unit(rgb.b)), static_cast<float>(unit(alpha)));
}

QColor fennFaded(QColor colour, double opacity) {
  // Multiplies rather than replaces the opacity: a colour already at 0.5 and faded by 0.5 ends
  // near 0.25.
  colour.setAlphaF(static_cast<float>(colour.alphaF() * unit(opacity)));
  return colour;
}

// Changes a copy of the widget's palette, so the other roles stay as they are. Without a group
// argument, setColor writes the active, inactive and disabled groups alike.
void fennSetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

FennRGB fennRGB(const QColor& colour) { return {colour.redF(), colour.greenF(), colour.blueF()}; }

// Keeps the preferred colour if it reaches the minimum text contrast; otherwise, or if it is
// invalid, takes black or white, whichever contrasts more, with black on a tie. Alpha plays no
// part, as fennRGB drops it.
QColor fennReadableOn(const QColor& background, const QColor& preferred) {
  const FennRGB back = fennRGB(background);
  if (preferred.isValid() && fennRGB(preferred).contrast(back) >= FennContrast::textMin) return preferred;
  const double black = FennRGB(0, 0, 0).contrast(back);
  const double white = FennRGB::white().contrast(back);
  return black >= white ? QColor(Qt::black) : QColor(Qt::white);
}

namespace {

// Re-colours a widget's text from its theme whenever the scheme or the theme around it may have
// changed.
class TextColourFollower : public QObject {
 public:
  // The widget becomes the parent, so the follower lives exactly as long as the widget it watches
  // and needs no other owner.
  TextColourFollower(QWidget* widget, std::function<QColor(const FennResolved&)> colour)
      : QObject(widget), widget_(widget), colour_(std::move(colour)) {
    widget->installEventFilter(this);
    apply();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Show:
      // A new parent can bring another brand or scheme with it.
      case QEvent::ParentChange:
      case QEvent::PaletteChange:
        apply();
        break;
      default:
        break;
    }
    // The event is only observed; returning true would keep it from the widget.
    return false;
  }

 private:
  void apply() {
    // The scheme around the widget, not the widget's own palette, whose text this sets.
    const QWidget* around = widget_->parentWidget() ? widget_->parentWidget() : widget_;
    const QColor colour = colour_(FennTheme::resolve(around));
    // Setting the colour sends the widget another PaletteChange, which leads back here. The
    // comparison ends that loop once the colour is in place.
    if (widget_->palette().color(QPalette::WindowText) != colour) fennSetTextColour(widget_, colour);
  }

  QWidget* widget_;
  std::function<QColor(const FennResolved&)> colour_;
};

}  // namespace

void fennFollowTextColour(QWidget* widget, std::function<QColor(const FennResolved&)> colour) {
  // Not leaked: the follower's constructor makes it a child of widget. Each call adds a further
  // follower, so a widget should get one call.
  new TextColourFollower(widget, std::move(colour));
}

QBrush fennFillBrush(const FennFill& fill, const QRectF& shape) {
  // A solid fill takes the end colour of the gradient, and shape is then ignored.
  if (fill.solid) return QBrush(fennColor(fill.end));
  // Left-to-right reading order: leading is the left edge.
  QLinearGradient gradient(shape.topLeft(), shape.bottomRight());
  gradient.setColorAt(0, fennColor(fill.start));
  gradient.setColorAt(1, fennColor(fill.end));
  return QBrush(gradient);
}

FennFill FennResolved::fill() const {
  const FennPalette& p = palette();
  // High contrast selects the solid fill, so the brand's gradient gives way to one flat colour.
  return {highContrast, p.fillStart, p.fillEnd};
}

FennRGB FennResolved::status(FennStatusKind kind) const { return dark ? kind.dark() : kind.light(); }

// 0xD9 is 217 of 255, about 85% opacity, so the text takes on a little of what lies behind it.
QColor FennResolved::primary() const { return dark ? QColor(0xFF, 0xFF, 0xFF, 0xD9) : QColor(0, 0, 0, 0xD9); }

QColor FennResolved::secondary() const {
  // Quieter, yet at least 4.5:1 on the window and the surfaces of either scheme; more when the user
  // asked for more contrast.
  int alpha = highContrast ? 0xB3 : 0x9E;
  return dark ? QColor(0xFF, 0xFF, 0xFF, alpha) : QColor(0, 0, 0, alpha);
}

FennResolved resolveFenn(const FennBrand& brand, bool dark, bool systemHighContrast,
                         bool forcedHighContrast) {
  return {brand, dark, systemHighContrast || forcedHighContrast};
}

namespace FennAppearance {

std::optional<FennAppearanceName> appearanceFor(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  if (*value == "dark") return FennAppearanceName::dark;
  if (*value == "light") return FennAppearanceName::light;
  if (*value == "dark-hc") return FennAppearanceName::darkHighContrast;
  if (*value == "light-hc") return FennAppearanceName::lightHighContrast;
  return std::nullopt;
}

// Looks only at the ending, so "dark-hc" gives true and "dark" or no value gives false. It does
// not depend on applyOverride having run.
bool forcedHighContrastFor(const std::optional<std::string>& value) {
  return value && value->ends_with("-hc");
}

bool forcedHighContrast() {
  // The environment is read at the first call and the answer kept for the life of the process.
  static const bool forced = forcedHighContrastFor(platform::environment(kAppearanceVariable));
  return forced;
}

void applyOverride() {
  std::optional<FennAppearanceName> appearance = appearanceFor(platform::environment(kAppearanceVariable));
  // An unset or unknown value leaves the desktop's palette alone. Without an application object
  // nothing is recorded either, so a later call can still take effect.
  if (!appearance || !qApp) return;
  gForced = appearance;
  QApplication::setPalette(fennPalette(*appearance));
}

std::optional<FennAppearanceName> forced() { return gForced; }

}  // namespace FennAppearance

QPalette fennPalette(FennAppearanceName appearance) {
  const PaletteColours c = coloursOf(appearance);
  QPalette palette;
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    palette.setColor(group, QPalette::Window, c.window);
    palette.setColor(group, QPalette::WindowText, disabled ? c.disabledText : c.windowText);
    palette.setColor(group, QPalette::Base, c.base);
    palette.setColor(group, QPalette::AlternateBase, c.alternateBase);
    palette.setColor(group, QPalette::Text, disabled ? c.disabledText : c.text);
    palette.setColor(group, QPalette::Button, c.button);
    palette.setColor(group, QPalette::ButtonText, disabled ? c.disabledText : c.buttonText);
    palette.setColor(group, QPalette::BrightText, Qt::white);
    palette.setColor(group, QPalette::Light, c.light);
    palette.setColor(group, QPalette::Midlight, c.midlight);
    palette.setColor(group, QPalette::Mid, c.mid);
    palette.setColor(group, QPalette::Dark, c.dark);
    palette.setColor(group, QPalette::Shadow, c.shadow);
    palette.setColor(group, QPalette::PlaceholderText, c.placeholder);
    palette.setColor(group, QPalette::ToolTipBase, c.tooltipBase);
    palette.setColor(group, QPalette::ToolTipText, c.tooltipText);
    // For active and inactive widgets under a theme root, applyTint replaces this grey with the
    // brand's tint; the disabled group is not tinted there.
    palette.setColor(group, QPalette::Highlight, disabled ? c.mid : c.dark);
    palette.setColor(group, QPalette::HighlightedText, c.base);
  }
  return palette;
}

// Judges the scheme by its text being lighter than its window: the dark palette above compares 239
// with 44 and is dark. Equal lightness counts as light.
bool paletteIsDark(const QPalette& palette) {
  return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

namespace {

// Empty means the desktop has not been asked yet. The static sits in a function so that
// systemHighContrast and setDesktopHighContrast share one value.
std::optional<bool>& desktopHighContrast() {
  static std::optional<bool> setting;
  return setting;
}

}  // namespace

bool systemHighContrast() {
  // A forced high-contrast appearance is the increased-contrast setting for this application.
  std::optional<FennAppearanceName> appearance = FennAppearance::forced();
  // An empty optional equals neither name. A forced plain light or dark appearance also falls
  // through, so the system's own contrast setting still counts there.
  if (appearance == FennAppearanceName::darkHighContrast ||
      appearance == FennAppearanceName::lightHighContrast) {
    return true;
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 10, 0)
  if (QGuiApplication::styleHints()->accessibility()->contrastPreference() ==
      Qt::ContrastPreference::HighContrast)
    return true;
#endif
  // The desktop's own setting, which this Qt may not pass on; asked once, on the GUI thread.
  std::optional<bool>& desktop = desktopHighContrast();
  if (!desktop) {
    desktop = platform::desktopPrefersHighContrast();
    // GNOME's setting is consulted only if the first source gave no answer. The fallback to false
    // means the setting holds a value from here on, which the dereference below relies on.
    if (!desktop) desktop = platform::gnomeAppearance().highContrast.value_or(false);
  }
  return *desktop;
}

// Stores the value without repainting or retinting; widgets see it when they next resolve their
// theme. Called before the first query, it also spares asking the desktop.
void setDesktopHighContrast(bool on) { desktopHighContrast() = on; }

FennTheme::FennTheme(QWidget* root, const FennBrand& brand) : QObject(root), root_(root), brand_(brand) {
  // The filter must be in place for later palette changes, while the first tint is applied
  // directly because no event may come before the widget is used.
  root->installEventFilter(this);
  applyTint();
}

FennTheme* FennTheme::install(QWidget* root, const FennBrand& brand) {
  // Searching direct children only keeps a theme installed deeper in the tree from being mistaken
  // for the root's own, and reusing the one found keeps a single theme per root.
  if (auto* theme = root->findChild<FennTheme*>(QString(), Qt::FindDirectChildrenOnly)) {
    theme->setBrand(brand);
    return theme;
  }
  return new FennTheme(root, brand);
}

// The nearest theme wins, starting with the widget itself, so a subtree can carry its own brand. A
// dialog with a parent continues into that parent's window. Null or an unthemed tree gives the
// default brand.
FennBrand FennTheme::brandFor(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* theme = w->findChild<FennTheme*>(QString(), Qt::FindDirectChildrenOnly)) return theme->brand();
  }
  return FennBrands::fennick();
}

FennResolved FennTheme::resolve(const QWidget* widget) {
  // Without a widget, the application's palette decides the scheme.
  bool dark = widget ? paletteIsDark(widget->palette()) : paletteIsDark(QApplication::palette());
  return resolveFenn(brandFor(widget), dark, systemHighContrast(), FennAppearance::forcedHighContrast());
}

void FennTheme::setBrand(const FennBrand& brand) {
  if (brand == brand_) return;
  brand_ = brand;
  applyTint();
  root_->update();
  // Brand fills are not part of the palette, so a palette change alone would not repaint every
  // widget that draws them.
  for (QWidget* child : root_->findChildren<QWidget*>()) child->update();
}

void FennTheme::applyTint() {
  // setPalette below delivers PaletteChange to the root at once, and eventFilter would call back
  // in here; the flag stops that nested call.
  if (tinting_) return;
  tinting_ = true;
  QPalette palette = root_->palette();
  // The scheme is the one the root inherits; while an application palette change is being
  // delivered, the root's own palette still holds the old scheme.
  const QPalette& inherited =
      root_->parentWidget() ? root_->parentWidget()->palette() : QApplication::palette();
  const bool dark = paletteIsDark(inherited);
  const QColor tint = fennColor(brand_.palette(dark).tint);
  // Selected text sits on the tint now, not on the highlight it was chosen for.
  const QColor selectedText =
      fennReadableOn(tint, inherited.color(QPalette::Active, QPalette::HighlightedText));
  // Secondary text in the kit's own quieter style, which stays readable, where the system's
  // placeholder colour may not.
  const QColor quiet =
      resolveFenn(brand_, dark, systemHighContrast(), FennAppearance::forcedHighContrast()).secondary();
  // Leaves the palette untouched when nothing differs, which avoids needless change events through
  // the tree. Checking the active group is enough, since both loops below write it together with
  // the others.
  if (palette.color(QPalette::Active, QPalette::Highlight) != tint ||
      palette.color(QPalette::Active, QPalette::HighlightedText) != selectedText ||
      palette.color(QPalette::Active, QPalette::PlaceholderText) != quiet) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      palette.setColor(group, QPalette::Highlight, tint);
      palette.setColor(group, QPalette::HighlightedText, selectedText);
      palette.setColor(group, QPalette::Link, tint);
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
      palette.setColor(group, QPalette::Accent, tint);
#endif
    }
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      palette.setColor(group, QPalette::PlaceholderText, quiet);
    }
    // Children inherit the new roles from the root, and their own PaletteChange events prompt any
    // text colour followers among them to update.
    root_->setPalette(palette);
  }
  tinting_ = false;
}

bool FennTheme::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    switch (event->type()) {
      case QEvent::Show:
        // The override comes first so that the tint is chosen for the forced scheme rather than
        // the desktop's.
        FennAppearance::applyOverride();
        applyTint();
        break;
      case QEvent::PaletteChange:
      case QEvent::ApplicationPaletteChange:
        applyTint();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace solvane
