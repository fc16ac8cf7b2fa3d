// FennRing: a fraction shown as a brand-coloured arc around any content (a number, a symbol), for
// progress such as a set-up's completion. The arc starts at twelve o'clock and grows clockwise over a
// faint track; changes of the fraction animate unless the desktop asks for reduced motion. Screen
// readers hear the centre content as the label and the percentage as the value. No window of the app
// uses it yet; it belongs to the kit's component set. What to draw and what is spoken come from plain
// functions that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_RING_H_
#define SOLVANE_INTERFACE_FENN_RING_H_

#include <QColor>
#include <QRectF>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>

#include "interface/fenn_theme.h"

class QVariantAnimation;

namespace solvane {

// The share of the circle the arc covers: progress clamped to 0.001...1, so a minimal arc is always
// drawn; a progress that is not a number draws the full circle.
double fennRingArcFraction(double progress);

// The arc as QPainter::drawArc takes it (sixteenths of a degree, counter-clockwise positive): from
// twelve o'clock, clockwise.
struct FennRingAngles {
  int start;
  int span;
};
FennRingAngles fennRingAngles(double fraction);

// The spoken value: progress x 100 rounded to the nearest whole number, halves away from zero, then
// "%", not clamped (1.5 is "150%"). None when progress x 100 is not a finite number; a finite value is
// spoken whole however large it is.
std::optional<std::string> fennRingSpokenValue(double progress);

struct FennRingLook {
  static constexpr double trackAlpha = 0.18;

  QColor track;  // the secondary colour at trackAlpha
  // High contrast: the palette's fillEnd. Otherwise none, and the arc takes the gradient around the
  // centre through fillStart, fillEnd, fillStart, beginning where the arc begins.
  std::optional<FennRGB> solid;
  FennRGB gradientStart;
  FennRGB gradientEnd;
};
FennRingLook fennRingLook(const FennResolved& theme);

class FennRing : public QWidget {
 public:
  static constexpr std::chrono::milliseconds animationDuration{400};

  // `size` is the ring's diameter and `lineWidth` its stroke, centred on the circle; the widget is
  // size + lineWidth wide and high, so the half of the stroke outside the circle is not cut off.
  // `center`, when given, becomes the ring's child, centred in it.
  FennRing(double progress, double size, double lineWidth, QWidget* center = nullptr,
           QWidget* parent = nullptr);

  double progress() const { return progress_; }
  // Moves the arc to progress: ease-in-out over animationDuration, or at once with reduced motion.
  void setProgress(double progress);
  // The arc's fraction as drawn now (between two values while it animates).
  double shownFraction() const { return shown_; }
  bool animating() const;
  QWidget* center() const { return center_; }
  // The circle the stroke is centred on, in the widget's coordinates.
  QRectF circle() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double progress_;
  double size_;
  double lineWidth_;
  double shown_;
  double from_ = 0;
  double to_ = 0;
  QWidget* center_;
  QVariantAnimation* animation_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_RING_H_
