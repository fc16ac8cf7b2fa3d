// The kit's motion: whether the desktop asks for reduced motion (then the toast only fades and the
// ring jumps), and the timing curves the toast and the ring animate with. The curves are plain
// functions of the elapsed fraction, so tests check them without a screen.
#ifndef SOLVANE_INTERFACE_FENN_MOTION_H_
#define SOLVANE_INTERFACE_FENN_MOTION_H_

#include <QEasingCurve>
#include <chrono>
#include <optional>

#include "core/date.h"

namespace solvane {

namespace FennMotion {

// The desktop's reduced-motion preference, read through the settings portal on first use and kept
// for the process (the read blocks for a bounded time; without a portal, motion is allowed).
bool reduced();
// Replaces the desktop's reading for this process; none goes back to it. Tests and screenshots use it
// so they never ask the user's session bus.
void force(std::optional<bool> reduced);

}  // namespace FennMotion

// A standard ease-in-out: the cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve fennEaseInOut();
// A standard ease-out: the cubic Bézier through (0, 0) and (0.58, 1).
QEasingCurve fennEaseOut();

// A spring without overshoot (damping fraction 1) whose response is the period of the undamped
// oscillation, played over fennSpringDuration(response): the share of the way covered after
// `elapsed`, reaching exactly 1 at the end.
double fennCriticalSpring(Seconds elapsed, Seconds response);
// Long enough for the spring to come within a thousandth of its target.
std::chrono::milliseconds fennSpringDuration(Seconds response);

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_MOTION_H_
