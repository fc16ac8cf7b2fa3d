#include "battery/battery_alert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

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
      {{low(20), 19}, false, "Battery at 19% (below 20%)", "Plug in your computer soon."},
      {{low(20), 19}, true, "Pin còn 19% (dưới 20%)", "Hãy cắm sạc sớm."},
      {{high(80), 85},
       false,
       "Battery charged to 85%",
       "Reached your 80% limit — unplug to reduce battery wear."},
      {{high(80), 85}, true, "Pin đã sạc tới 85%", "Đã tới mức 80% bạn đặt — rút sạc để pin bền hơn."},
      {{low(10), 64, true},
       false,
       "Test: this is how Solvane warns you",
       "When the battery drops below 10%, you'll see this with a reminder to plug in."},
      {{low(10), 64, true},
       true,
       "Thử: Solvane sẽ báo bạn như thế này",
       "Khi pin xuống dưới 10%, bạn sẽ thấy thông báo này kèm lời nhắc cắm sạc."},
      {{high(90), 64, true},
       false,
       "Test: this is how Solvane warns you",
       "Reached your 90% limit — unplug to reduce battery wear."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.alert.title(c.vietnamese), c.title);
    EXPECT_EQ(c.alert.body(c.vietnamese), c.body);
  }
}

TEST(BatteryAlertTest, KindsCompareByCaseAndLevel) {
  EXPECT_EQ(BatteryAlert::Kind::low(20), BatteryAlert::Kind::low(20));
  EXPECT_NE(BatteryAlert::Kind::low(20), BatteryAlert::Kind::low(10));
  EXPECT_NE(BatteryAlert::Kind::low(80), BatteryAlert::Kind::high(80));
}

}  // namespace
}  // namespace solvane
