/*
 * Checks the menu shown as a window of buttons against the tray menu built from the same model,
 * and then the tray state and the notifications that depend on it. A test makes an AwakeModel
 * through a ModelHarness, builds the widgets on it, changes the model or presses a button, lets
 * settle() run, and reads entries, buttons and counters filled by callbacks. TrayHost is shared by
 * the whole process, so a test that changes it holds a TrayHostScope, which puts the state back
 * when the test ends.
 */
#include "app/windows/menu_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "app/tests/app_test_support.h"
#include "app/tray/menu_bar_extra.h"
#include "app/tray/session_notifier.h"
#include "app/tray/tray_host.h"
#include "platform/testing/fake_desktop_notifications.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

// The window's entries as a person reads them, top to bottom: a button's text without its check
// mark and submenu arrow, "---" for a line.
std::vector<std::string> windowEntries(MenuWindow& window) {
  // Walks the actions rather than the buttons, so an action that got no button shows up as "(no
  // button)" at its place and makes the comparison fail there.
  std::vector<std::string> out;
  for (QAction* action : window.content().actions()) {
    if (action->isSeparator()) {
      out.emplace_back("---");
      continue;
    }
    QPushButton* button = window.button(action->text());
    out.push_back(button != nullptr ? action->text().toStdString() : "(no button)");
  }
  return out;
}

// Writes a separator as "---" just as windowEntries() does, so the two lists can be compared
// element by element.
std::vector<std::string> menuEntries(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions())
    out.push_back(action->isSeparator() ? "---" : action->text().toStdString());
  return out;
}

// An action without the "symbol" property gives an empty string, so separators keep their place
// and the positions of both lists line up.
std::vector<std::string> symbols(const QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* action : menu.actions()) out.push_back(action->property("symbol").toString().toStdString());
  return out;
}

// The menu and the window are built on one model, so a difference between their lists comes from
// how each builds its entries, not from the state they show.
TEST(MenuWindowTest, HoldsWhatTheMenuHoldsAndFollowsTheModelInPlace) {
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, MenuPlatform{});
  MenuWindow window(*model, MenuPlatform{});
  EXPECT_EQ(window.windowTitle(), "Solvane");
  EXPECT_EQ(windowEntries(window), menuEntries(extra.menu()));
  EXPECT_EQ(symbols(window.content()), symbols(extra.menu()));

  // Starting a session changes the set of entries (Stop appears): both are built anew alike.
  model->start();
  settle();
  EXPECT_EQ(windowEntries(window), menuEntries(extra.menu()));
  QPushButton* stop = window.button("Stop Keeping Awake");
  ASSERT_NE(stop, nullptr);

  // A change that keeps the entries updates the same buttons' texts and check marks.
  QPushButton* display = window.button("Keep Display On");
  ASSERT_NE(display, nullptr);
  EXPECT_FALSE(display->text().startsWith(QStringLiteral("✓")));
  model->setKeepDisplayOn(true);
  settle();
  // The same pointer means the button was updated, not replaced. It is found by the plain entry
  // text although its own text now starts with a check mark.
  EXPECT_EQ(window.button("Keep Display On"), display);
  EXPECT_TRUE(display->text().startsWith(QStringLiteral("✓")));
  EXPECT_EQ(window.button("Stop Keeping Awake"), stop);
}

// Each row builds its own model and window, because the row ends with the window closed.
TEST(MenuWindowTest, EntriesWorkAndEscapeOrCtrlWCloseWithoutQuitting) {
  struct Row {
    const char* name;
    QKeySequence keys;
  };
  for (const Row& row :
       {Row{"Escape", QKeySequence(Qt::Key_Escape)}, Row{"Ctrl+W", QKeySequence(Qt::CTRL | Qt::Key_W)}}) {
    SCOPED_TRACE(row.name);
    ModelHarness harness;
    auto model = harness.make();
    int terminated = 0;
    int whyOpened = 0;
    // The first callback counts the openings of the why window and the fourth counts requests to
    // quit; the two between are left empty as no step here needs them.
    MenuWindow window(*model, {[&] { ++whyOpened; }, {}, {}, [&] { ++terminated; }});
    window.present();
    // Qt delivers shortcuts to the active window, so the key sequences below would do nothing
    // before this wait is over.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A submenu's entry starts a session; the window's Stop (and its Ctrl+S) ends it.
    QPushButton* keepAwake = window.button("Keep Awake");
    ASSERT_NE(keepAwake, nullptr);
    ASSERT_NE(keepAwake->menu(), nullptr);
    // trigger() runs the entry without popping up the submenu.
    keepAwake->menu()->actions().front()->trigger();  // "Indefinitely"
    settle();
    EXPECT_TRUE(model->engine().isAwake());
    ASSERT_NE(window.button("Stop Keeping Awake"), nullptr);
    QTest::keySequence(&window, QKeySequence(Qt::CTRL | Qt::Key_S));
    settle();
    EXPECT_FALSE(model->engine().isAwake());
    // The button is looked up by the status line, whose text depends on the session, so the line
    // is read after the stop has settled.
    window.button(QString::fromStdString(model->statusLine()))->click();
    EXPECT_EQ(whyOpened, 1);

    QTest::keySequence(&window, row.keys);
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(terminated, 0);
  }
}

