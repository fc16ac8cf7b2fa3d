// Theming of the interface kit. Every design component takes its brand colours from one FennBrand
// handed down the widget tree by FennTheme (installed on each window and panel root with the
// product's brand), joins it with the widget's colour scheme and contrast into a FennResolved, and
// draws with that. FennAppearance lets PALLIS_APPEARANCE force the application's appearance and
// the kit's high-contrast rendering. Everything here runs on the GUI thread except the plain
// resolving functions, which tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_THEME_H_
#define SOLVANE_INTERFACE_FENN_THEME_H_

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QRectF>
#include <functional>
#include <optional>
#include <string>

#include "core/fenn_brand.h"

class QWidget;

namespace solvane {

// The colour of a brand or status record, in sRGB.
QColor fennColor(const FennRGB& rgb, double alpha = 1);
// The sRGB of a colour, its alpha left out.
FennRGB fennRGB(const QColor& colour);
// colour at `opacity` of its own alpha ("the secondary colour at 0.18").
QColor fennFaded(QColor colour, double opacity);
// Gives a label (or any widget that draws its text in the window-text role) its own text colour.
void fennSetTextColour(QWidget* widget, const QColor& colour);
// `preferred` when it reads on `background` by at least 4.5:1, else black or white, whichever reads
// better.
QColor fennReadableOn(const QColor& background, const QColor& preferred = {});

// The brand fill: a gradient from the top-leading to the bottom-trailing corner, or in high
// contrast one solid colour (the palette's fillEnd).
struct FennFill {
  bool solid;
  FennRGB start;
  FennRGB end;

  friend bool operator==(const FennFill&, const FennFill&) = default;
};

// A brush that fills shape with fill.
QBrush fennFillBrush(const FennFill& fill, const QRectF& shape);

// The concrete theme of one widget. The palette in force is always brand.palette(dark).
struct FennResolved {
  FennBrand brand;
  bool dark = false;
  bool highContrast = false;

  const FennPalette& palette() const { return brand.palette(dark); }
  FennFill fill() const;
  // Fixed per kind and scheme; neither the brand nor the contrast changes it.
  FennRGB status(FennStatusKind kind) const;
  // Text on the window background, and the quieter text beside it.
  QColor primary() const;
  QColor secondary() const;

  friend bool operator==(const FennResolved&, const FennResolved&) = default;
};

// Keeps a widget's text in a colour taken from the theme around it (a status colour for a note), also
// when the scheme changes later.
void fennFollowTextColour(QWidget* widget, std::function<QColor(const FennResolved&)> colour);

// High contrast is on when the system asks for increased contrast, else when it is forced.
FennResolved resolveFenn(const FennBrand& brand, bool dark, bool systemHighContrast, bool forcedHighContrast);

// The four appearances PALLIS_APPEARANCE can force.
enum class FennAppearanceName { dark, light, darkHighContrast, lightHighContrast };

namespace FennAppearance {

// Exactly "dark", "light", "dark-hc" or "light-hc" (case-sensitive, untrimmed); none otherwise.
std::optional<FennAppearanceName> appearanceFor(const std::optional<std::string>& value);
// Any value that ends with "-hc".
bool forcedHighContrastFor(const std::optional<std::string>& value);

// From PALLIS_APPEARANCE, read once per process; later changes of the variable have no effect.
bool forcedHighContrast();
// Reads PALLIS_APPEARANCE afresh and, when it names one of the four appearances, gives the
// application that appearance's palette. Anything else leaves the system's appearance alone.
void applyOverride();
// The appearance the last applyOverride() set; none while the system's appearance is followed.
std::optional<FennAppearanceName> forced();

}  // namespace FennAppearance

// The palette of an appearance; the highlight is neutral until a FennTheme root tints it.
QPalette fennPalette(FennAppearanceName appearance);
// A palette is dark when its text is lighter than its window.
bool paletteIsDark(const QPalette& palette);
// The increased-contrast setting: a forced high-contrast appearance, or the desktop's setting (through
// Qt where it can tell, else the desktop portal's "contrast" key or GNOME's high-contrast switch).
bool systemHighContrast();
// The desktop's increased-contrast setting as the app follows it while running; until set, the desktop
// is asked once (the portal, else GNOME's own switch).
void setDesktopHighContrast(bool on);

// The brand of one window or panel root and everything inside it (the root of the kit's theming).
// Installing it also tints the root's accent with the brand and re-applies the appearance override
// each time the root is shown. A widget that no FennTheme reaches draws with FennBrands::fennick().
class FennTheme : public QObject {
  Q_OBJECT

 public:
  // Installs (or updates) the theme of root; the theme is a child of root and dies with it.
  static FennTheme* install(QWidget* root, const FennBrand& brand);
  static FennBrand brandFor(const QWidget* widget);
  static FennResolved resolve(const QWidget* widget);

  const FennBrand& brand() const { return brand_; }
  void setBrand(const FennBrand& brand);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  FennTheme(QWidget* root, const FennBrand& brand);
  void applyTint();

  QWidget* root_;
  FennBrand brand_;
  bool tinting_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_THEME_H_
