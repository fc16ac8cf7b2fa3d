#include "app/headless_app.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace solvane {
namespace {

TEST(HeadlessReasonTest, NoDisplayOrTheSwitchMakesTheAppHeadlessUnlessQtNeedsNoDisplay) {
  const std::string gone = "neither DISPLAY nor WAYLAND_DISPLAY is set";
  struct Row {
    std::vector<std::string> arguments;
    std::optional<std::string> qtPlatform;
    std::optional<std::string> missing;  // what the probe finds
    std::optional<std::string> reason;
  };
  const Row rows[] = {
      {.arguments = {"Solvane"}, .qtPlatform = std::nullopt, .missing = gone, .reason = gone},
      {.arguments = {"Solvane"}, .qtPlatform = "", .missing = gone, .reason = gone},
      {.arguments = {"Solvane"}, .qtPlatform = std::nullopt, .missing = std::nullopt, .reason = std::nullopt},
      // A platform list that draws only through a display server would end the process too.
      {.arguments = {"Solvane"}, .qtPlatform = "xcb", .missing = gone, .reason = gone},
      {.arguments = {"Solvane"}, .qtPlatform = "wayland-egl;xcb:nograb", .missing = gone, .reason = gone},
      // One that needs no display is Qt's to run, as tests run the app.
      {.arguments = {"Solvane"}, .qtPlatform = "offscreen", .missing = gone, .reason = std::nullopt},
      {.arguments = {"Solvane"}, .qtPlatform = "wayland;offscreen", .missing = gone, .reason = std::nullopt},
      {.arguments = {"Solvane", "--headless"},
       .qtPlatform = std::nullopt,
       .missing = std::nullopt,
       .reason = "--headless"},
      {.arguments = {"Solvane", "--action=keep-awake", "--headless"},
       .qtPlatform = "offscreen",
       .missing = std::nullopt,
       .reason = "--headless"},
      {.arguments = {"Solvane", "--headless=no"},
       .qtPlatform = std::nullopt,
       .missing = std::nullopt,
       .reason = std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.back() + " QT_QPA_PLATFORM=" + row.qtPlatform.value_or("(unset)"));
    int probes = 0;
    const auto probe = [&] {
      ++probes;
      return row.missing;
    };
    EXPECT_EQ(headlessReason(row.arguments, row.qtPlatform, probe), row.reason);
    // The probe connects to the display: not asked when the answer is known without it.
    if (row.reason == "--headless" || row.qtPlatform == "offscreen") {
      EXPECT_EQ(probes, 0);
    }
  }
}

// Xwayland only where GNOME places Wayland windows itself and an X display is there to use instead.
TEST(ChosenDisplayPlatformTest, XwaylandOnGnomeWaylandOnly) {
  struct Row {
    std::optional<std::string> qtPlatform;
    std::optional<std::string> desktop;
    std::optional<std::string> wayland;
    std::optional<std::string> x11;
    std::optional<std::string> chosen;
  };
  const std::vector<Row> rows{
      {std::nullopt, "GNOME", "wayland-0", ":0", "xcb;wayland"},
      {"", "ubuntu:GNOME", "wayland-0", ":1", "xcb;wayland"},
      {std::nullopt, "GNOME-Classic:GNOME", "wayland-0", ":0", "xcb;wayland"},
      {"wayland", "GNOME", "wayland-0", ":0", std::nullopt},
      {std::nullopt, "GNOME", "wayland-0", std::nullopt, std::nullopt},
      {std::nullopt, "GNOME", "wayland-0", "", std::nullopt},
      {std::nullopt, "GNOME", std::nullopt, ":0", std::nullopt},
      {std::nullopt, "KDE", "wayland-0", ":0", std::nullopt},
      {std::nullopt, "sway", "wayland-1", ":0", std::nullopt},
      {std::nullopt, "GNOME-Flashback", "wayland-0", ":0", std::nullopt},
      {std::nullopt, std::nullopt, "wayland-0", ":0", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desktop.value_or("(unset)") + " " + row.qtPlatform.value_or("(unset)"));
    EXPECT_EQ(chosenDisplayPlatform(row.qtPlatform, row.desktop, row.wayland, row.x11), row.chosen);
  }
}

}  // namespace
}  // namespace solvane
