#include "platform/gnome_extensions.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <map>

#include "platform/testing/private_bus.h"

namespace solvane::platform {
namespace {

// GNOME Shell's extension service on the private bus, knowing one extension in a given state.
class FakeShell {
 public:
  FakeShell(const std::string& address, std::optional<double> state)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    object_ = sdbus::createObject(*connection_, "/org/gnome/Shell");
    object_->registerMethod("GetExtensionInfo")
        .onInterface("org.gnome.Shell.Extensions")
        .implementedAs([state](const std::string& uuid) {
          std::map<std::string, sdbus::Variant> info;
          // The shell answers an unknown extension with an empty dictionary.
          if (state && uuid == kAppIndicatorExtension) {
            info["uuid"] = sdbus::Variant(uuid);
            info["state"] = sdbus::Variant(*state);
          }
          return info;
        });
    object_->finishRegistration();
    connection_->requestName("org.gnome.Shell");
    connection_->enterEventLoopAsync();
  }
  ~FakeShell() {
    connection_->leaveEventLoop();
    object_.reset();
  }

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
};

TEST(GnomeExtensionsTest, TheShellSaysWhetherTheExtensionRuns) {
  struct Row {
    const char* name;
    std::optional<double> state;
    ExtensionState expected;
  };
  const Row rows[] = {
      {"enabled", 1, ExtensionState::enabled},
      {"disabled", 2, ExtensionState::disabled},
      {"failed to start", 3, ExtensionState::disabled},
      {"not installed", std::nullopt, ExtensionState::unknown},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::PrivateBus bus;
    FakeShell shell(bus.address(), row.state);
    EXPECT_EQ(gnomeExtensionState(kAppIndicatorExtension, bus.address()), row.expected);
  }
}

TEST(GnomeExtensionsTest, NoShellIsUnknown) {
  test_support::PrivateBus bus;
  EXPECT_EQ(gnomeExtensionState(kAppIndicatorExtension, bus.address()), ExtensionState::unknown);
}

}  // namespace
}  // namespace solvane::platform
