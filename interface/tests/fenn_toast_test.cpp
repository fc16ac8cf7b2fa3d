/*
 * Drives a toast through the message object it watches. Setting a text makes the toast show and
 * announce it, and when the wait is over the toast writes none back into the same message. That
 * wait runs on a clock the tests advance by hand, while animations run in real time and need the
 * event loop, so the two are stepped separately. Geometry and colours are checked through plain
 * functions without a widget.
 */
#include "interface/fenn_toast.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "interface/fenn_motion.h"
#include "interface/testing/manual_fenn_clock.h"

namespace solvane {
namespace {

using std::chrono::milliseconds;
using Text = std::optional<std::string>;

// Tests the condition before running any events, so one that already holds costs nothing.
// Otherwise it handles events in slices of about 10 ms, which lets animations move on, and gives
// up with false after 5 seconds of real time. Callers must check the result.
bool waitFor(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 5000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// The forced motion setting outlives a single test, so SetUp fixes it and TearDown drops it again.
// The flag means reduced motion: false asks for the full slide.
class FennToastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FennMotion::force(false);
    content_.resize(400, 240);
  }
  void TearDown() override { FennMotion::force(std::nullopt); }
  // Connected without a context object, so the link lasts as long as the toast does. The lambda
  // writes into the fixture, so a toast passed here must not outlive it.
  void listen(FennToast* toast) {
    QObject::connect(toast, &FennToast::announced,
                     [this](const QString& text) { alerts_.push_back(text.toStdString()); });
  }

