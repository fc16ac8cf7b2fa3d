// The real tool and app of this build with something other than the user's own small settings file in
// place of Solvane.conf: a FIFO, a symbolic link, another user's file, a 100 MB file. The app refuses
// it for every reader (once, in one line of its log), never waits on it or reads through the link, and
// answers the agent's keep_awake as with the ordinary file, in no more memory than that takes; on a
// desktop (the offscreen platform) and without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/end_to_end/end_to_end_support.h"
#include "engine/mailbox.h"
#include "engine/velk_info.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;

// Kilobytes of one line of /proc/<pid>/status ("VmHWM:   123456 kB"); none when the process is gone.
std::optional<long> statusKilobytes(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return std::nullopt;
}

struct Outcome {
  ProgramRun keep;
  ProgramRun stop;
  long peakKilobytes = 0;
  int refusals = 0;  // log lines refusing the settings file
};

// Starts the app through the tool with `prepare` having made the settings file, and ends it again.
Outcome runWith(bool desktop, const std::function<void(const fs::path& conf)>& prepare) {
  test_support::ScratchFolder root;
  test_support::PrivateBus bus;
  const std::string home = root.path().string();
  QProcessEnvironment environment = test_support::processEnvironment(home, bus.address());
  if (!desktop) environment.remove("QT_QPA_PLATFORM");  // and no display: the app runs headless
  const fs::path conf = root.path() / "config" / VelkInfo::appID / (std::string(VelkInfo::appName) + ".conf");
  fs::create_directories(conf.parent_path());
  prepare(conf);

  Outcome outcome;
  outcome.keep = test_support::run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--reason", "settings"}, environment);
  const Mailbox mailbox{root.path() / "mailbox"};
  const std::optional<AwakeState> state = mailbox.loadState();
  if (state && state->appPID) {
    const pid_t app = static_cast<pid_t>(*state->appPID);
    // The settings are in use: a second call is answered by the same app.
    outcome.stop = test_support::run(SOLVANE_TOOL_PROGRAM, {"stop_keep_awake"}, environment);
    outcome.peakKilobytes = statusKilobytes(app, "VmHWM").value_or(0);
  }
  for (pid_t pid : test_support::appsOn(mailbox.base)) kill(pid, SIGTERM);
  test_support::waitUntil([&] { return test_support::appsOn(mailbox.base).empty(); });
  std::ifstream log(root.path() / "state" / VelkInfo::appID / "app.log");
  for (std::string line; std::getline(log, line);) {
    if (line.find("Solvane will not use " + conf.string() + ": ") != std::string::npos) ++outcome.refusals;
  }
  return outcome;
}

