#include "interface/fenn_motion.h"

#include <QPointF>
#include <cmath>
#include <numbers>

#include "platform/desktop_settings.h"

namespace solvane {

namespace {

// (1 + u) e^-u falls below a thousandth at u = 9.234.
constexpr double kSettledPhase = 9.234;

std::optional<bool> gForced;

// Radians per second.
double angularFrequency(Seconds response) { return 2 * std::numbers::pi / response.count(); }

QEasingCurve bezier(QPointF first, QPointF second) {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(first, second, QPointF(1, 1));
  return curve;
}

}  // namespace

namespace FennMotion {

bool reduced() {
  if (gForced) return *gForced;
  // Components ask on the GUI thread only.
  static const bool desktop = platform::desktopPrefersReducedMotion().value_or(false);
  return desktop;
}

void force(std::optional<bool> reduced) { gForced = reduced; }

}  // namespace FennMotion

QEasingCurve fennEaseInOut() { return bezier(QPointF(0.42, 0), QPointF(0.58, 1)); }

QEasingCurve fennEaseOut() { return bezier(QPointF(0, 0), QPointF(0.58, 1)); }

double fennCriticalSpring(Seconds elapsed, Seconds response) {
  if (elapsed <= Seconds::zero()) return 0;
  const double phase = angularFrequency(response) * elapsed.count();
  if (phase >= kSettledPhase) return 1;
  return 1 - (1 + phase) * std::exp(-phase);
}

std::chrono::milliseconds fennSpringDuration(Seconds response) {
  return std::chrono::ceil<std::chrono::milliseconds>(Seconds(kSettledPhase / angularFrequency(response)));
}

}  // namespace solvane
