/*
 * Holds the motion curves to known numbers: the two easing curves at five points each, and the
 * spring at each whole millisecond of the duration computed for its response. The tests call plain
 * functions, so no widget or event loop takes part.
 */
#include "interface/fenn_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace solvane {
namespace {

TEST(FennMotionTest, EaseCurves) {
  const QEasingCurve inOut = fennEaseInOut(), out = fennEaseOut();
  struct Case {
    double t;
    double inOut;
    double out;
  };
  // Values of the standard cubic Béziers (0.42, 0, 0.58, 1) and (0, 0, 0.58, 1).
  const std::vector<Case> cases{
      {.t = 0, .inOut = 0, .out = 0},          {.t = 0.25, .inOut = 0.1292, .out = 0.3781},
      {.t = 0.5, .inOut = 0.5, .out = 0.6846}, {.t = 0.75, .inOut = 0.8708, .out = 0.9065},
      {.t = 1, .inOut = 1, .out = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.t);
    EXPECT_NEAR(inOut.valueForProgress(c.t), c.inOut, 0.002);
    EXPECT_NEAR(out.valueForProgress(c.t), c.out, 0.002);
  }
}

TEST(FennMotionTest, SpringWithoutOvershoot) {
  const Seconds response = std::chrono::milliseconds(300);
  const auto duration = fennSpringDuration(response);
  EXPECT_GE(duration.count(), 430);
  EXPECT_LE(duration.count(), 450);
  EXPECT_EQ(fennCriticalSpring(Seconds::zero(), response), 0);
  double last = 0;
  for (auto ms = std::chrono::milliseconds(1); ms <= duration; ++ms) {
    const double share = fennCriticalSpring(ms, response);
    ASSERT_GE(share, last) << ms.count();
    ASSERT_LE(share, 1) << ms.count();
    last = share;
  }
  // Exact equality is meant: the formula in the last check would still leave about 0.1% missing at
  // 440 ms, since (1 + 9.215) · e^-9.215 ≈ 0.001, so the spring has to land on 1 at its end.
  EXPECT_EQ(last, 1);
  // A response of 0.3 s covers most of the way in the first tenth of a second.
  EXPECT_NEAR(fennCriticalSpring(std::chrono::milliseconds(100), response),
              1 - (1 + 2.0944) * std::exp(-2.0944), 1e-4);
}

}  // namespace
}  // namespace solvane
