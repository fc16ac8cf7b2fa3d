// The tool's bus code is the module beside it, loaded only by a command that needs a bus: the
// commands without one load none of the bus libraries, and a tool without its module answers as it
// does where no bus answers. The dynamic loader's own log (LD_DEBUG=libs) tells what was loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/bus_module.h"
#include "platform/testing/scratch_folder.h"
#include "tool/tests/tool_process.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::ToolRun;

constexpr const char* kInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
    "\n";

class ToolBusModuleTest : public ::testing::Test {
 protected:
  ToolRun runLogged(const std::string& tool, const std::vector<std::string>& arguments,
                    std::string_view input = {}) {
    std::map<std::string, std::string> environment = test_support::toolEnvironment(root_.path());
    environment["LD_DEBUG"] = "libs";
    return test_support::runProgram(tool, arguments, environment, input);
  }

  ScratchFolder root_;
};

TEST_F(ToolBusModuleTest, OnlyACommandThatNeedsABusLoadsTheBusLibraries) {
  const std::string module = fs::path(SOLVANE_BUS_MODULE).filename();
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    bool needsBus;
  };
  const std::vector<Case> cases = {
      {{"--version"}, "", false},      {{}, "", false},
      {{"battery_status"}, "", false}, {{"mcp"}, kInitialize, false},
      {{"awake_status"}, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "(usage)" : c.arguments.front());
    ToolRun run = runLogged(SOLVANE_TOOL, c.arguments, c.input);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find(module) != std::string::npos, c.needsBus);
    EXPECT_EQ(run.err.find("libsdbus-c++") != std::string::npos, c.needsBus);
    EXPECT_EQ(run.err.find("libsystemd") != std::string::npos, c.needsBus);
  }
}

TEST_F(ToolBusModuleTest, WithoutItsModuleTheToolAnswersAsWhereNoBusAnswers) {
  ScratchFolder folder;
  const fs::path lone = folder.path() / "solvane";
  fs::copy_file(SOLVANE_TOOL, lone);
  const std::map<std::string, std::string> environment = test_support::toolEnvironment(root_.path());

  ToolRun withModule = test_support::runProgram(SOLVANE_TOOL, {"awake_status"}, environment);
  ToolRun without = test_support::runProgram(lone, {"awake_status"}, environment);
  EXPECT_EQ(without.status, 0);
  EXPECT_EQ(without.out, withModule.out);
  EXPECT_EQ(without.err, "solvane: no D-Bus: " + (folder.path() / platform::kBusModuleFile).string() +
                             ": cannot open shared object file: No such file or directory\n");
}

}  // namespace
}  // namespace solvane
