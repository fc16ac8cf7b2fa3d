/*
 * Tests the progress ring from its pure functions up to the live widget: a progress number becomes
 * a drawn fraction, a spoken percentage, painter angles and colours, then the widget is rendered,
 * read through its accessibility interface and animated. Drawing and speech treat out-of-range
 * numbers differently, which the first test pins down. FennMotion::force is static state shared by
 * the tests, so those that set it hand it back with std::nullopt at their end.
 */
#include "interface/fenn_ring.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "interface/fenn_motion.h"

namespace solvane {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(FennRingTest, ArcAndSpokenValue) {
  struct Case {
    const char* name;
    double progress;
    double fraction;
    std::optional<std::string> spoken;
  };
  const std::vector<Case> cases{
      {.name = "zero still draws a minimal arc", .progress = 0, .fraction = 0.001, .spoken = "0%"},
      {.name = "a fraction", .progress = 0.426, .fraction = 0.426, .spoken = "43%"},
      {.name = "above one: full circle, spoken unclamped", .progress = 1.2, .fraction = 1, .spoken = "120%"},
      {.name = "one and a half", .progress = 1.5, .fraction = 1, .spoken = "150%"},
      {.name = "full", .progress = 1, .fraction = 1, .spoken = "100%"},
      {.name = "not a number: full circle, nothing spoken", .progress = kNaN, .fraction = 1, .spoken = {}},
      {.name = "negative: minimal arc, spoken negative",
       .progress = -0.3,
       .fraction = 0.001,
       .spoken = "-30%"},
      {.name = "below the minimal arc", .progress = 0.0004, .fraction = 0.001, .spoken = "0%"},
      {.name = "a half rounds up", .progress = 0.125, .fraction = 0.125, .spoken = "13%"},
      {.name = "a negative half rounds away from zero",
       .progress = -0.125,
       .fraction = 0.001,
       .spoken = "-13%"},
      {.name = "a tiny negative is no negative zero", .progress = -0.004, .fraction = 0.001, .spoken = "0%"},
      {.name = "infinite: full circle, nothing spoken", .progress = kInfinity, .fraction = 1, .spoken = {}},
      {.name = "minus infinite", .progress = -kInfinity, .fraction = 0.001, .spoken = {}},
      {.name = "beyond a 64-bit integer, spoken whole",
       .progress = 1e17,
       .fraction = 1,
       .spoken = "10000000000000000000%"},
  };
  // The arc is kept within 0.001 to 1, while the spoken value is the rounded percentage without
  // limits: 1.2 draws a full circle yet says 120%. Times 100, 1e17 becomes 1e19, past the signed
  // 64-bit maximum of about 9.2e18, so going through such an integer would break the last case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(fennRingArcFraction(c.progress), c.fraction);
    EXPECT_EQ(fennRingSpokenValue(c.progress), c.spoken);
  }
}

TEST(FennRingTest, ArcStartsAtTwelveAndTurnsClockwise) {
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
  // twelve o'clock is +90 · 16 and a clockwise turn needs a negative span. For 0.001 the span is
  // -0.001 · 360 · 16 = -5.76, rounded to -6.
  EXPECT_EQ(fennRingAngles(0.25).start, 90 * 16);
  EXPECT_EQ(fennRingAngles(0.25).span, -90 * 16);
  EXPECT_EQ(fennRingAngles(1).span, -360 * 16);
  EXPECT_EQ(fennRingAngles(0.001).span, -6);  // a dot with round caps, not nothing

  // Drawn: a quarter covers twelve to three o'clock, and nothing of nine o'clock's side but the track.
  FennMotion::force(true);
  QWidget root;
  FennTheme::install(&root, FennBrands::orvent());
  auto* ring = new FennRing(0.25, 100, 10, nullptr, &root);
  // The diameter of 100 measures the middle of the stroke; half the line width of 10 sticks out on
  // each side, hence 110 in all and a circle inset by 5.
  EXPECT_EQ(ring->size(), QSize(110, 110));
  EXPECT_EQ(ring->circle(), QRectF(5, 5, 100, 100));
  QImage shot(ring->size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::white);
  // Without DrawWindowBackground the widget's background stays out, so pixels the ring doesn't
  // paint keep the white fill.
  ring->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  // Samples the middle of the stroke, with centre (55, 55) and radius 50: three o'clock gives sin
  // 1 and cos 0, so pixel (105, 55).
  auto onCircle = [&](double clockHours) {
    const double angle = clockHours / 12 * 2 * M_PI;  // clockwise from twelve
    return shot.pixelColor(qRound(55 + 50 * std::sin(angle)), qRound(55 - 50 * std::cos(angle)));
  };
  auto isBrand = [&](const QColor& c) { return c.saturation() > 60; };
  EXPECT_TRUE(isBrand(onCircle(0.2)));
  EXPECT_TRUE(isBrand(onCircle(1.5)));
  EXPECT_TRUE(isBrand(onCircle(2.8)));
  EXPECT_FALSE(isBrand(onCircle(9)));
  EXPECT_FALSE(isBrand(onCircle(6)));
  EXPECT_LT(onCircle(9).lightness(), 250);  // the track is there
  EXPECT_EQ(shot.pixelColor(55, 55), QColor(Qt::white));
  FennMotion::force(std::nullopt);
}

