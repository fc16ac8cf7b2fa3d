// The real tool and app of this build, in a temporary home with a private session bus: an agent's
// request starts the app, which answers; the status then reports the session; a second app quits.
// Many requests at once with no app running leave one app that answers them all; files that are not
// files, a hung system bus and an open umask neither stall the programs nor loosen what they create.
// A Vietnamese user's tool answers in English while the app it starts speaks Vietnamese.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/tests/end_to_end/end_to_end_support.h"
#include "engine/mailbox.h"
#include "engine/mailbox_coder.h"
#include "engine/velk_info.h"
#include "platform/sdbus_compat.h"
#include "platform/testing/child_process.h"
#include "platform/testing/private_bus.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ProgramRun;

// A home of its own for the programs: scratch XDG folders and mailbox, a private session bus, no
// system bus. Every app the tool starts there is ended with it: none is our child.
class AppHome {
 public:
  AppHome() : environment_(test_support::processEnvironment(root_.path().string(), bus_.address())) {}
  ~AppHome() {
    for (pid_t pid : apps()) kill(pid, SIGTERM);
    test_support::waitUntil([&] { return apps().empty(); });
  }
  AppHome(const AppHome&) = delete;
  AppHome& operator=(const AppHome&) = delete;

  void set(const char* name, const std::string& value) {
    environment_.insert(name, QString::fromStdString(value));
  }
  void unset(const char* name) { environment_.remove(name); }

  const fs::path& root() const { return root_.path(); }
  const test_support::PrivateBus& bus() const { return bus_; }
  Mailbox mailbox() const { return Mailbox{root_.path() / "mailbox"}; }
  std::set<pid_t> apps() const { return test_support::appsOn(mailbox().base); }

  std::unique_ptr<QProcess> start(const QString& program, const QStringList& arguments) const {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment_);
    process->start(program, arguments);
    return process;
  }
  ProgramRun run(const QString& program, const QStringList& arguments) const {
    return test_support::run(program, arguments, environment_);
  }
  ProgramRun tool(const QStringList& arguments) const { return run(SOLVANE_TOOL_PROGRAM, arguments); }

 private:
  test_support::ScratchFolder root_;
  test_support::PrivateBus bus_;
  QProcessEnvironment environment_;
};

TEST(AppEndToEndTest, AnAgentRequestStartsTheAppAndASecondAppQuits) {
  AppHome home;
  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h"});
  std::optional<AwakeState> state = home.mailbox().loadState();
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_TRUE(keep.out.starts_with("Keeping the computer awake until ")) << keep.out;
  ASSERT_TRUE(state && state->appPID);
  EXPECT_TRUE(state->session);

  ProgramRun status = home.tool({"awake_status"});
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;

  // The first copy owns the app's bus name (taken while it already serves the mailbox, so on a busy
  // machine a moment after the first answer); started from the bundle beside it, the second copy
  // quits by itself and leaves the name where it was.
  const std::string name(VelkInfo::appID);
  EXPECT_TRUE(test_support::waitUntil(
      [&] { return home.bus().ownerProcess(name) == static_cast<uint32_t>(*state->appPID); },
      std::chrono::seconds(10)));
  ProgramRun second = home.run(SOLVANE_APP_PROGRAM, {});
  EXPECT_EQ(second.status, 0);
  // It says that it quits, and nothing of a tray it will never need.
  EXPECT_NE(second.err.find("Solvane is already running: this copy asks it to show itself and quits.\n"),
            std::string::npos)
      << second.err;
  EXPECT_EQ(second.err.find("tray"), std::string::npos) << second.err;
  EXPECT_EQ(kill(*state->appPID, 0), 0);
  EXPECT_EQ(home.bus().ownerProcess(name), static_cast<uint32_t>(*state->appPID));

  // The first copy still serves requests; the second one never touched its state file.
  ProgramRun again = home.tool({"keep_awake", "--duration", "1h"});
  EXPECT_EQ(again.status, 0);
  std::optional<AwakeState> after = home.mailbox().loadState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->appPID, state->appPID);
  EXPECT_TRUE(after->session);
}

