#include "platform/user_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"

namespace solvane::platform {
namespace {

using test_support::DBusMock;
using test_support::PrivateBus;

std::map<std::string, std::string> blank() {
  return {{"DISPLAY", ""},          {"WAYLAND_DISPLAY", ""},     {"XAUTHORITY", ""},
          {"XDG_SESSION_TYPE", ""}, {"XDG_CURRENT_DESKTOP", ""}, {"XDG_SESSION_DESKTOP", ""},
          {"DESKTOP_SESSION", ""},  {"QT_QPA_PLATFORM", ""},     {"QT_QPA_PLATFORMTHEME", ""}};
}

TEST(UserEnvironmentTest, TheDesktopsVariablesArePickedAndTheRestOfTheSessionIsLeft) {
  struct Case {
    const char* name;
    std::vector<std::string> assignments;
    std::optional<std::map<std::string, std::string>> picked;
  };
  auto with = [](std::map<std::string, std::string> values) {
    std::map<std::string, std::string> all = blank();
    for (auto& [name, value] : values) all[name] = value;
    return all;
  };
  const std::vector<Case> cases{
      {"a Wayland session",
       {"HOME=/home/u", "WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland", "XDG_CURRENT_DESKTOP=GNOME",
        "PATH=/usr/bin"},
       with({{"WAYLAND_DISPLAY", "wayland-0"},
             {"XDG_SESSION_TYPE", "wayland"},
             {"XDG_CURRENT_DESKTOP", "GNOME"}})},
      {"an X session",
       {"DISPLAY=:1", "XAUTHORITY=/run/user/1000/gdm/Xauthority", "QT_QPA_PLATFORM=xcb"},
       with(
           {{"DISPLAY", ":1"}, {"XAUTHORITY", "/run/user/1000/gdm/Xauthority"}, {"QT_QPA_PLATFORM", "xcb"}})},
      {"a value holding '='", {"DISPLAY=host:0=x"}, with({{"DISPLAY", "host:0=x"}})},
      {"no desktop yet", {"HOME=/home/u", "XDG_CURRENT_DESKTOP=GNOME"}, std::nullopt},
      {"emptied displays", {"DISPLAY=", "WAYLAND_DISPLAY="}, std::nullopt},
      {"a name that only starts like one", {"DISPLAYX=:1", "garbage"}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(desktopVariables(c.assignments), c.picked) << c.name;
}

TEST(UserEnvironmentTest, TheManagersEnvironmentIsReadFromTheSessionBus) {
  PrivateBus bus;
  EXPECT_EQ(userManagerEnvironment(bus.address()), std::nullopt) << "no manager runs";

  DBusMock systemd(bus, "systemd", "org.freedesktop.systemd1");
  const std::vector<std::string> environment{"WAYLAND_DISPLAY=wayland-1", "LANG=C.UTF-8"};
  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto manager = busProxy(*connection, "org.freedesktop.systemd1", "/org/freedesktop/systemd1");
  manager->callMethod("AddProperty")
      .onInterface("org.freedesktop.DBus.Mock")
      .withArguments(std::string("org.freedesktop.systemd1.Manager"), std::string("Environment"),
                     sdbus::Variant(environment));
  EXPECT_EQ(userManagerEnvironment(bus.address()), environment);
}

}  // namespace
}  // namespace solvane::platform
