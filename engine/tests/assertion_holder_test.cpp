#include "engine/assertion_holder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/testing/fake_power_holds.h"

namespace solvane {
namespace {

using ::testing::ElementsAre;

using test_support::FakePowerHolds;

TEST(AssertionHolderTest, HoldTakesDisplayBeforeSystemAndReportsEveryFailure) {
  struct Case {
    bool display;
    std::set<std::string> failing;
    bool result;
    std::vector<std::string> events;  // taking, then the release of whatever was kept
  };
  const Case cases[] = {
      {.display = true,
       .failing = {},
       .result = true,
       .events = {"take display n", "take system n", "release display n", "release system n"}},
      {.display = false, .failing = {}, .result = true, .events = {"take system n", "release system n"}},
      {.display = true,
       .failing = {"system"},
       .result = false,
       .events = {"take display n", "fail system", "release display n"}},
      {.display = true,
       .failing = {"display"},
       .result = false,
       .events = {"fail display", "take system n", "release system n"}},
      {.display = false, .failing = {"system"}, .result = false, .events = {"fail system"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.display ? "display" : "no display") << ", failing "
                                      << ::testing::PrintToString(c.failing));
    FakePowerHolds holds(c.failing);
    AssertionHolder holder(holds);
    EXPECT_EQ(holder.hold(c.display, "n"), c.result);
    holder.release();
    EXPECT_EQ(holds.events, c.events);
  }
}

TEST(AssertionHolderTest, HoldAgainReleasesFirstAndDestructionReleasesTheRest) {
  FakePowerHolds holds;
  {
    AssertionHolder holder(holds);
    holder.release();  // nothing held: nothing happens
    holder.hold(true, "a");
    holder.hold(true, "b");
  }
  EXPECT_THAT(holds.events,
              ElementsAre("take display a", "take system a", "release display a", "release system a",
                          "take display b", "take system b", "release display b", "release system b"));
}

TEST(AssertionHolderTest, ARefusedSystemAssertionIsTakenAgainWithoutTouchingTheDisplay) {
  FakePowerHolds holds({"system"});
  AssertionHolder holder(holds);
  EXPECT_FALSE(holder.hold(true, "n"));
  EXPECT_EQ(holder.systemRefusal(), "no system hold here");
  EXPECT_FALSE(holder.holdSystemAgain("n"));
  EXPECT_EQ(holder.systemRefusal(), "no system hold here");

  holds.failing.clear();
  EXPECT_TRUE(holder.holdSystemAgain("n"));
  EXPECT_EQ(holder.systemRefusal(), std::nullopt);
  EXPECT_TRUE(holder.holdSystemAgain("n"));  // held: nothing more is taken
  holder.release();
  EXPECT_THAT(holds.events, ElementsAre("take display n", "fail system", "fail system", "take system n",
                                        "release display n", "release system n"));
}

}  // namespace
}  // namespace solvane