TEST(SettingsFileEndToEndTest, ARefusedSettingsFileNeitherStallsNorIsReadAndCostsNoMemory) {
  // The link's target: a settings file of its own that nothing may read or change. Its access time is
  // put two days back, so any read moves it on (relatime updates an access time older than a day).
  test_support::ScratchFolder elsewhere;
  const fs::path target = elsewhere.path() / "other.conf";
  const std::string targetText = "[General]\nkeepDisplayOn=true\n";
  auto resetTarget = [&] {
    std::ofstream(target, std::ios::trunc) << targetText;
    const timespec old{time(nullptr) - 2 * 24 * 3600, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
  };
  auto accessed = [&] {
    struct stat info{};
    ::stat(target.c_str(), &info);
    return info.st_atim.tv_sec;
  };

  struct Row {
    const char* label;
    std::function<void(const fs::path&)> prepare;
    bool refused;
  };
  const Row rows[] = {
      {.label = "the user's own file",
       .prepare = [](const fs::path& conf) { std::ofstream(conf) << "[General]\nminBattery=15\n"; },
       .refused = false},
      {.label = "a FIFO",
       .prepare = [](const fs::path& conf) { ASSERT_EQ(mkfifo(conf.c_str(), 0600), 0); },
       .refused = true},
      {.label = "a symbolic link",
       .prepare = [&](const fs::path& conf) { fs::create_symlink(target, conf); },
       .refused = true},
      {.label = "another user's file",
       .prepare =
           [](const fs::path& conf) {
             std::ofstream(conf) << "[General]\nminBattery=15\n";
             ASSERT_EQ(chown(conf.c_str(), 65534, 65534), 0);
           },
       .refused = true},
      {.label = "a 100 MB file",
       .prepare =
           [](const fs::path& conf) {
             std::ofstream(conf) << "[General]\nminBattery=15\n";
             fs::resize_file(conf, 100 * 1024 * 1024);
           },
       .refused = true},
  };
  for (bool desktop : {true, false}) {
    long ordinaryPeak = 0;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.label) + (desktop ? ", on a desktop" : ", without a desktop"));
      // Only root may give a file away.
      if (std::string(row.label) == "another user's file" && geteuid() != 0) continue;
      resetTarget();
      const long before = accessed();
      const Outcome outcome = runWith(desktop, row.prepare);
      EXPECT_EQ(outcome.keep.status, 0) << outcome.keep.err;
      EXPECT_TRUE(outcome.keep.out.starts_with("Keeping the computer awake ")) << outcome.keep.out;
      EXPECT_EQ(outcome.stop.status, 0) << outcome.stop.err;
      EXPECT_EQ(outcome.refusals, row.refused ? 1 : 0);
      // The access time first: reading the target here moves it on too.
      EXPECT_EQ(accessed(), before) << "the link's target was read";
      EXPECT_EQ(test_support::readFile(target), targetText);
      ASSERT_GT(outcome.peakKilobytes, 0);
      if (!row.refused) {
        ordinaryPeak = outcome.peakKilobytes;
      } else {
        // Reading the 100 MB file would take a hundred megabytes and more.
        EXPECT_LT(outcome.peakKilobytes, ordinaryPeak + 40 * 1024) << "ordinary: " << ordinaryPeak << " kB";
      }
    }
  }
}

// The scratch folder that holds the settings of a refused file is removed by the next start after a kill.
TEST(SettingsFileEndToEndTest, AKilledAppsScratchSettingsFolderIsRemovedAtTheNextStart) {
  test_support::ScratchFolder root;
  test_support::PrivateBus bus;
  QProcessEnvironment environment = test_support::processEnvironment(root.path().string(), bus.address());
  const fs::path temp = root.path() / "tmp";
  fs::create_directory(temp);
  environment.insert("TMPDIR", QString::fromStdString(temp.string()));
  const fs::path conf = root.path() / "config" / VelkInfo::appID / (std::string(VelkInfo::appName) + ".conf");
  fs::create_directories(conf.parent_path());
  fs::create_symlink(root.path() / "elsewhere.conf", conf);
  const Mailbox mailbox{root.path() / "mailbox"};
  auto scratchFolders = [&] {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  };

  std::vector<std::string> before;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "after the kill");
    ProgramRun keep =
        test_support::run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--duration", "1h"}, environment);
    EXPECT_EQ(keep.status, 0) << keep.err;
    const std::optional<AwakeState> state = mailbox.loadState();
    ASSERT_TRUE(state && state->appPID);
    const std::string prefix = "solvane-settings-" + std::to_string(*state->appPID) + "-";
    const std::vector<std::string> names = scratchFolders();
    ASSERT_EQ(names.size(), 1u) << "the killed app's folder is still there: "
                                << ::testing::PrintToString(names);
    EXPECT_TRUE(names[0].starts_with(prefix)) << names[0];
    EXPECT_NE(names, before);
    before = names;
    // Gone for good, not a zombie still to be reaped.
    kill(*state->appPID, SIGKILL);
    test_support::waitUntil([&] { return kill(*state->appPID, 0) != 0; });
  }
}

}  // namespace
}  // namespace solvane