TEST(MenuWindowTest, HintComesAndGoes) {
  ModelHarness harness;
  auto model = harness.make();
  MenuWindow window(*model, MenuPlatform{});
  int clicked = 0;
  window.setHint("Enable it", "Enable", [&] { ++clicked; });
  auto* button = window.findChild<QPushButton*>(QStringLiteral("trayHintButton"));
  ASSERT_NE(button, nullptr);
  button->click();
  EXPECT_EQ(clicked, 1);
  // An empty hint takes the widget out of the window: the search below expects it gone from the
  // children, not just hidden.
  window.setHint(std::nullopt, "", {});
  settle();
  EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("trayHint")), nullptr);
}

// A Wayland platform name is enough without any environment. For "xcb" the environment decides,
// and an empty display name counts as none; "offscreen" stays false even with both variables set.
TEST(TrayHostTest, WaylandSessionFromPlatformAndEnvironment) {
  struct Row {
    const char* platform;
    std::optional<std::string> sessionType;
    std::optional<std::string> waylandDisplay;
    bool wayland;
  };
  const Row rows[] = {
      {"wayland", std::nullopt, std::nullopt, true},
      {"wayland-egl", std::nullopt, std::nullopt, true},
      {"xcb", std::nullopt, std::nullopt, false},
      {"xcb", "x11", std::nullopt, false},
      {"xcb", "wayland", std::nullopt, true},    // Xwayland in a Wayland session
      {"xcb", std::nullopt, "wayland-0", true},  // Xwayland, session type unknown
      {"xcb", std::nullopt, "", false},
      {"offscreen", "wayland", "wayland-0", false},  // no desktop at all
  };
  for (const Row& row : rows) {
    // A missing value prints as "-" and an empty one as nothing, so the "xcb" rows with no display
    // and with an empty display can be told apart in a failure.
    SCOPED_TRACE(std::string(row.platform) + " " + row.sessionType.value_or("-") + " " +
                 row.waylandDisplay.value_or("-"));
    EXPECT_EQ(waylandSession(QString::fromLatin1(row.platform), row.sessionType, row.waylandDisplay),
              row.wayland);
  }
}

// The process-wide tray state, put back as it was after each test.
class TrayHostScope {
 public:
  // Only the Wayland flag is saved; presence and the open-window handler go back to fixed values,
  // no host and no handler.
  TrayHostScope() : wayland_(TrayHost::shared().wayland()) {}
  ~TrayHostScope() {
    TrayHost::shared().setWayland(wayland_);
    TrayHost::shared().setPresent(false);
    // The handler a test sets captures a local variable by reference, so it must not stay behind
    // in the shared object.
    TrayHost::shared().setOpenWindow({});
  }

 private:
  bool wayland_;
};

TEST(TrayHostTest, AHostComingLaterGetsTheIconAndWaylandClicksOpenTheWindow) {
  // Declared first so that it is destroyed last, after the MenuBarExtra that uses the shared
  // state.
  TrayHostScope scope;
  // Starts without a host, so the icon checked further down can only come from the later
  // setPresent(true) on an extra that already exists.
  TrayHost::shared().setPresent(false);
  ModelHarness harness;
  auto model = harness.make();
  MenuBarExtra extra(*model, MenuPlatform{});
  EXPECT_EQ(extra.tray(), nullptr);
  TrayHost::shared().setPresent(true);
  ASSERT_NE(extra.tray(), nullptr);
  EXPECT_FALSE(extra.tray()->icon().isNull());

  int windows = 0;
  TrayHost::shared().setOpenWindow([&] { ++windows; });
  struct Row {
    bool wayland;
    int windowsAfter;
    bool menuOpen;
  };
  // The counter runs on across the rows: the X11 click opens the menu and leaves it at 0, the
  // Wayland click raises it to 1 and leaves the menu closed.
  for (const Row& row : {Row{false, 0, true}, Row{true, 1, false}}) {
    SCOPED_TRACE(row.wayland ? "Wayland" : "X11");
    TrayHost::shared().setWayland(row.wayland);
    extra.activate(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_EQ(windows, row.windowsAfter);
    EXPECT_EQ(extra.menu().isVisible(), row.menuOpen);
    // Closes the menu the X11 row opened; otherwise the Wayland row would find it still visible.
    extra.menu().hide();
    settle();
  }
}

TEST(SessionNotifierTest, StartAndEndNotifyOnlyWithoutATrayEachReplacingTheLast) {
  for (bool tray : {false, true}) {
    SCOPED_TRACE(tray ? "with a tray" : "without a tray");
    ModelHarness harness;
    auto model = harness.make();
    test_support::FakeDesktopNotifications notifications;
    SessionNotifier notifier(*model, notifications, "icon", [tray] { return tray; });
    model->start({.duration = std::chrono::minutes(30)});
    settle();
    // Changes the model while the session goes on. A notification for it would make the count
    // below 3 instead of 2.
    model->setKeepDisplayOn(true);  // a change that is neither start nor end
    settle();
    model->engine().stop(StopReason::userStopped(), model->now());
    settle();
    // Sending may still be under way, so the list is read after the notifier has finished.
    notifier.waitForDone();
    const auto sent = notifications.delivered();
    if (tray) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].title, "Solvane");
    EXPECT_TRUE(sent[0].body.starts_with("Keeping the computer awake until ")) << sent[0].body;
    // For desktop notifications 0 means a new one that takes no other's place.
    EXPECT_EQ(sent[0].replaces, 0U);
    EXPECT_TRUE(sent[1].body.starts_with("Stopped keeping the computer awake: ")) << sent[1].body;
    EXPECT_EQ(sent[1].replaces, 1U) << "the end replaces the start's notification";
  }
}

}  // namespace
}  // namespace solvane
