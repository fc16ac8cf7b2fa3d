// The tool and a running app together: a test bundle whose Contents/MacOS holds a copy of the tool
// and, as its app, the engine's test host, so whatever the tool starts is the host, never a real app;
// and the host itself, started on a test's mailbox.
#ifndef SOLVANE_TOOL_TESTS_TOOL_APP_FIXTURE_H_
#define SOLVANE_TOOL_TESTS_TOOL_APP_FIXTURE_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/json_value.h"
#include "platform/bus_module.h"
#include "platform/testing/child_process.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"
#include "tool/tests/tool_process.h"

namespace solvane::test_support {

namespace fs = std::filesystem;

// The test host, started on the test's mailbox and stopped at the end.
class Host {
 public:
  Host(const std::map<std::string, std::string>& environment, const std::string& stateFile) {
    pid_ = test_support::spawnProgram(SOLVANE_TEST_HOST, {SOLVANE_TEST_HOST},
                                      test_support::environmentLines(environment));
    // The engine writes the state file when it starts; only then does the tool see a running app.
    test_support::waitUntil([&] { return fs::exists(stateFile); });
  }
  ~Host() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

 private:
  pid_t pid_ = -1;
};

class ToolAppFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bundle_ = new ScratchFolder;
    fs::path macOS = fs::path(bundle_->path()) / "Test.app/Contents/MacOS";
    fs::create_directories(macOS);
    // A copy, not a link: the tool finds the bundle, and its bus module, from its own resolved path.
    fs::copy_file(SOLVANE_TOOL, macOS / "solvane");
    fs::create_directories((macOS / platform::kBusModuleFile).parent_path());
    fs::copy_file(SOLVANE_BUS_MODULE, macOS / platform::kBusModuleFile);
    fs::create_symlink(SOLVANE_TEST_HOST, macOS / "Solvane");
  }
  static void TearDownTestSuite() {
    delete bundle_;
    bundle_ = nullptr;
  }

  void SetUp() override { environment_ = test_support::toolEnvironment(root_.path()); }

  static std::string tool() { return bundle_->path() / "Test.app/Contents/MacOS/solvane"; }
  std::string stateFile() const { return root_.path() / "mailbox/state.json"; }

  ToolRun run(const std::vector<std::string>& arguments) {
    return test_support::runProgram(tool(), arguments, environment_);
  }

  struct Outcome {
    bool ok = false;
    std::string text;
  };

  // One action through the transport under test: the command line with options, or MCP tools/call
  // with the same arguments as JSON.
  Outcome perform(bool mcp, const std::string& name, const std::vector<std::string>& options,
                  const std::string& json) {
    if (!mcp) {
      std::vector<std::string> arguments = {name};
      arguments.insert(arguments.end(), options.begin(), options.end());
      ToolRun done = run(arguments);
      EXPECT_TRUE(done.exited);
      if (done.status == 0) {
        EXPECT_EQ(done.err, "");
        return {true, done.out};
      }
      EXPECT_EQ(done.out, "");
      return {false, done.err};
    }
    std::string request = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + name +
                          R"(","arguments":)" + json + "}}\n";
    ToolRun done = test_support::runProgram(tool(), {"mcp"}, environment_, request);
    EXPECT_EQ(done.status, 0);
    EXPECT_EQ(done.err, "");
    JSONValue result = *JSONValue::parse(done.out)["result"];
    return {result["isError"] == JSONValue(false), *(*(*result["content"]).asArray())[0]["text"]->asString()};
  }

  JSONValue statusData() {
    ToolRun status = run({"awake_status", "--json"});
    EXPECT_EQ(status.status, 0) << status.err;
    return *JSONValue::parse(status.out)["data"];
  }

  inline static ScratchFolder* bundle_ = nullptr;
  ScratchFolder root_;
  std::map<std::string, std::string> environment_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_TOOL_TESTS_TOOL_APP_FIXTURE_H_