TEST(FennRingTest, Looks) {
  const FennResolved plain{.brand = FennBrands::orvent()};
  const FennRingLook look = fennRingLook(plain);
  EXPECT_FALSE(look.solid);
  EXPECT_EQ(look.gradientStart, plain.palette().fillStart);
  EXPECT_EQ(look.gradientEnd, plain.palette().fillEnd);
  EXPECT_NEAR(look.track.alphaF(), plain.secondary().alphaF() * 0.18, 0.01);

  const FennResolved strong{.brand = FennBrands::orvent(), .dark = true, .highContrast = true};
  ASSERT_TRUE(fennRingLook(strong).solid);
  EXPECT_EQ(*fennRingLook(strong).solid, strong.palette().fillEnd);
}

TEST(FennRingTest, CentreGivesTheLabelAndTheProgressTheValue) {
  auto* centre = new QWidget;
  auto* column = new QVBoxLayout(centre);
  column->addWidget(new QLabel("3 of 7"));
  column->addWidget(new QLabel("steps"));
  FennRing ring(0.426, 80, 8, centre);
  // As a child of the ring, the centre widget is deleted with it, so the test doesn't free it.
  EXPECT_EQ(centre->parentWidget(), &ring);
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&ring);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->text(QAccessible::Name), "3 of 7, steps");
  EXPECT_EQ(element->text(QAccessible::Value), "43%");
  EXPECT_EQ(element->childCount(), 0);  // one element combining its children
  ASSERT_NE(element->valueInterface(), nullptr);
  EXPECT_EQ(element->valueInterface()->currentValue().toDouble(), 43);

  FennMotion::force(true);
  ring.setProgress(kNaN);
  EXPECT_EQ(element->text(QAccessible::Value), "");
  // An invalid QVariant, not 0, keeps "no value" apart from a ring at zero percent.
  EXPECT_FALSE(element->valueInterface()->currentValue().isValid());
  FennMotion::force(std::nullopt);
}

TEST(FennRingTest, AnimatesUnlessMotionIsReduced) {
  struct Case {
    const char* name;
    bool reduced;
  };
  for (const Case& c :
       std::vector<Case>{{.name = "motion", .reduced = false}, {.name = "reduced", .reduced = true}}) {
    SCOPED_TRACE(c.name);
    FennMotion::force(c.reduced);
    FennRing ring(0.2, 80, 8);
    ring.setProgress(0.8);
    // progress() is the target and changes at once; shownFraction() is what the animation has
    // reached, and no event has been processed yet that could bring it to 0.8.
    EXPECT_EQ(ring.progress(), 0.8);
    EXPECT_EQ(ring.animating(), !c.reduced);
    if (c.reduced) {
      EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.8);
    } else {
      EXPECT_LT(ring.shownFraction(), 0.8);
      QElapsedTimer timer;
      timer.start();
      // The animation needs the event loop to advance, so events are pumped here; the 5 s limit
      // turns a stuck animation into a failed check instead of a hang.
      while (ring.animating() && timer.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
      EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.8);
    }
    // Setting the same value again, or another not-a-number, starts nothing.
    ring.setProgress(0.8);
    EXPECT_FALSE(ring.animating());
  }
  FennMotion::force(std::nullopt);
}

}  // namespace
}  // namespace solvane
