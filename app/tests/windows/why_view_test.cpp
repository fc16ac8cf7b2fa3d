/*
 * Checks the text that explains which power holds keep the computer or the screen awake.
 * WhyView::humanText() is tested first, as a table from records, own process id and application
 * lookup to the finished text. The window tests then hand the view a callback that supplies such
 * sources, and count how often it is called to see when the view reads. The last test replaces the
 * made-up records with locks that real processes hold on a private logind, and expects the same
 * wording from them.
 */
#include "app/windows/why_view.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>
#include <filesystem>
#include <map>
#include <memory>

#include "app/tests/app_test_support.h"
#include "interface/fenn_icons.h"
#include "platform/testing/private_logind.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

using std::chrono::minutes;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

// The process id taken for this app's own. The number is also written out inside one record's name
// in the HumanText table, so the two have to be changed together.
constexpr int32_t kOwnPID = 4301;

// Installed applications by identifier, as the desktop entries name them.
std::optional<std::string> installed(const std::string& id) {
  // Anything not in this map counts as not installed, and the text then falls back to the holder's
  // own name: "org.example.Gone" is shown as it is, while "org.gnome.Totem" turns into "Videos".
  static const std::map<std::string, std::string> names{{"org.gnome.Totem", "Videos"},
                                                        {"firefox-esr", "Firefox ESR"}};
  auto found = names.find(id);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

// A hold of this type normally ends up under "Keeping the computer awake", with the process before
// the dash and `name` as the reason after it.
PowerAssertionInfo systemHold(int32_t pid, const std::string& process, const std::string& name) {
  return {pid, process, "PreventUserIdleSystemSleep", name, ""};
}

// The same for the list "Keeping the screen on". `application` is the identifier that installed()
// is asked for; left out, the process name is shown, as with "mpv".
PowerAssertionInfo displayHold(int32_t pid, const std::string& process, const std::string& name,
                               std::optional<std::string> application = std::nullopt) {
  return {pid, process, "PreventUserIdleDisplaySleep", name, "", std::move(application)};
}

// A lock taken with systemd-inhibit --who=... --why=..., as logind lists it.
PowerAssertionInfo inhibitLock(int32_t pid, const std::string& who, const std::string& why) {
  // The process is the tool itself for each such lock, so without a holder name they would all
  // read "systemd-inhibit".
  PowerAssertionInfo lock = systemHold(pid, "systemd-inhibit", why);
  // An empty `who` leaves holderName unset rather than set to "", and the line then falls back to
  // the tool's name.
  if (!who.empty()) lock.holderName = who;
  return lock;
}

// A logind lock that only delays sleep.
PowerAssertionInfo delayLock(int32_t pid, const std::string& who, const std::string& why) {
  PowerAssertionInfo lock = inhibitLock(pid, who, why);
  // The type alone moves a lock to the list of delays; holder and reason are worded as for other
  // locks.
  lock.type = "DelaySystemSleep";
  return lock;
}

// The lists come in a fixed order, whatever the order of the records: what keeps the computer
// awake, what keeps the screen on, then what only delays sleep. Within a list the lines follow the
// records. A list without lines loses its heading too, and when the first two are both empty the
// "nothing" sentence takes their place, even if delays follow.
TEST(WhyViewTest, HumanText) {
  struct Case {
    const char* label;
    // Not every record becomes a line. The "powerd" one has the same type as the "backup" ones but
    // is left out, so the type alone does not decide.
    std::vector<PowerAssertionInfo> records;
    bool vietnamese = false;
    // The whole expected output, compared exactly, so blank lines between the lists and the
    // missing line feed at the end count as well.
    std::string text;
  };
  // Starts the expected text in Vietnamese cases too: humanText() puts the status in as the caller
  // gave it and translates only its own headings and phrases.
  const std::string status = "Solvane: Not keeping awake\n\n";
  // Duplicates are judged by the finished line, not by process or type. In the case with five
  // "backup" records, four belong to the computer's list, from processes 77 and 79 and with two
  // types, and give one line; the fifth holds the display and gives its own line there. The three
  // sound servers keep three lines, because "Playing audio", no reason and "Video call" make
  // different texts.
  const std::vector<Case> cases{
      {.label = "nothing",
       .records = {},
       .text = status + "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {.label = "nothing, in Vietnamese",
       .records = {},
       .vietnamese = true,
       .text = status + "Không có gì chặn ngủ. Máy sẽ ngủ bình thường khi không dùng."},
      {.label = "holds that block nothing count as nothing",
       .records = {{157, "powerd", "PreventUserIdleSystemSleep", "Prevent sleep while display is on", ""},
                   {612, "WindowServer", "UserIsActive", "tickle", ""}},
       .text = status + "Nothing is preventing sleep. The computer will sleep normally when idle."},
      {.label = "only display: no system heading",
       .records = {displayHold(900, "mpv", "Watching a film")},
       .text = status + "Keeping the screen on:\n\u2022 mpv \u2014 Watching a film"},
      {.label = "only system: trailing line feeds trimmed",
       .records = {systemHold(77, "backup", "nightly"), {78, "packagekitd", "PreventSystemSleep", "", ""}},
       .text = status + "Keeping the computer awake:\n\u2022 backup \u2014 nightly\n\u2022 packagekitd"},
      {.label = "both, in Vietnamese, with the reasons as their holders gave them",
       .records = {systemHold(80, "transmission-gt", "Downloading torrents"),
                   displayHold(81, "vlc", "Playing Video")},
       .vietnamese = true,
       .text = status + "Đang giữ máy thức:\n\u2022 transmission-gt \u2014 Downloading torrents\n\n"
                        "Đang giữ màn hình sáng:\n\u2022 vlc \u2014 Playing Video"},
      {.label = "identical lines once per list; one holder in both lists shows in both",
       .records = {systemHold(77, "backup", "nightly"),
                   systemHold(77, "backup", "nightly"),
                   systemHold(79, "backup", "nightly"),
                   displayHold(77, "backup", "nightly"),
                   {77, "backup", "PreventSystemSleep", "nightly", ""}},
       .text = status + "Keeping the computer awake:\n\u2022 backup \u2014 nightly\n\n"
                        "Keeping the screen on:\n\u2022 backup \u2014 nightly"},
      {.label = "our own hold names Solvane once, then what the session waits for",
       .records = {inhibitLock(kOwnPID, "Solvane", "Solvane: keep awake until 20:43 (30m)"),
                   systemHold(kOwnPID, "Solvane", "Solvane: keep awake until downloads finish")},
       .text = status + "Keeping the computer awake:\n\u2022 Solvane \u2014 keep awake until 20:43 (30m)\n"
                        "\u2022 Solvane \u2014 keep awake until downloads finish"},
      {.label = "a hold taken for an installed application shows its name",
       .records = {displayHold(0, "org.gnome.Totem", "Playing a film", "org.gnome.Totem"),
                   displayHold(3120, "firefox-esr", "video-playing", "firefox-esr")},
       .text =
           status +
           "Keeping the screen on:\n\u2022 Videos \u2014 Playing a film\n\u2022 Firefox ESR \u2014 video-playing"},
      {.label = "a hold taken for us, or for an application not installed",
       .records = {displayHold(0, "Solvane", "x", "com.fennick.solvane"),
                   displayHold(0, "org.example.Gone", "", "org.example.Gone"),
                   systemHold(187, "runningboardd",
                              "[app<application.com.fennick.solvane.1.2(501)>:4301] background")},
       .text =
           status +
           "Keeping the computer awake:\n\u2022 Solvane \u2014 [app<application.com.fennick.solvane.1.2(501)>:4301] "
           "background\n\n"
           "Keeping the screen on:\n\u2022 Solvane \u2014 x\n\u2022 org.example.Gone"},
      {.label = "sound servers are the sound output, with the reason they gave",
       .records = {systemHold(1302, "pipewire", "Playing audio"), systemHold(1304, "pulseaudio", ""),
                   systemHold(1305, "pipewire-pulse", "Video call")},
       .text = status + "Keeping the computer awake:\n\u2022 Sound output (an app is playing audio) \u2014 "
                        "Playing audio\n\u2022 Sound output (an app is playing audio)\n"
                        "\u2022 Sound output (an app is playing audio) \u2014 Video call"},
      {.label = "sound output in Vietnamese",
       .records = {systemHold(1302, "pipewire", "")},
       .vietnamese = true,
       .text = status + "Đang giữ máy thức:\n\u2022 Loa / âm thanh (có app đang phát)"},
      {.label = "reasons that speak of video, audio or downloads are shown as given, whoever holds them",
       .records = {systemHold(2212, "caffeinate", "caffeinate -i"),
                   systemHold(2213, "bash", "via Caffeinate"), systemHold(2214, "rhythmbox", "Playing Audio"),
                   systemHold(2215, "wget", "download ISO")},
       .text = status + "Keeping the computer awake:\n\u2022 caffeinate \u2014 caffeinate -i\n"
                        "\u2022 bash \u2014 via Caffeinate\n\u2022 rhythmbox \u2014 Playing Audio\n"
                        "\u2022 wget \u2014 download ISO"},
      {.label = "systemd-inhibit locks by who and why, one line each; without a who, by the tool's name",
       .records = {inhibitLock(2211, "Video Export", "Rendering video"),
                   inhibitLock(2215, "Build", "make -j8 release"), inhibitLock(2216, "", "Playing audio")},
       .text = status + "Keeping the computer awake:\n\u2022 Video Export \u2014 Rendering video\n"
                        "\u2022 Build \u2014 make -j8 release\n\u2022 systemd-inhibit \u2014 Playing audio"},
      {.label = "a stock phrase only for a holder that gave no reason, from what its name says",
       .records = {inhibitLock(2217, "Photo import", ""), inhibitLock(2218, "Audio recorder", " "),
                   displayHold(0, "org.example.VideoWall", "", "org.example.VideoWall"),
                   systemHold(2219, "download-helper", "")},
       .text = status +
               "Keeping the computer awake:\n\u2022 Photo import\n"
               "\u2022 Audio recorder \u2014 playing audio\n\u2022 download-helper \u2014 downloading\n\n"
               "Keeping the screen on:\n\u2022 org.example.VideoWall \u2014 playing video"},
      {.label = "the stock phrases in Vietnamese",
       .records = {inhibitLock(2218, "Audio recorder", ""), systemHold(2219, "download-helper", "")},
       .vietnamese = true,
       .text = status + "Đang giữ máy thức:\n\u2022 Audio recorder \u2014 đang phát âm thanh\n"
                        "\u2022 download-helper \u2014 đang tải"},
      {.label = "a lock that only delays sleep is listed apart, after what prevents it",
       .records = {delayLock(612, "NetworkManager", "Turn off networks"), inhibitLock(2211, "Build", "make")},
       .text = status + "Keeping the computer awake:\n\u2022 Build \u2014 make\n\n"
                        "Delaying sleep briefly (not preventing it):\n\u2022 NetworkManager \u2014 Turn off "
                        "networks"},
      {.label = "only delaying locks: nothing prevents sleep, in Vietnamese",
       .records = {delayLock(612, "NetworkManager", "")},
       .vietnamese = true,
       .text = status + "Không có gì chặn ngủ. Máy sẽ ngủ bình thường khi không dùng.\n\n"
                        "Chỉ hoãn ngủ giây lát (không chặn ngủ):\n\u2022 NetworkManager"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The lookup is passed in with the records, so the result does not depend on what is installed
    // on the machine running the test.
    const WhySources sources{c.records, kOwnPID, installed};
    // A reason that is only blanks counts as none: "Audio recorder" with " " gets "playing audio",
    // drawn from its name. "Photo import" has no such word in its name and stays without a dash. A
    // reason that was given wins over the name, so "download ISO" is shown as it stands.
    EXPECT_EQ(WhyView::humanText("Not keeping awake", sources, AppLanguage(c.vietnamese)), c.text);
  }
}

class WhyViewWindowTest : public ::testing::Test {
 protected:
  // The views are locals of the test bodies and so are already gone here, while the model still
  // exists.
  void TearDown() override { settle(); }

  // What the views call to read the holds. It returns the records as they are at that moment, so a
  // test can change records_ between two reads, and the count tells whether a read took place.
  WhySources sources() {
    ++reads_;
    return {records_, kOwnPID, installed};
  }

  ModelHarness harness_;
  std::unique_ptr<AwakeModel> model_ = harness_.make();
  std::vector<PowerAssertionInfo> records_;
  int reads_ = 0;
};

TEST_F(WhyViewWindowTest, ShowingTicksTheEngineBeforeReadingTheHolds) {
  // A session of 15 minutes; the test later moves the clock 20 minutes past kNow, which puts its
  // end five minutes back.
  model_->start({.duration = std::chrono::minutes(15)});
  records_ = {systemHold(77, "backup", "nightly")};
  WhyView view(*model_, [this] { return sources(); });
  EXPECT_EQ(view.headerLine().toStdString(), model_->statusLine());
  EXPECT_EQ(view.badge().systemImage(), "sun.max.fill");
  // Building the view reads no holds; the header and badge are filled at once, the explanation
  // only on showing.
  EXPECT_TRUE(view.text().isEmpty());

  // The session ran out while the window was closed: the first look already knows.
  harness_.clock = kNow + minutes(20);
  // Nothing has told the engine about the new time yet. Showing the view has to tick it before the
  // text is put together, or the text would open with the status of a session that is already
  // over.
  view.show();
  EXPECT_EQ(reads_, 1);
  EXPECT_FALSE(model_->engine().isAwake());
  EXPECT_EQ(view.text().toStdString(),
            "Solvane: Not keeping awake\n\nKeeping the computer awake:\n\u2022 backup \u2014 nightly");
  EXPECT_EQ(view.headerLine(), "Not keeping awake");
  EXPECT_EQ(view.badge().systemImage(), "moon.zzz");
  EXPECT_EQ(view.windowTitle(), "What's Keeping My Computer Awake");
  EXPECT_EQ(view.size(), QSize(WhyView::defaultWidth, WhyView::defaultHeight));

  // The header follows the model; the explanation waits for Refresh.
  model_->start();
  // Header and badge have changed without a click, while the text below them still tells of the
  // moment it was read.
  EXPECT_EQ(view.headerLine().toStdString(), model_->statusLine());
  EXPECT_EQ(view.badge().systemImage(), "sun.max.fill");
  EXPECT_TRUE(view.text().startsWith("Solvane: Not keeping awake"));
  records_.clear();
  view.refreshButton()->click();
  // Two reads in total, one for showing and one for the click, so starting the session in between
  // caused none.
  EXPECT_EQ(reads_, 2);
  EXPECT_TRUE(
      view.text().startsWith(QString::fromStdString("Solvane: " + model_->statusLine() + "\n\nNothing")));
}

TEST_F(WhyViewWindowTest, RefreshesOnControlRAndTheTextCanBeSelected) {
  WhyView view(*model_, [this] { return sources(); });
  view.show();
  // Ctrl+R is a shortcut of the window and works only while the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  // Fixes the count at one before the key is pressed, so that reaching two can be put down to the
  // shortcut.
  EXPECT_EQ(reads_, 1);
  QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
  // A button's shortcut clicks it a moment later, as the press is shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return reads_ == 2; }));

  auto* text = view.findChild<QPlainTextEdit*>(QStringLiteral("explanation"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  // The flags are tested bit by bit, because others may be set beside them. Selecting has to work
  // by mouse and by keyboard, so that the text can be copied although it can't be edited.
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

TEST_F(WhyViewWindowTest, TheReadOnlyTextShowsNoCaret) {
  records_ = {systemHold(77, "backup", "nightly")};
  WhyView view(*model_, [this] { return sources(); });
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  auto* text = view.findChild<QPlainTextEdit*>(QStringLiteral("explanation"));
  ASSERT_NE(text, nullptr);
  // A caret that never blinks off, so a caret drawn at all is in the picture.
  const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
  QGuiApplication::styleHints()->setCursorFlashTime(0);
  // Sets the caret's place before the first picture, so that both are taken with the cursor at the
  // same position.
  text->moveCursor(QTextCursor::End);
  // The focus has to go to some other widget for the first picture; waiting for the change keeps
  // the grab from coming too early.
  view.refreshButton()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !text->hasFocus(); }));
  // Takes the viewport, not the whole text widget, so a frame that looks different with the focus
  // does not count.
  const QImage unfocused = text->viewport()->grab().toImage();
  text->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return text->hasFocus(); }));
  const QImage focused = text->viewport()->grab().toImage();
  QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
  // Text, size and cursor position are the same in both pictures and only the focus differs, so a
  // caret would show up as a difference.
  EXPECT_EQ(focused, unfocused);
}