// Each caller finds no app and starts one; the first to claim the mailbox serves everybody, the
// others quit, and every caller gets the answer to its own request.
TEST(AppEndToEndTest, RequestsAtOnceWithNoAppRunningLeaveOneAppThatAnswersEach) {
  for (int callers : {2, 5, 20}) {
    SCOPED_TRACE(std::to_string(callers) + " callers");
    AppHome home;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < callers; ++i) {
      running.push_back(
          home.start(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--reason", QString("caller %1").arg(i)}));
    }
    for (int i = 0; i < callers; ++i) {
      ProgramRun done = test_support::finish(*running[i]);
      EXPECT_EQ(done.status, 0) << "caller " << i << ": " << done.err;
      EXPECT_TRUE(done.out.ends_with(" \u2014 caller " + std::to_string(i) + ".\n")) << done.out;
    }
    // The copies that lost the claim end by themselves.
    EXPECT_TRUE(test_support::waitUntil([&] { return home.apps().size() == 1; }, std::chrono::seconds(30)))
        << home.apps().size() << " apps";
    std::optional<AwakeState> state = home.mailbox().loadState();
    ASSERT_TRUE(state && state->appPID);
    EXPECT_EQ(home.apps(), std::set<pid_t>{*state->appPID});
    EXPECT_TRUE(home.mailbox().appIsServing());
    EXPECT_TRUE(fs::is_empty(home.mailbox().inbox()));
    EXPECT_TRUE(fs::is_empty(home.mailbox().outbox())) << "a reply nobody collected";
  }
}

// A flood is worked off with the event loop turning between batches, so a request sent meanwhile is
// answered within the tool's own wait of ten seconds.
TEST(AppEndToEndTest, ARequestSentDuringAFloodOfCommandsIsAnsweredInTime) {
  AppHome home;
  ProgramRun first = home.tool({"keep_awake", "--reason", "before the flood"});
  ASSERT_EQ(first.status, 0) << first.err;
  const Mailbox mailbox = home.mailbox();
  // Written beside the inbox and moved in at once, so the app meets the whole flood on its next tick.
  const fs::path staging = mailbox.base / "staging";
  fs::create_directories(staging);
  constexpr size_t kFlood = 10'000;
  const Date now = currentDate();
  for (size_t i = 0; i < kFlood; ++i) {
    char id[40];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i);
    std::ofstream(staging / (std::string(id) + ".json"))
        << mailbox_coder::encode(VelkCommand{id, "ping", {}, now});
  }
  for (const auto& entry : fs::directory_iterator(staging)) {
    fs::rename(entry.path(), mailbox.inbox() / entry.path().filename());
  }

  ProgramRun stop = home.tool({"stop_keep_awake"});
  EXPECT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out, "Stopped keeping the computer awake.\n");
  EXPECT_TRUE(
      test_support::waitUntil([&] { return fs::is_empty(mailbox.inbox()); }, std::chrono::seconds(60)));
}

