#include "app/windows/why_view.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <map>

#include "app/tests/app_test_support.h"
#include "interface/fenn_icons.h"

namespace solvane {
namespace {

using std::chrono::minutes;
using test_support::kNow;
using test_support::ModelHarness;
using test_support::settle;

constexpr int32_t kOwnPID = 4301;

// Installed applications by identifier, as the desktop entries name them.
std::optional<std::string> installed(const std::string& id) {
  static const std::map<std::string, std::string> names{{"org.gnome.Totem", "Videos"},
                                                        {"firefox-esr", "Firefox ESR"}};
  auto found = names.find(id);
  if (found == names.end()) return std::nullopt;
  return found->second;
}

PowerAssertionInfo systemHold(int32_t pid, const std::string& process, const std::string& name) {
  return {pid, process, "PreventUserIdleSystemSleep", name, ""};
}

PowerAssertionInfo displayHold(int32_t pid, const std::string& process, const std::string& name,
                               std::optional<std::string> application = std::nullopt) {
  return {pid, process, "PreventUserIdleDisplaySleep", name, "", std::move(application)};
}

// A lock taken with systemd-inhibit --who=... --why=..., as logind lists it.
PowerAssertionInfo inhibitLock(int32_t pid, const std::string& who, const std::string& why) {
  PowerAssertionInfo lock = systemHold(pid, "systemd-inhibit", why);
  if (!who.empty()) lock.holderName = who;
  return lock;
}

TEST(WhyViewTest, HumanText) {
  struct Case {
    const char* label;
    std::vector<PowerAssertionInfo> records;
    bool vietnamese = false;
    std::string text;
  };
  const std::string status = "Solvane: Not keeping awake\n\n";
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
      {.label = "both, in Vietnamese, with the reasons translated",
       .records = {systemHold(80, "transmission-gt", "Downloading torrents"),
                   displayHold(81, "vlc", "Playing Video")},
       .vietnamese = true,
       .text = status + "Đang giữ máy thức:\n\u2022 transmission-gt \u2014 đang tải\n\n"
                        "Đang giữ màn hình sáng:\n\u2022 vlc \u2014 đang phát video"},
      {.label = "identical lines once per list; one holder in both lists shows in both",
       .records = {systemHold(77, "backup", "nightly"),
                   systemHold(77, "backup", "nightly"),
                   systemHold(79, "backup", "nightly"),
                   displayHold(77, "backup", "nightly"),
                   {77, "backup", "PreventSystemSleep", "nightly", ""}},
       .text = status + "Keeping the computer awake:\n\u2022 backup \u2014 nightly\n\n"
                        "Keeping the screen on:\n\u2022 backup \u2014 nightly"},
      {.label = "our own hold is Solvane with the reason from its name",
       .records = {systemHold(kOwnPID, "Solvane", "Solvane: keep awake until downloads finish")},
       .text = status + "Keeping the computer awake:\n\u2022 Solvane \u2014 downloading"},
      {.label = "a hold taken for an installed application shows its name",
       .records = {displayHold(0, "org.gnome.Totem", "Playing a film", "org.gnome.Totem"),
                   displayHold(3120, "firefox-esr", "video-playing", "firefox-esr")},
       .text =
           status +
           "Keeping the screen on:\n\u2022 Videos \u2014 Playing a film\n\u2022 Firefox ESR \u2014 playing video"},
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
      {.label = "sound servers are the sound output, with no detail",
       .records = {systemHold(1302, "pipewire", "Playing audio"), systemHold(1303, "wireplumber", "stream"),
                   systemHold(1304, "pulseaudio", ""), systemHold(1305, "pipewire-pulse", "Video call"),
                   systemHold(90, "coreaudiod", "com.apple.audio.context.preventuseridlesleep")},
       .text = status + "Keeping the computer awake:\n\u2022 Sound output (an app is playing audio)"},
      {.label = "sound output in Vietnamese",
       .records = {systemHold(1302, "pipewire", "Playing audio")},
       .vietnamese = true,
       .text = status + "Đang giữ máy thức:\n\u2022 Loa / âm thanh (có app đang phát)"},
      {.label = "caffeinate by bare name; another process named after caffeinate gets the detail",
       .records = {systemHold(2212, "caffeinate", "caffeinate -i"),
                   systemHold(2213, "bash", "via Caffeinate"),
                   systemHold(2214, "rhythmbox", "Playing Audio")},
       .text =
           status +
           "Keeping the computer awake:\n\u2022 caffeinate\n"
           "\u2022 bash \u2014 caffeinate command (Terminal / script)\n\u2022 rhythmbox \u2014 playing audio"},
      {.label = "systemd-inhibit locks by who and why, one line each; without a who, by the tool's name",
       .records = {inhibitLock(2211, "Nightly backup", "rsync to NAS"),
                   inhibitLock(2215, "Build", "make -j8 release"), inhibitLock(2216, "", "Playing audio")},
       .text = status + "Keeping the computer awake:\n\u2022 Nightly backup \u2014 rsync to NAS\n"
                        "\u2022 Build \u2014 make -j8 release\n\u2022 systemd-inhibit \u2014 playing audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const WhySources sources{c.records, kOwnPID, installed};
    EXPECT_EQ(WhyView::humanText("Not keeping awake", sources, AppLanguage(c.vietnamese)), c.text);
  }
}

class WhyViewWindowTest : public ::testing::Test {
 protected:
  void TearDown() override { settle(); }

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
  model_->start({.duration = std::chrono::minutes(15)});
  records_ = {systemHold(77, "backup", "nightly")};
  WhyView view(*model_, [this] { return sources(); });
  EXPECT_EQ(view.headerLine().toStdString(), model_->statusLine());
  EXPECT_EQ(view.badge().systemImage(), "sun.max.fill");
  EXPECT_TRUE(view.text().isEmpty());

  // The session ran out while the window was closed: the first look already knows.
  harness_.clock = kNow + minutes(20);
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
  EXPECT_EQ(view.headerLine().toStdString(), model_->statusLine());
  EXPECT_EQ(view.badge().systemImage(), "sun.max.fill");
  EXPECT_TRUE(view.text().startsWith("Solvane: Not keeping awake"));
  records_.clear();
  view.refreshButton()->click();
  EXPECT_EQ(reads_, 2);
  EXPECT_TRUE(
      view.text().startsWith(QString::fromStdString("Solvane: " + model_->statusLine() + "\n\nNothing")));
}

TEST_F(WhyViewWindowTest, RefreshesOnControlRAndTheTextCanBeSelected) {
  WhyView view(*model_, [this] { return sources(); });
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  EXPECT_EQ(reads_, 1);
  QTest::keyClick(&view, Qt::Key_R, Qt::ControlModifier);
  // A button's shortcut clicks it a moment later, as the press is shown.
  EXPECT_TRUE(QTest::qWaitFor([&] { return reads_ == 2; }));

  auto* text = view.findChild<QPlainTextEdit*>(QStringLiteral("explanation"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->isReadOnly());
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
}

}  // namespace
}  // namespace solvane