// The window over a private logind whose locks real systemd-inhibit processes hold: each lock once,
// in its holder's own words, and what only delays sleep apart.
TEST_F(WhyViewWindowTest, EachLockAppearsOnceInItsHoldersOwnWords) {
  namespace fs = std::filesystem;
  // Skipping leaves the test function at once, before any bus or process is started.
  if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3") ||
      !test_support::InhibitLock::available())
    GTEST_SKIP() << "no dbus-daemon or systemd-inhibit";
  test_support::PrivateLogind logind;
  // Both bus variables point to the private bus while the view reads, so locks held on the
  // machine's own logind stay out of the text. They are declared after the logind and so end
  // before it.
  test_support::ScopedEnvironment systemBus("DBUS_SYSTEM_BUS_ADDRESS", logind.address());
  test_support::ScopedEnvironment sessionBus("DBUS_SESSION_BUS_ADDRESS", logind.address());

  // `options` go to systemd-inhibit, `line` is what the window should make of them, and `delays`
  // says in which of the two lists the line belongs.
  struct Lock {
    std::vector<std::string> options;
    std::string line;
    bool delays = false;
  };
  // The entries vary what a lock can leave out. The first names no --what and takes the tool's
  // default; those without --mode block rather than delay; "Photo import" gives an empty reason
  // and shows only its name. The last entry has to remain last, because its process is the one
  // passed off as this app.
  const std::vector<Lock> locks = {
      {.options = {"--who=Video Export", "--why=Rendering video"},
       .line = "\u2022 Video Export \u2014 Rendering video"},
      {.options = {"--what=idle:sleep", "--who=Nightly backup", "--why=rsync to NAS"},
       .line = "\u2022 Nightly backup \u2014 rsync to NAS"},
      {.options = {"--what=sleep", "--mode=delay", "--who=NetworkManager", "--why=Turn off networks"},
       .line = "\u2022 NetworkManager \u2014 Turn off networks",
       .delays = true},
      {.options = {"--what=idle", "--who=Photo import", "--why="}, .line = "\u2022 Photo import"},
      // Solvane's own, held by the process the window takes for this app.
      {.options = {"--what=idle", "--who=Solvane", "--why=Solvane: keep awake until 20:43 (30m)"},
       .line = "\u2022 Solvane \u2014 keep awake until 20:43 (30m)"},
  };
  // Owns the locks until the end of the test. Declared after the logind, it is also destroyed
  // before it.
  std::vector<std::unique_ptr<test_support::InhibitLock>> held;
  std::string preventing = "Keeping the computer awake:";
  std::string delaying = "Delaying sleep briefly (not preventing it):";
  for (const Lock& lock : locks) {
    // The locks are taken in the order of the table and the expected lines grow in that same
    // order, so the comparison below also covers the order in which holds are listed.
    held.push_back(std::make_unique<test_support::InhibitLock>(logind, lock.options));
    (lock.delays ? delaying : preventing) += "\n" + lock.line;
  }
  // Process of the last lock in the table. Given as the app's own id, it puts that lock in the
  // place of a hold the app took itself, and the expected line has the leading "Solvane: " of the
  // reason removed.
  const int32_t solvane = held.back()->pid();

  // The holds are read when the view asks, not when it is built, so the locks have to be held
  // before show().
  WhyView view(*model_, [&] { return WhySources{AssertionReader::current(), solvane, installed}; });
  view.show();
  // An exact match, so a lock listed twice or one from elsewhere would fail it. "NetworkManager"
  // is third in the table but comes last here, since delays follow everything that prevents sleep.
  EXPECT_EQ(view.text().toStdString(),
            "Solvane: " + model_->statusLine() + "\n\n" + preventing + "\n\n" + delaying);
}

}  // namespace
}  // namespace solvane