// A program the app starts must not inherit the logind lock or anything else of the app's.
TEST(AppEndToEndTest, EveryDescriptorTheAppHoldsIsClosedOnExec) {
  AppHome home;
  test_support::PrivateBus systemBus;
  test_support::DBusMock logind(systemBus, "logind", "org.freedesktop.login1");
  home.set("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
  ProgramRun keep = home.tool({"keep_awake", "--reason", "held"});
  ASSERT_EQ(keep.status, 0) << keep.err;
  std::optional<AwakeState> state = home.mailbox().loadState();
  ASSERT_TRUE(state && state->appPID && state->session);
  ASSERT_FALSE(state->session->holdRefused);

  const fs::path fds = "/proc/" + std::to_string(*state->appPID) + "/fd";
  int looked = 0;
  for (const auto& entry : fs::directory_iterator(fds)) {
    const int fd = std::stoi(entry.path().filename().string());
    if (fd <= STDERR_FILENO) continue;
    std::ifstream info("/proc/" + std::to_string(*state->appPID) + "/fdinfo/" + std::to_string(fd));
    std::string key;
    std::string flags;
    while (info >> key && key != "flags:") info.ignore(1 << 10, '\n');
    info >> flags;
    if (flags.empty()) continue;  // closed meanwhile
    ++looked;
    std::error_code ignored;
    EXPECT_NE(std::stoul(flags, nullptr, 8) & O_CLOEXEC, 0u)
        << fd << " -> " << fs::read_symlink(entry.path(), ignored).string();
  }
  EXPECT_GT(looked, 0);
}

TEST(AppEndToEndTest, FilesThatAreNotFilesStallNeitherTheToolNorTheApp) {
  AppHome home;
  const Mailbox mailbox = home.mailbox();
  const std::string waiting = "6F9619FF-8B86-4D11-B42D-00C04FC964FF";
  fs::create_directories(mailbox.inbox());
  ASSERT_EQ(mkfifo((mailbox.inbox() / (waiting + ".json")).c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(mailbox.stateURL().c_str(), 0600), 0);

  ProgramRun status = home.tool({"awake_status"});
  EXPECT_EQ(status.status, 0) << status.err;
  ProgramRun keep = home.tool({"keep_awake", "--reason", "past the pipes"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_TRUE(keep.out.ends_with(" \u2014 past the pipes.\n")) << keep.out;
  // The pipe in the inbox got an answer instead of freezing the app; the state file is a file again.
  EXPECT_EQ(mailbox.takeReply(waiting), (VelkReply{waiting, false, "Solvane could not read this command."}));
  EXPECT_TRUE(fs::is_regular_file(mailbox.stateURL()));
  EXPECT_TRUE(mailbox.loadState());
}

TEST(AppEndToEndTest, AStoppedSystemBusDoesNotStallTheApp) {
  AppHome home;
  test_support::PrivateBus systemBus;
  test_support::DBusMock logind(systemBus, "logind", "org.freedesktop.login1");
  home.set("DBUS_SYSTEM_BUS_ADDRESS", systemBus.address());
  ProgramRun first = home.tool({"keep_awake", "--reason", "bus running"});
  EXPECT_EQ(first.status, 0) << first.err;

  systemBus.freeze();
  // The hold cannot be taken; the session starts anyway and the answer comes within the tool's wait.
  ProgramRun keep = home.tool({"keep_awake", "--reason", "bus stopped"});
  EXPECT_EQ(keep.status, 0) << keep.err;
  EXPECT_TRUE(keep.out.ends_with(" \u2014 bus stopped.\n")) << keep.out;
  std::optional<AwakeState> state = home.mailbox().loadState();
  ASSERT_TRUE(state && state->session);
  EXPECT_EQ(state->session->request.reason, "bus stopped");
  systemBus.thaw();
}

TEST(AppEndToEndTest, UnderAnOpenUmaskEverythingTheProgramsCreateIsPrivate) {
  AppHome home;
  const mode_t old = umask(0);  // inherited by the tool, and through it by the app
  ProgramRun keep = home.tool({"keep_awake", "--duration", "1h"});
  umask(old);
  EXPECT_EQ(keep.status, 0) << keep.err;
  ASSERT_TRUE(home.mailbox().appIsServing());
  // The app writes its settings file at its first start.
  EXPECT_TRUE(test_support::waitUntil(
      [&] { return fs::exists(home.root() / "config" / "com.fennick.solvane" / "Solvane.conf"); }));
  int looked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(home.root())) {
    const fs::perms mode = entry.symlink_status().permissions() & fs::perms::all;
    SCOPED_TRACE(entry.path().string());
    ++looked;
    if (entry.is_directory()) {
      EXPECT_EQ(mode, fs::perms::owner_all);
    } else {
      EXPECT_EQ(mode & ~(fs::perms::owner_read | fs::perms::owner_write), fs::perms::none);
    }
  }
  EXPECT_GE(looked, 8);  // mailbox, its folders, lock and state, the settings folder and file
}

// With no display, --help and --version still answer at once and start nothing: no app serves the
// mailbox afterwards, and the exit status is 0.
TEST(AppEndToEndTest, HelpAndVersionAnswerAndExitWithoutADisplay) {
  struct Case {
    const char* argument;
    std::string starts;
  };
  const Case cases[] = {
      {"--help", "Usage: Solvane [--headless] [--action=NAME]\n"},
      {"--version", std::string(VelkInfo::appName) + " " + std::string(VelkInfo::version) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    AppHome home;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LANGUAGE"}) home.unset(name);
    home.set("LANG", "C.UTF-8");
    std::unique_ptr<QProcess> app = home.start(SOLVANE_APP_PROGRAM, {c.argument});
    const bool ended = app->waitForFinished(10 * 1000);
    if (!ended) app->kill();
    ASSERT_TRUE(ended) << "the app started instead of answering";
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->exitCode(), 0);
    const std::string out = app->readAllStandardOutput().toStdString();
    EXPECT_TRUE(out.starts_with(c.starts)) << out;
    EXPECT_EQ(app->readAllStandardError().toStdString(), "");
    EXPECT_FALSE(home.mailbox().appIsServing());
  }
}

// The tooltip of the tray icon an app shows as a StatusNotifierItem through the watcher on `bus`: its
// title, the app's accessibility label and status line. Empty until an item has registered.
std::string trayToolTip(const test_support::PrivateBus& bus) {
  try {
    auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
    auto watcher = platform::busProxy(*connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher");
    const auto items = watcher->getProperty("RegisteredStatusNotifierItems")
                           .onInterface("org.kde.StatusNotifierWatcher")
                           .get<std::vector<std::string>>();
    if (items.empty()) return "";
    auto item = platform::busProxy(*connection, items.front(), "/StatusNotifierItem");
    using Pixmap = sdbus::Struct<int32_t, int32_t, std::vector<uint8_t>>;
    const auto tip = item->getProperty("ToolTip")
                         .onInterface("org.kde.StatusNotifierItem")
                         .get<sdbus::Struct<std::string, std::vector<Pixmap>, std::string, std::string>>();
    return std::get<2>(tip);
  } catch (const sdbus::Error&) {
    return "";
  }
}

// Under LANG=vi_VN.UTF-8 the tool's own texts are English, with the clock time in the user's 24 hours
// ("17:30", not "5:30 PM"), as the app writes it. The app it starts inherits the user's environment and
// speaks Vietnamese: its tray icon (a StatusNotifierItem on a virtual X server) says so.
TEST(AppEndToEndTest, AVietnameseUsersToolAnswersInEnglishAndTheAppItStartsSpeaksVietnamese) {
  if (!fs::exists("/usr/bin/Xvfb")) GTEST_SKIP() << "/usr/bin/Xvfb is not installed (scripts/install-deps)";
  test_support::ChildProcess xserver(
      {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}, {},
      true);
  AppHome home;
  test_support::DBusMock watcher(
      home.bus(), SOLVANE_SOURCE_DIR "/app/tests/end_to_end/status_notifier_watcher_template.py",
      "org.kde.StatusNotifierWatcher");
  home.set("DISPLAY", ":" + xserver.firstLine());
  home.set("QT_QPA_PLATFORM", "xcb");
  home.set("LANG", "vi_VN.UTF-8");
  home.unset("LANGUAGE");

  ProgramRun keep = home.tool({"keep_awake", "--duration", "2h"});
  ASSERT_EQ(keep.status, 0) << keep.err;
  ProgramRun status = home.tool({"awake_status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;
  EXPECT_TRUE(std::regex_search(status.out, std::regex("until [0-9]{2}:[0-9]{2} \\("))) << status.out;

  std::string tip;
  EXPECT_TRUE(test_support::waitUntil(
      [&] {
        tip = trayToolTip(home.bus());
        return tip.starts_with("Solvane: đang giữ máy thức");
      },
      std::chrono::seconds(30)))
      << "the tray says: " << tip;
}

}  // namespace
}  // namespace solvane