  // Members are destroyed from the last to the first, so the clock goes after the widget that
  // holds the toast and is still there while the toast is torn down.
  test_support::ManualFennClock clock_;
  QWidget content_;
  FennToastMessage message_;
  std::vector<std::string> alerts_;  // every text offered to screen readers
};

// Replays each list of events against a fresh toast. A changed text starts the 2.5 s wait again,
// and an unchanged one neither restarts it nor is announced.
TEST_F(FennToastTest, Timeline) {
  enum class Kind { set, expect };
  struct Event {
    int at;  // milliseconds after the first text
    Kind kind;
    Text text;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> announced;
  };
  // Checks one millisecond apart pin down the moment of clearing. With B set at 1000 the end is
  // 1000 + 2500 = 3500, so B is there at 3499 and gone at 3500; the check at 2500 shows that A's
  // old deadline no longer counts.
  const std::vector<Case> cases{
      {.name = "a text left alone is cleared 2.5 s later",
       .events = {{.at = 0, .kind = Kind::set, .text = "Saved"},
                  {.at = 2499, .kind = Kind::expect, .text = "Saved"},
                  {.at = 2500, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"Saved"}},
      {.name = "A, then B after 1 s: cleared 2.5 s after B",
       .events = {{.at = 0, .kind = Kind::set, .text = "A"},
                  {.at = 1000, .kind = Kind::set, .text = "B"},
                  {.at = 2500, .kind = Kind::expect, .text = "B"},
                  {.at = 3499, .kind = Kind::expect, .text = "B"},
                  {.at = 3500, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"A", "B"}},
      {.name = "A, then none after 1 s: gone at once and stays gone",
       .events = {{.at = 0, .kind = Kind::set, .text = "A"},
                  {.at = 1000, .kind = Kind::set, .text = std::nullopt},
                  {.at = 1000, .kind = Kind::expect, .text = std::nullopt},
                  {.at = 4000, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"A"}},
      {.name = "the same text again does not restart the wait",
       .events = {{.at = 0, .kind = Kind::set, .text = "A"},
                  {.at = 1000, .kind = Kind::set, .text = "A"},
                  {.at = 2499, .kind = Kind::expect, .text = "A"},
                  {.at = 2500, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"A"}},
      {.name = "A, B, then A again: a full wait for the last one",
       .events = {{.at = 0, .kind = Kind::set, .text = "A"},
                  {.at = 500, .kind = Kind::set, .text = "B"},
                  {.at = 1000, .kind = Kind::set, .text = "A"},
                  {.at = 2500, .kind = Kind::expect, .text = "A"},
                  {.at = 3499, .kind = Kind::expect, .text = "A"},
                  {.at = 3500, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"A", "B", "A"}},
      {.name = "the empty text is a text like any other",
       .events = {{.at = 0, .kind = Kind::set, .text = ""},
                  {.at = 2499, .kind = Kind::expect, .text = ""},
                  {.at = 2500, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {""}},
      {.name = "the caller's own none before expiry, then a new text waits afresh",
       .events = {{.at = 0, .kind = Kind::set, .text = "A"},
                  {.at = 2000, .kind = Kind::set, .text = std::nullopt},
                  {.at = 2200, .kind = Kind::set, .text = "A"},
                  {.at = 4699, .kind = Kind::expect, .text = "A"},
                  {.at = 4700, .kind = Kind::expect, .text = std::nullopt}},
       .announced = {"A", "A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The list lives in the fixture and would otherwise carry over from the row before. Clock,
    // widget and message are local, so each row starts at time zero.
    alerts_.clear();
    test_support::ManualFennClock clock;
    QWidget content;
    content.resize(400, 240);
    FennToastMessage message;
    // Listening has to start before the first event, or the text set at 0 ms would be missed.
    listen(fennToast(&content, &message, clock));
    for (const Event& event : c.events) {
      // Turns the absolute time into a step: events at 0, 1000 and 2499 advance the clock by 0,
      // 1000 and 1499. Events must be listed in order of time, or the step would be negative.
      clock.advance(milliseconds(event.at) - clock.now());
      SCOPED_TRACE("at " + std::to_string(event.at) + " ms");
      if (event.kind == Kind::set) {
        message.setText(event.text);
      } else {
        EXPECT_EQ(message.text(), event.text);
      }
    }
    EXPECT_EQ(alerts_, c.announced);
    EXPECT_EQ(clock.waiting(), 0);  // nothing is left waiting once the toast is gone
  }
}

TEST_F(FennToastTest, OwnerGoingAwayClearsTheShownText) {
  {
    auto* content = new QWidget;
    fennToast(content, &message_, clock_);
    message_.setText("Copied");
    // Only 1000 of the 2500 ms have passed, so the text cleared below is due to the deletion and
    // not to expiry.
    clock_.advance(milliseconds(1000));
    delete content;
    EXPECT_EQ(message_.text(), std::nullopt);
    EXPECT_EQ(clock_.waiting(), 0);
  }
  {
    // The caller's text object goes first: the toast hides and waits for nothing.
    auto message = std::make_unique<FennToastMessage>();
    QWidget content;
    // The widget still owns the toast after the message is gone, so this pointer stays valid for
    // the checks.
    FennToast* toast = fennToast(&content, message.get(), clock_);
    message->setText("Copied");
    message.reset();
    EXPECT_TRUE(toast->isHidden());
    EXPECT_EQ(clock_.waiting(), 0);
  }
}

TEST_F(FennToastTest, ATextSetBeforehandShowsAtOnceAndExpires) {
  message_.setText("Ready");
  FennToast* toast = fennToast(&content_, &message_, clock_);
  // isHidden works although the parent window is never shown; isVisible would be false for that
  // reason alone.
  EXPECT_FALSE(toast->isHidden());
  // Full presence right after creation, with no event loop run: a text that was already there does
  // not slide in.
  EXPECT_EQ(toast->presence(), 1);
  // Screen readers find a notification named by the text.
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(toast);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(element->role(), QAccessible::Notification);
  EXPECT_EQ(element->text(QAccessible::Name), "Ready");
  // The wait is counted from the creation of the toast, since the text was set before there was
  // one.
  clock_.advance(FennToast::stay);
  EXPECT_EQ(message_.text(), std::nullopt);
}

TEST_F(FennToastTest, SlidesUpWithMotionAndOnlyFadesWithout) {
  struct Case {
    const char* name;
    bool reduced;
    // With reduced motion the toast fades in but is hidden in the same step that clears the text.
    // With motion it is still up at that point, on its way out.
    bool hiddenRightAfterExpiry;
  };
  const std::vector<Case> cases{
      {.name = "motion", .reduced = false, .hiddenRightAfterExpiry = false},
      {.name = "reduced motion", .reduced = true, .hiddenRightAfterExpiry = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FennMotion::force(c.reduced);
    QWidget content;
    content.resize(400, 240);
    FennToastMessage message;
    FennToast* toast = fennToast(&content, &message, clock_);
    content.show();
    message.setText("Saved");
    ASSERT_FALSE(toast->isHidden());
    EXPECT_TRUE(toast->animating());
    // At presence 1 sliding makes no difference to the frame, so the same resting place serves
    // both cases.
    const QRectF resting = fennToastFrame(content.size(), toast->size(), 1, false);  // where it comes to rest
    // While it comes in, it is either below its resting place (sliding) or already there (fading).
    if (c.reduced) {
      EXPECT_EQ(toast->y(), qRound(resting.y()));
    } else {
      // y grows downwards, so a larger value means the toast is still below its place.
      EXPECT_GT(toast->y(), qRound(resting.y()));
    }
    // The manual clock stands still during this real wait, so the toast cannot expire while it
    // comes in.
    ASSERT_TRUE(waitFor([&] { return !toast->animating(); }));
    EXPECT_EQ(toast->presence(), 1);
    EXPECT_EQ(toast->y(), qRound(resting.y()));

    clock_.advance(FennToast::stay);
    EXPECT_EQ(message.text(), std::nullopt);
    EXPECT_EQ(toast->isHidden(), c.hiddenRightAfterExpiry);
    ASSERT_TRUE(waitFor([&] { return toast->isHidden(); }));
    // The toast keeps its own text apart from the message, which was already cleared above; this
    // one must be none once the toast is hidden.
    EXPECT_EQ(toast->shownText(), std::nullopt);
  }
}

TEST_F(FennToastTest, ReplacingKeepsTheToastUpAndRenamesIt) {
  FennMotion::force(true);
  FennToast* toast = fennToast(&content_, &message_, clock_);
  message_.setText("A short one");
  ASSERT_TRUE(waitFor([&] { return !toast->animating(); }));
  // Measured after the animation has ended, so the later comparison reflects the text and nothing
  // else.
  const int narrow = toast->width();
  message_.setText("A much longer confirmation text");
  EXPECT_FALSE(toast->animating());
  EXPECT_EQ(toast->presence(), 1);
  EXPECT_EQ(toast->shownText(), "A much longer confirmation text");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(toast)->text(QAccessible::Name),
            "A much longer confirmation text");
  EXPECT_GT(toast->width(), narrow);
  // The wider toast has to be centred again. The division is in whole pixels, so a width of 121 in
  // 400 gives x = 139.
  EXPECT_EQ(toast->x(), (content_.width() - toast->width()) / 2);
}

TEST(FennToastLookTest, Geometry) {
  const QSizeF area(400, 240), capsule(120, 32);
  struct Case {
    const char* name;
    double presence;
    bool slides;
    QRectF frame;
  };
  // The capsule is centred at (400 - 120) / 2 = 140. Sliding covers the 50 from y = 190 at rest to
  // 240, the bottom edge, so half presence gives 215. Without sliding, presence leaves the frame
  // alone.
  const std::vector<Case> cases{
      {.name = "in place", .presence = 1, .slides = true, .frame = QRectF(140, 190, 120, 32)},
      {.name = "gone below the bottom edge",
       .presence = 0,
       .slides = true,
       .frame = QRectF(140, 240, 120, 32)},
      {.name = "half way", .presence = 0.5, .slides = true, .frame = QRectF(140, 215, 120, 32)},
      {.name = "fading only", .presence = 0, .slides = false, .frame = QRectF(140, 190, 120, 32)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fennToastFrame(area, capsule, c.presence, c.slides), c.frame);
  }
  // The capsule adds 28 to the width and 16 to the height of the text.
  EXPECT_EQ(fennToastCapsuleSize(QSizeF(80, 16)), QSizeF(108, 32));

  const FennResolved plain{.brand = FennBrands::orvent()},
      strong{.brand = FennBrands::orvent(), .dark = true, .highContrast = true};
  EXPECT_EQ(fennToastLook(plain).fill, plain.fill());
  EXPECT_FALSE(fennToastLook(plain).fill.solid);
  EXPECT_TRUE(fennToastLook(strong).fill.solid);
  // A solid fill is painted in its end colour, so that is the one that has to match the palette.
  EXPECT_EQ(fennToastLook(strong).fill.end, strong.palette().fillEnd);
  EXPECT_EQ(fennToastLook(strong).text, QColor(Qt::white));
}

}  // namespace
}  // namespace solvane
