#include "engine/assertion_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace solvane {
namespace {

// What `pmset -g assertions` prints on a MacBook with a video call, a build kept awake by Solvane, an
// app kept awake through runningboardd and a display-on assertion of powerd.
constexpr const char* kPmsetOutput = R"(2024-05-14 10:21:33 +0200 
Assertion status system-wide:
   BackgroundTask                 0
   ApplePushServiceTask           0
   UserIsActive                   1
   PreventUserIdleDisplaySleep    1
   PreventSystemSleep             0
   ExternalMedia                  0
   PreventUserIdleSystemSleep     1
   NetworkClientActive            0
Listed by owning process:
   pid 157(powerd): [0x0000a12b00079a01] 00:10:05 PreventUserIdleSystemSleep named: "Powerd - Prevent sleep while display is on" 
   pid 612(WindowServer): [0x0000a12c000599f2] 00:10:05 UserIsActive named: "com.apple.iohideventsystem.queue.tickle serviceID:10000 name:AppleMultitouchDevice product:Apple Internal Keyboard / Trackpad eventType:11" 
	Timeout will fire in 180 secs Action=TimeoutActionRelease
   pid 4301(Solvane): [0x0000a1b300019bcd] 00:03:41 PreventUserIdleSystemSleep named: "Solvane: build" 
   pid 4301(Solvane): [0x0000a1b300019bce] 00:03:41 PreventUserIdleDisplaySleep named: "Solvane: build" 
   pid 187(runningboardd): [0x0000a1b400019bcf] 00:01:10 PreventUserIdleSystemSleep named: "[app<application.com.apple.Safari.34561234.34561240(501)>:2210] Media playback" 
   pid 187(runningboardd): [0x0000a1b400019bd0] 00:00:20 PreventUserIdleSystemSleep named: "[app<application.com.fennick.solvane.1.2(501)>:4301] background" 
   pid 912(zoom.us): [0x0000a1b500019bd1] 00:25:42 NoDisplaySleepAssertion named: "Zoom is in a meeting" 
Kernel Assertions: 0x4=USB
   id=500  level=255 0x4=USB mod=5/14/24, 9:10 AM description=com.apple.usb.externaldevice.14100000 owner=AppleUSB20XHCIPort
Idle sleep preventers: IODisplayWrangler
)";

TEST(AssertionReaderTest, ParsesPmsetOutput) {
  const std::vector<PowerAssertionInfo> expected{
      {157, "powerd", "PreventUserIdleSystemSleep", "Powerd - Prevent sleep while display is on", "00:10:05"},
      {612, "WindowServer", "UserIsActive",
       "com.apple.iohideventsystem.queue.tickle serviceID:10000 name:AppleMultitouchDevice product:Apple "
       "Internal "
       "Keyboard / Trackpad eventType:11",
       "00:10:05"},
      {4301, "Solvane", "PreventUserIdleSystemSleep", "Solvane: build", "00:03:41"},
      {4301, "Solvane", "PreventUserIdleDisplaySleep", "Solvane: build", "00:03:41"},
      {187, "runningboardd", "PreventUserIdleSystemSleep",
       "[app<application.com.apple.Safari.34561234.34561240(501)>:2210] Media playback", "00:01:10"},
      {187, "runningboardd", "PreventUserIdleSystemSleep",
       "[app<application.com.fennick.solvane.1.2(501)>:4301] background", "00:00:20"},
      {912, "zoom.us", "NoDisplaySleepAssertion", "Zoom is in a meeting", "00:25:42"},
  };
  EXPECT_EQ(AssertionReader::parse(kPmsetOutput), expected);
  EXPECT_EQ(AssertionReader::explain(AssertionReader::parse(kPmsetOutput), 4301),
            "Preventing system sleep:\n"
            "- Solvane (pid 4301): Solvane: build\n"
            "- com.apple.Safari (via runningboardd)\n"
            "- Solvane (via runningboardd)\n"
            "Keeping the display on:\n"
            "- Solvane (pid 4301): Solvane: build\n"
            "- zoom.us (pid 912): Zoom is in a meeting");
}

