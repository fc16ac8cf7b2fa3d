// The tray host: which sessions are Wayland ones, and a host that comes later.
#include "app/tray/tray_host.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QSystemTrayIcon>
#include "app/tests/app_test_support.h"
#include "app/tray/menu_bar_extra.h"

namespace solvane {
namespace {

using test_support::ModelHarness;
using test_support::settle;

// The rows fix an order of precedence. A Wayland platform name is enough by itself; xcb defers to
// the environment, where either a session type of wayland or a non-empty display name will do;
// offscreen stays false even with both set.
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
    SCOPED_TRACE(std::string(row.platform) + " " + row.sessionType.value_or("-") + " " +
                 row.waylandDisplay.value_or("-"));
    EXPECT_EQ(waylandSession(QString::fromLatin1(row.platform), row.sessionType, row.waylandDisplay),
              row.wayland);
  }
}

TEST(TrayHostTest, AHostComingLaterGetsTheIconAndWaylandClicksOpenTheWindow) {
  ModelHarness harness;
  // The host must be absent before the extra is built, so that the icon can only come from the
  // later change of presence.
  harness.host.setPresent(false);
  auto model = harness.make();
  MenuBarExtra extra(*model, harness.host, MenuPlatform{});
  EXPECT_EQ(extra.tray(), nullptr);
  harness.host.setPresent(true);
  ASSERT_NE(extra.tray(), nullptr);
  EXPECT_FALSE(extra.tray()->icon().isNull());

  int windows = 0;
  harness.host.setOpenWindow([&] { ++windows; });
  struct Row {
    bool wayland;
    int windowsAfter;
    bool menuOpen;
  };
  // The window counter is never reset, so the order counts: the X11 click leaves it at 0 and the
  // Wayland click brings it to 1.
  for (const Row& row : {Row{false, 0, true}, Row{true, 1, false}}) {
    SCOPED_TRACE(row.wayland ? "Wayland" : "X11");
    harness.host.setWayland(row.wayland);
    extra.activate(QSystemTrayIcon::Trigger);
    settle();
    EXPECT_EQ(windows, row.windowsAfter);
    EXPECT_EQ(extra.menu().isVisible(), row.menuOpen);
    // Without this the menu opened by the X11 click would still be visible when the Wayland row
    // expects none.
    extra.menu().hide();
    settle();
  }
}

}  // namespace
}  // namespace solvane
