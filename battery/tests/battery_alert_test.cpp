/*
 * Checks the exact title and body of battery alerts in both languages, and that kinds compare by
 * case as well as level.
 */
#include "battery/battery_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

// The charge and level differ in each case, so swapping them would show: low(20) at 19 must read
// "at 19% (below 20%)". In the last case, a high sample, the title is the sample's but the body is
// that of a real alert.
TEST(BatteryAlertTest, Texts) {
  struct Case {
    BatteryAlert alert;
    bool vietnamese;
    std::string title;
    std::string body;
  };
  const auto low = BatteryAlert::Kind::low;
  const auto high = BatteryAlert::Kind::high;
  const std::vector<Case> cases{
      {.alert = {low(20), 19},
       .vietnamese = false,
       .title = "Battery at 19% (below 20%)",
       .body = "Plug in your computer soon."},
      {.alert = {low(20), 19},
       .vietnamese = true,
       .title = "Pin còn 19% (dưới 20%)",
       .body = "Hãy cắm sạc sớm."},
      {.alert = {high(80), 85},
       .vietnamese = false,
       .title = "Battery charged to 85%",
       .body = "Reached your 80% limit — unplug to reduce battery wear."},
      {.alert = {high(80), 85},
       .vietnamese = true,
       .title = "Pin đã sạc tới 85%",
       .body = "Đã tới mức 80% bạn đặt — rút sạc để pin bền hơn."},
      {.alert = {low(10), 64, true},
       .vietnamese = false,
       .title = "Test: this is how Solvane warns you",
       .body = "When the battery drops below 10%, you'll see this with a reminder to plug in."},
      {.alert = {low(10), 64, true},
       .vietnamese = true,
       .title = "Thử: Solvane sẽ báo bạn như thế này",
       .body = "Khi pin xuống dưới 10%, bạn sẽ thấy thông báo này kèm lời nhắc cắm sạc."},
      {.alert = {high(90), 64, true},
       .vietnamese = false,
       .title = "Test: this is how Solvane warns you",
       .body = "Reached your 90% limit — unplug to reduce battery wear."},
  };
  for (const Case& c : cases) {
    // The body labels a failure because it differs in each case, while sample titles repeat.
    SCOPED_TRACE(c.body);
    // Passing the language keeps the result independent of the user's language, which the default
    // argument would look up.
    EXPECT_EQ(c.alert.title(c.vietnamese), c.title);
    EXPECT_EQ(c.alert.body(c.vietnamese), c.body);
  }
}

TEST(BatteryAlertTest, KindsCompareByCaseAndLevel) {
  EXPECT_EQ(BatteryAlert::Kind::low(20), BatteryAlert::Kind::low(20));
  EXPECT_NE(BatteryAlert::Kind::low(20), BatteryAlert::Kind::low(10));
  // The same level on both sides leaves only the case to tell them apart.
  EXPECT_NE(BatteryAlert::Kind::low(80), BatteryAlert::Kind::high(80));
}

}  // namespace
}  // namespace solvane