TEST(AssertionReaderTest, ParsesOrSkipsSingleLines) {
  struct Case {
    std::string label;
    std::string line;
    std::optional<PowerAssertionInfo> record;
  };
  const std::vector<Case> cases{
      {"tab-indented", "\tpid 42(cat): [0x1] 00:00:01 PreventSystemSleep named: \"x\"  \t",
       PowerAssertionInfo{42, "cat", "PreventSystemSleep", "x", "00:00:01"}},
      {"no name marker", "pid 42(cat): [0x1] 00:00:01 PreventSystemSleep",
       PowerAssertionInfo{42, "cat", "PreventSystemSleep", "", "00:00:01"}},
      {"quotes inside the name are kept up to the last one",
       "pid 42(cat): [0x1] 00:00:01 PreventSystemSleep named: \"say \"hi\" now\" trailing",
       PowerAssertionInfo{42, "cat", "PreventSystemSleep", "say \"hi\" now", "00:00:01"}},
      {"unterminated name runs to the end", "pid 42(cat): [0x1] 00:00:01 NoIdleSleep named: \"open",
       PowerAssertionInfo{42, "cat", "NoIdleSleep", "open", "00:00:01"}},
      {"extra blanks between age and type", "pid 42(cat): [0x1]    00:00:01    NoIdleSleep   ",
       PowerAssertionInfo{42, "cat", "NoIdleSleep", "", "00:00:01"}},
      {"signed pid", "pid +7(x): [a] 1 T", PowerAssertionInfo{7, "x", "T", "", "1"}},
      {"negative pid", "pid -7(x): [a] 1 T", PowerAssertionInfo{-7, "x", "T", "", "1"}},
      {"empty process name", "pid 7(): [a] 1 T", PowerAssertionInfo{7, "", "T", "", "1"}},
      {"blank before the parenthesis", "pid 42 (cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"two blanks after pid", "pid  42(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"pid out of 32-bit range", "pid 2147483648(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"pid with letters", "pid 4x(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"sign alone", "pid +(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"two signs", "pid +-4(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"empty pid", "pid (cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"closing parenthesis first", "pid 4)cat(: [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"no parentheses", "pid 4: [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"no bracket", "pid 4(cat): 00:00:01 PreventSystemSleep", std::nullopt},
      {"only an age", "pid 4(cat): [0x1] 00:00:01", std::nullopt},
      {"tab between age and type is not a blank", "pid 4(cat): [0x1] 00:00:01\tPreventSystemSleep",
       std::nullopt},
      {"upper-case PID", "PID 4(cat): [0x1] 00:00:01 PreventSystemSleep", std::nullopt},
      {"header", "Listed by owning process:", std::nullopt},
      {"continuation", "\tTimeout will fire in 180 secs Action=TimeoutActionRelease", std::nullopt},
      {"only blanks", "   \t ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto records = AssertionReader::parse(c.line);
    if (c.record) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0], *c.record);
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
}

TEST(AssertionReaderTest, HostileInputNeitherCrashesNorInventsRecords) {
  constexpr char kBinary[] = "pid 1(\xff\xfe): [\x00] \x80\x81 T named: \"\xc3\"";
  std::string binary(kBinary, sizeof kBinary - 1);
  EXPECT_EQ(AssertionReader::parse(binary).size(), 1u);
  EXPECT_TRUE(AssertionReader::parse("").empty());
  EXPECT_TRUE(AssertionReader::parse("\n\n\n").empty());
  EXPECT_TRUE(AssertionReader::parse("pid ").empty());
  EXPECT_TRUE(AssertionReader::parse(std::string(100000, '(')).empty());
  std::string longName = "pid 9(p): [x] 1 T named: \"" + std::string(100000, 'a') + "\"";
  auto records = AssertionReader::parse(longName);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name.size(), 100000u);
}

TEST(AssertionReaderTest, Judgements) {
  struct Case {
    std::string label;
    PowerAssertionInfo info;
    bool system;
    bool display;
  };
  const std::vector<Case> cases{
      {"powerd's display-on assertion",
       {1, "powerd", "PreventUserIdleSystemSleep", "sleep while display is on", ""},
       false,
       false},
      {"the same type from another process",
       {2, "caffeine", "PreventUserIdleSystemSleep", "while display is on", ""},
       true,
       false},
      {"powerd with another name", {1, "powerd", "PreventSystemSleep", "Remote access", ""}, true, false},
      {"the test is case-sensitive", {1, "powerd", "NoIdleSleep", "While Display Is On", ""}, true, false},
      {"legacy no-idle type", {1, "x", "NoIdleSleepAssertion", "", ""}, true, false},
      {"display", {1, "x", "PreventUserIdleDisplaySleep", "", ""}, false, true},
      {"legacy display", {1, "x", "NoDisplaySleep", "", ""}, false, true},
      {"type names are exact", {1, "x", "preventsystemsleep", "", ""}, false, false},
      {"user activity blocks nothing", {1, "x", "UserIsActive", "", ""}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.info.blocksSystemSleep(), c.system);
    EXPECT_EQ(c.info.blocksDisplaySleep(), c.display);
  }
}

TEST(AssertionReaderTest, OnBehalfOf) {
  struct Case {
    std::string process;
    std::string name;
    std::optional<std::string> app;
  };
  const std::vector<Case> cases{
      {"runningboardd", "[app<application.com.apple.Music.1234.5678(501)>:1]", "com.apple.Music"},
      {"runningboardd", "application.com.apple.Music(501)", "com.apple.Music"},
      {"runningboardd", "application..com..x..(", "com.x"},
      {"runningboardd", "application.12.com.apple.Music(501)", std::nullopt},
      {"runningboardd", "application.com.app\u0663.\u0663\u0664.x(", "com.app\u0663"},  // Arabic-Indic digits
      {"runningboardd", "application.com.x.\u00bd.y(", "com.x"},  // a vulgar fraction is numeric
      {"runningboardd", "application.com.apple.Music", std::nullopt},
      {"runningboardd", "app com.apple.Music.1(", std::nullopt},
      {"runningboardd", "Application.com.apple.Music.1(", std::nullopt},
      {"runningboardd", "application.(", std::nullopt},
      {"RunningBoardd", "application.com.apple.Music.1(", std::nullopt},
      {"powerd", "application.com.apple.Music.1(", std::nullopt},
  };
  for (const Case& c : cases) {
    PowerAssertionInfo info{1, c.process, "PreventUserIdleSystemSleep", c.name, "00:00:01"};
    EXPECT_EQ(info.onBehalfOf(), c.app) << c.process << " " << c.name;
  }
  // A named application wins over anything in the name.
  PowerAssertionInfo named{1, "runningboardd", "PreventUserIdleDisplaySleep", "application.com.apple.Music.1(",
                           "", "org.gnome.Totem"};
  EXPECT_EQ(named.onBehalfOf(), "org.gnome.Totem");
}

TEST(AssertionReaderTest, Explain) {
  struct Case {
    std::string label;
    std::vector<PowerAssertionInfo> records;
    std::optional<int32_t> ownPID;
    std::string text;
  };
  const std::vector<Case> cases{
      {"nothing", {}, std::nullopt,
       "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {"only records that block nothing",
       {{1, "powerd", "PreventUserIdleSystemSleep", "x while display is on", ""},
        {2, "w", "UserIsActive", "", ""}},
       std::nullopt,
       "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {"display only, no leading line feed",
       {{9, "vlc", "PreventUserIdleDisplaySleep", "", ""}},
       std::nullopt,
       "Keeping the display on:\n- vlc (pid 9)"},
      {"own pid keeps pid and name",
       {{50, "Solvane", "PreventUserIdleSystemSleep", "build", ""}},
       50,
       "Preventing system sleep:\n- Solvane (pid 50): build"},
      {"own pid names the holder Solvane whatever its process",
       {{50, "solvane-app", "NoIdleSleep", "", ""}},
       50,
       "Preventing system sleep:\n- Solvane (pid 50)"},
      {"another pid",
       {{51, "caffeinate", "PreventSystemSleep", "", ""}},
       50,
       "Preventing system sleep:\n- caffeinate (pid 51)"},
      {"runningboardd without an application",
       {{187, "runningboardd", "PreventUserIdleSystemSleep", "daemon<com.apple.x>", ""}},
       std::nullopt,
       "Preventing system sleep:\n- runningboardd (pid 187): daemon<com.apple.x>"},
      {"a session inhibitor names its process, not the application it was taken for",
       {{900, "totem", "PreventUserIdleDisplaySleep", "Playing", "", "org.gnome.Totem"}},
       std::nullopt,
       "Keeping the display on:\n- totem (pid 900): Playing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(AssertionReader::explain(c.records, c.ownPID), c.text);
  }
}

TEST(AssertionReaderTest, FromInhibitors) {
  using platform::Inhibitor;
  std::vector<Inhibitor> inhibitors{
      {Inhibitor::Source::logind, "idle", 0, "Solvane", "build", "block", 1000, 4301, "solvane"},
      {Inhibitor::Source::logind, "sleep", 0, "NetworkManager", "turn off networks", "delay", 0, 612,
       "NetworkManager"},
      {Inhibitor::Source::logind, "sleep:idle", 0, "backup", "nightly", "block", 1000, 77, std::nullopt},
      {Inhibitor::Source::logind, "handle-lid-switch:shutdown", 0, "gsd-power", "lid", "block", 1000, 80,
       "gsd-power"},
      {Inhibitor::Source::gnomeSession, "", 8, "org.gnome.Totem", "Playing", "", 0, 900, "totem"},
      {Inhibitor::Source::gnomeSession, "", 4, "Solvane", "build", "", 0, 4301, "solvane"},
      {Inhibitor::Source::gnomeSession, "", 12, "firefox", "video-playing", "", 0, 0, std::nullopt},
  };
  const std::vector<PowerAssertionInfo> expected{
      {4301, "solvane", "PreventUserIdleSystemSleep", "build", ""},
      {77, "backup", "PreventSystemSleep", "nightly", ""},
      {77, "backup", "PreventUserIdleSystemSleep", "nightly", ""},
      {900, "totem", "PreventUserIdleDisplaySleep", "Playing", "", "org.gnome.Totem"},
      {0, "firefox", "PreventUserIdleDisplaySleep", "video-playing", "", "firefox"},
  };
  EXPECT_EQ(AssertionReader::fromInhibitors(inhibitors), expected);
}

}  // namespace
}  // namespace solvane
