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
            "- Solvane (pid 4301): build\n"
            "- com.apple.Safari (via runningboardd)\n"
            "- Solvane (via runningboardd)\n"
            "Keeping the display on:\n"
            "- Solvane (pid 4301): build\n"
            "- zoom.us (pid 912): Zoom is in a meeting");
}

TEST(AssertionReaderTest, ParsesOrSkipsSingleLines) {
  struct Case {
    std::string label;
    std::string line;
    std::optional<PowerAssertionInfo> record;
  };
  const std::vector<Case> cases{
      {.label = "tab-indented",
       .line = "\tpid 42(cat): [0x1] 00:00:01 PreventSystemSleep named: \"x\"  \t",
       .record = PowerAssertionInfo{42, "cat", "PreventSystemSleep", "x", "00:00:01"}},
      {.label = "no name marker",
       .line = "pid 42(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = PowerAssertionInfo{42, "cat", "PreventSystemSleep", "", "00:00:01"}},
      {.label = "quotes inside the name are kept up to the last one",
       .line = "pid 42(cat): [0x1] 00:00:01 PreventSystemSleep named: \"say \"hi\" now\" trailing",
       .record = PowerAssertionInfo{42, "cat", "PreventSystemSleep", "say \"hi\" now", "00:00:01"}},
      {.label = "unterminated name runs to the end",
       .line = "pid 42(cat): [0x1] 00:00:01 NoIdleSleep named: \"open",
       .record = PowerAssertionInfo{42, "cat", "NoIdleSleep", "open", "00:00:01"}},
      {.label = "extra blanks between age and type",
       .line = "pid 42(cat): [0x1]    00:00:01    NoIdleSleep   ",
       .record = PowerAssertionInfo{42, "cat", "NoIdleSleep", "", "00:00:01"}},
      {.label = "signed pid",
       .line = "pid +7(x): [a] 1 T",
       .record = PowerAssertionInfo{7, "x", "T", "", "1"}},
      {.label = "negative pid",
       .line = "pid -7(x): [a] 1 T",
       .record = PowerAssertionInfo{-7, "x", "T", "", "1"}},
      {.label = "empty process name",
       .line = "pid 7(): [a] 1 T",
       .record = PowerAssertionInfo{7, "", "T", "", "1"}},
      {.label = "blank before the parenthesis",
       .line = "pid 42 (cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "two blanks after pid",
       .line = "pid  42(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "pid out of 32-bit range",
       .line = "pid 2147483648(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "pid with letters",
       .line = "pid 4x(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "sign alone",
       .line = "pid +(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "two signs",
       .line = "pid +-4(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "empty pid", .line = "pid (cat): [0x1] 00:00:01 PreventSystemSleep", .record = std::nullopt},
      {.label = "closing parenthesis first",
       .line = "pid 4)cat(: [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "no parentheses", .line = "pid 4: [0x1] 00:00:01 PreventSystemSleep", .record = std::nullopt},
      {.label = "no bracket", .line = "pid 4(cat): 00:00:01 PreventSystemSleep", .record = std::nullopt},
      {.label = "only an age", .line = "pid 4(cat): [0x1] 00:00:01", .record = std::nullopt},
      {.label = "tab between age and type is not a blank",
       .line = "pid 4(cat): [0x1] 00:00:01\tPreventSystemSleep",
       .record = std::nullopt},
      {.label = "upper-case PID",
       .line = "PID 4(cat): [0x1] 00:00:01 PreventSystemSleep",
       .record = std::nullopt},
      {.label = "header", .line = "Listed by owning process:", .record = std::nullopt},
      {.label = "continuation",
       .line = "\tTimeout will fire in 180 secs Action=TimeoutActionRelease",
       .record = std::nullopt},
      {.label = "only blanks", .line = "   \t ", .record = std::nullopt},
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
    bool lid = false;
    bool delay = false;
  };
  const std::vector<Case> cases{
      {.label = "powerd's display-on assertion",
       .info = {1, "powerd", "PreventUserIdleSystemSleep", "sleep while display is on", ""},
       .system = false,
       .display = false},
      {.label = "the same type from another process",
       .info = {2, "caffeine", "PreventUserIdleSystemSleep", "while display is on", ""},
       .system = true,
       .display = false},
      {.label = "powerd with another name",
       .info = {1, "powerd", "PreventSystemSleep", "Remote access", ""},
       .system = true,
       .display = false},
      {.label = "the test is case-sensitive",
       .info = {1, "powerd", "NoIdleSleep", "While Display Is On", ""},
       .system = true,
       .display = false},
      {.label = "legacy no-idle type",
       .info = {1, "x", "NoIdleSleepAssertion", "", ""},
       .system = true,
       .display = false},
      {.label = "display",
       .info = {1, "x", "PreventUserIdleDisplaySleep", "", ""},
       .system = false,
       .display = true},
      {.label = "legacy display",
       .info = {1, "x", "NoDisplaySleep", "", ""},
       .system = false,
       .display = true},
      {.label = "type names are exact",
       .info = {1, "x", "preventsystemsleep", "", ""},
       .system = false,
       .display = false},
      {.label = "user activity blocks nothing",
       .info = {1, "x", "UserIsActive", "", ""},
       .system = false,
       .display = false},
      {.label = "the lid lock keeps idle sleep and the display as they are",
       .info = {1, "x", "PreventLidSleep", "", ""},
       .system = false,
       .display = false,
       .lid = true},
      {.label = "a delaying lock prevents nothing",
       .info = {1, "x", "DelaySystemSleep", "", ""},
       .system = false,
       .display = false,
       .delay = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.info.blocksSystemSleep(), c.system);
    EXPECT_EQ(c.info.blocksDisplaySleep(), c.display);
    EXPECT_EQ(c.info.blocksLidSleep(), c.lid);
    EXPECT_EQ(c.info.delaysSleep(), c.delay);
  }
}

TEST(AssertionReaderTest, OnBehalfOf) {
  struct Case {
    std::string process;
    std::string name;
    std::optional<std::string> app;
  };
  const std::vector<Case> cases{
      {.process = "runningboardd",
       .name = "[app<application.com.apple.Music.1234.5678(501)>:1]",
       .app = "com.apple.Music"},
      {.process = "runningboardd", .name = "application.com.apple.Music(501)", .app = "com.apple.Music"},
      {.process = "runningboardd", .name = "application..com..x..(", .app = "com.x"},
      {.process = "runningboardd", .name = "application.12.com.apple.Music(501)", .app = std::nullopt},
      {.process = "runningboardd",
       .name = "application.com.app\u0663.\u0663\u0664.x(",
       .app = "com.app\u0663"},  // Arabic-Indic digits
      {.process = "runningboardd",
       .name = "application.com.x.\u00bd.y(",
       .app = "com.x"},  // a vulgar fraction is numeric
      {.process = "runningboardd", .name = "application.com.apple.Music", .app = std::nullopt},
      {.process = "runningboardd", .name = "app com.apple.Music.1(", .app = std::nullopt},
      {.process = "runningboardd", .name = "Application.com.apple.Music.1(", .app = std::nullopt},
      {.process = "runningboardd", .name = "application.(", .app = std::nullopt},
      {.process = "RunningBoardd", .name = "application.com.apple.Music.1(", .app = std::nullopt},
      {.process = "powerd", .name = "application.com.apple.Music.1(", .app = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.process + " " + c.name);
    PowerAssertionInfo info{1, c.process, "PreventUserIdleSystemSleep", c.name, "00:00:01"};
    EXPECT_EQ(info.onBehalfOf(), c.app);
  }
  // A named application wins over anything in the name.
  PowerAssertionInfo named{
      1,  "runningboardd",  "PreventUserIdleDisplaySleep", "application.com.apple.Music.1(",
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
      {.label = "nothing",
       .records = {},
       .ownPID = std::nullopt,
       .text = "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {.label = "only records that block nothing",
       .records = {{1, "powerd", "PreventUserIdleSystemSleep", "x while display is on", ""},
                   {2, "w", "UserIsActive", "", ""}},
       .ownPID = std::nullopt,
       .text = "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {.label = "display only, no leading line feed",
       .records = {{9, "vlc", "PreventUserIdleDisplaySleep", "", ""}},
       .ownPID = std::nullopt,
       .text = "Keeping the display on:\n- vlc (pid 9)"},
      {.label = "own pid keeps pid and name",
       .records = {{50, "Solvane", "PreventUserIdleSystemSleep", "build", ""}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- Solvane (pid 50): build"},
      {.label = "own pid names the holder Solvane whatever its process",
       .records = {{50, "solvane-app", "NoIdleSleep", "", ""}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- Solvane (pid 50)"},
      {.label = "another pid",
       .records = {{51, "caffeinate", "PreventSystemSleep", "", ""}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- caffeinate (pid 51)"},
      {.label = "runningboardd without an application",
       .records = {{187, "runningboardd", "PreventUserIdleSystemSleep", "daemon<com.apple.x>", ""}},
       .ownPID = std::nullopt,
       .text = "Preventing system sleep:\n- runningboardd (pid 187): daemon<com.apple.x>"},
      {.label = "a session inhibitor names its process, not the application it was taken for",
       .records = {{900, "totem", "PreventUserIdleDisplaySleep", "Playing", "", "org.gnome.Totem"}},
       .ownPID = std::nullopt,
       .text = "Keeping the display on:\n- totem (pid 900): Playing"},
      {.label = "a session that also holds the lid names the lid hold last",
       .records = {{50, "Solvane", "PreventLidSleep", "build", ""},
                   {50, "Solvane", "PreventUserIdleSystemSleep", "build", ""}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- Solvane (pid 50): build\n"
               "Keeping the computer awake with the lid closed:\n- Solvane (pid 50): build"},
      {.label = "a holder that named itself: its name, its process and its reason as given",
       .records = {{2211, "systemd-inhibit", "PreventSystemSleep", "Rendering video", "", std::nullopt,
                    "Video Export"},
                   {77, "backup", "PreventSystemSleep", "Playing audio", "", std::nullopt, "backup"},
                   {78, "importer", "PreventUserIdleSystemSleep", "", "", std::nullopt, ""}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- Video Export (systemd-inhibit, pid 2211): Rendering video\n"
               "- backup (pid 77): Playing audio\n- importer (pid 78)"},
      {.label = "our own hold names Solvane once",
       .records = {{50, "Solvane", "PreventUserIdleSystemSleep", "Solvane: keep awake until 20:43 (30m)", "",
                    std::nullopt, "Solvane"}},
       .ownPID = 50,
       .text = "Preventing system sleep:\n- Solvane (pid 50): keep awake until 20:43 (30m)"},
      {.label = "a lock that only delays sleep is listed apart, after what prevents it",
       .records = {{612, "NetworkManager", "DelaySystemSleep", "turn off networks", "", std::nullopt,
                    "NetworkManager"},
                   {77, "backup", "PreventSystemSleep", "nightly", ""}},
       .ownPID = std::nullopt,
       .text = "Preventing system sleep:\n- backup (pid 77): nightly\n"
               "Delaying sleep briefly (not preventing it):\n- NetworkManager (pid 612): turn off networks"},
      {.label = "only delaying locks: nothing prevents sleep",
       .records = {{612, "NetworkManager", "DelaySystemSleep", "", "", std::nullopt, "NetworkManager"}},
       .ownPID = std::nullopt,
       .text = "Nothing is preventing sleep. The computer will sleep normally when idle.\n"
               "Delaying sleep briefly (not preventing it):\n- NetworkManager (pid 612)"},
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
      {Inhibitor::Source::logind, "idle:sleep:shutdown", 0, "Video Export", "Rendering video", "block", 1000,
       2211, "systemd-inhibit"},
      {Inhibitor::Source::logind, "handle-power-key:handle-suspend-key:handle-lid-switch", 0, "PowerDevil",
       "KDE handles power events", "block", 1000, 95, "org_kde_powerde"},
      {Inhibitor::Source::logind, "handle-lid-switch", 0, "Solvane", "build", "delay", 1000, 4301, "solvane"},
      {Inhibitor::Source::logind, "shutdown", 0, "Unattended Upgrades", "upgrading", "delay", 0, 300,
       "unattended-upgr"},
      {Inhibitor::Source::logind, "idle:handle-lid-switch", 0, "Presenter", "", "block-weak", 1000, 310,
       "presenter"},
      {Inhibitor::Source::gnomeSession, "", 8, "org.gnome.Totem", "Playing", "", 0, 900, "totem"},
      {Inhibitor::Source::gnomeSession, "", 4, "Solvane", "build", "", 0, 4301, "solvane"},
      {Inhibitor::Source::gnomeSession, "", 12, "firefox", "video-playing", "", 0, 0, std::nullopt},
  };
  const std::vector<PowerAssertionInfo> expected{
      // A logind lock keeps the name its holder gave apart from the process.
      {4301, "solvane", "PreventUserIdleSystemSleep", "build", "", std::nullopt, "Solvane"},
      // A delaying sleep lock is listed apart; one that delays only shutdown says nothing of sleep.
      {612, "NetworkManager", "DelaySystemSleep", "turn off networks", "", std::nullopt, "NetworkManager"},
      // One lock, one record, however many kinds of sleep it blocks.
      {77, "backup", "PreventSystemSleep", "nightly", "", std::nullopt, "backup"},
      {80, "gsd-power", "PreventLidSleep", "lid", "", std::nullopt, "gsd-power"},
      {2211, "systemd-inhibit", "PreventSystemSleep", "Rendering video", "", std::nullopt, "Video Export"},
      // A weak block holds like a block.
      {310, "presenter", "PreventUserIdleSystemSleep", "", "", std::nullopt, "Presenter"},
      {310, "presenter", "PreventLidSleep", "", "", std::nullopt, "Presenter"},
      {900, "totem", "PreventUserIdleDisplaySleep", "Playing", "", "org.gnome.Totem"},
      {0, "firefox", "PreventUserIdleDisplaySleep", "video-playing", "", "firefox"},
  };
  EXPECT_EQ(AssertionReader::fromInhibitors(inhibitors), expected);
}

}  // namespace
}  // namespace solvane
