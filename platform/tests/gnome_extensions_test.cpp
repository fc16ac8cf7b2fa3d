/*
 * Checks the query and the enabling of a GNOME Shell extension without a real desktop. For the
 * query, FakeShell serves GetExtensionInfo on a private bus from its own event loop; the bus has
 * to exist before the shell and outlive it, so both are locals of the loop body in that order.
 * Enabling is tested through PATH instead: a script under the program's name writes down its
 * arguments, which are read back afterwards.
 */
#include "platform/gnome_extensions.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

// GNOME Shell's extension service on the private bus, knowing one extension in a given state.
class FakeShell {
 public:
  FakeShell(const std::string& address, std::optional<double> state)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    object_ = busObject(*connection_, "/org/gnome/Shell");
    BusInterface(*object_, "org.gnome.Shell.Extensions")
        .method("GetExtensionInfo",
                [state](const std::string& uuid) {
                  std::map<std::string, sdbus::Variant> info;
                  // The shell answers an unknown extension with an empty dictionary.
                  if (state && uuid == kAppIndicatorExtension) {
                    info["uuid"] = sdbus::Variant(uuid);
                    // The state travels as a D-Bus double, not as an integer, so the code that
                    // reads the reply has to take it as one.
                    info["state"] = sdbus::Variant(*state);
                  }
                  return info;
                })
        .publish();
    // The name is requested once the method is published, so a caller that finds the name also
    // finds the method.
    requestBusName(*connection_, "org.gnome.Shell");
    connection_->enterEventLoopAsync();
  }
  // The loop is stopped first, so no handler runs while the object is being removed, and the
  // object goes before the connection it was made on.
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
  // An installed extension that does not run (2 or 3) is told apart from one the shell doesn't
  // know, whose reply carries no state.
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

// The program a user would type, stood in for by a script that records its arguments.
TEST(GnomeExtensionsTest, EnablingRunsGnomeExtensionsAndReportsItsStatus) {
  struct Row {
    const char* name;
    const char* script;  // none: no gnome-extensions in PATH
    bool turnedOn;
  };
  const Row rows[] = {
      {"it succeeds", "exit 0", true},
      {"it fails (the shell refused, or usage)", "exit 1", false},
      {"it is not installed", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test_support::ScratchFolder folder;
    const std::filesystem::path record = folder.path() / "arguments";
    if (row.script) {
      const std::filesystem::path program = folder.path() / "gnome-extensions";
      // printf repeats its format for each argument, which gives one argument per line. The stream
      // is a temporary, closed at the end of the statement, so the script is complete before it is
      // run.
      std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << "'\n"
                             << row.script << "\n";
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    // PATH holds this folder alone, so a gnome-extensions installed on the machine can't be found
    // in the last row.
    test_support::ScopedEnvironment path("PATH", folder.path().string().c_str());
    EXPECT_EQ(enableGnomeExtension(kAppIndicatorExtension), row.turnedOn);
    if (row.script) {
      std::ifstream in(record);
      std::stringstream arguments;
      arguments << in.rdbuf();
      EXPECT_EQ(arguments.str(), "enable\nubuntu-appindicators@ubuntu.com\n");
    }
  }
}

}  // namespace
}  // namespace solvane::platform
