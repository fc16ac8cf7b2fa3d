// AssertionReader::current() against a private bus: dbusmock's logind on the system bus address and a
// small GNOME session manager mock on the session bus address, both served by one dbus-daemon.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assertion_reader.h"

extern char** environ;

namespace solvane {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kGnomeTemplate = R"(import dbus
BUS_NAME = 'org.gnome.SessionManager'
MAIN_OBJ = '/org/gnome/SessionManager'
MAIN_IFACE = 'org.gnome.SessionManager'
SYSTEM_BUS = False
PREFIX = '/org/gnome/SessionManager/'

def load(mock, parameters):
    mock.AddMethod(MAIN_IFACE, 'GetInhibitors', '', 'ao',
                   'ret = [dbus.ObjectPath(p) for p in ["%sInhibitor1", "%sInhibitor2", "%sInhibitor3"]]'
                   % (PREFIX, PREFIX, PREFIX))
    def inhibitor(path, app, reason, flags, client):
        mock.AddObject(PREFIX + path, 'org.gnome.SessionManager.Inhibitor', {}, [
            ('GetAppId', '', 's', 'ret = %r' % app),
            ('GetReason', '', 's', 'ret = %r' % reason),
            ('GetFlags', '', 'u', 'ret = %d' % flags),
            ('GetClientId', '', 'o', 'ret = dbus.ObjectPath(%r)' % client),
        ])
    inhibitor('Inhibitor1', 'org.gnome.Totem', 'Playing a video', 8, PREFIX + 'Client7')
    inhibitor('Inhibitor2', 'Solvane', 'build', 4, '/')
    inhibitor('Inhibitor3', 'firefox', 'video-playing', 12, '/')
    mock.AddObject(PREFIX + 'Client7', 'org.gnome.SessionManager.Client', {}, [
        ('GetUnixProcessId', '', 'u', 'ret = %d' % parameters['pid']),
    ])
)";

// Sets an environment variable for the test and restores it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A child process started by the test, terminated and reaped by its destructor.
class Child {
 public:
  explicit Child(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The mocks log every call on standard output; the test's own output stays readable without it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class AssertionReaderBusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/dbus-daemon") || !fs::exists("/usr/bin/python3"))
      GTEST_SKIP() << "no dbus-daemon";
    folder_ = fs::temp_directory_path() / ("solvane-bus-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>session</type><listen>unix:path="
        << (folder_ / "bus").string()
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    std::ofstream(folder_ / "gnome_session.py") << kGnomeTemplate;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }

  std::string address() const { return "unix:path=" + (folder_ / "bus").string(); }

  // Starts the bus and the mocks, waiting until both services answer.
  void startServices(std::vector<std::unique_ptr<Child>>& children) {
    children.push_back(std::make_unique<Child>(std::vector<std::string>{
        "/usr/bin/dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(), "--nofork"}));
    ASSERT_TRUE(children.back()->started());
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder_ / "bus"); }));
    children.push_back(std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind"}));
    children.push_back(std::make_unique<Child>(
        std::vector<std::string>{"/usr/bin/python3", "-m", "dbusmock", "--session", "--template",
                                 (folder_ / "gnome_session.py").string(), "--parameters",
                                 "{\"pid\": " + std::to_string(getpid()) + "}"}));
    ASSERT_TRUE(
        waitFor([] { return hasOwner("org.freedesktop.login1") && hasOwner("org.gnome.SessionManager"); }));
  }

  static bool hasOwner(const std::string& name) {
    try {
      auto connection = sdbus::createSystemBusConnection();
      auto proxy = sdbus::createProxy(*connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
      bool owned = false;
      proxy->callMethod("NameHasOwner")
          .onInterface("org.freedesktop.DBus")
          .withArguments(name)
          .storeResultsTo(owned);
      return owned;
    } catch (const sdbus::Error&) {
      return false;
    }
  }

  template <typename Predicate>
  static bool waitFor(Predicate ready) {
    for (auto end = std::chrono::steady_clock::now() + 20s; std::chrono::steady_clock::now() < end;) {
      if (ready()) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  fs::path folder_;
};

TEST_F(AssertionReaderBusTest, ReadsLogindLocksAndGnomeInhibitors) {
  ScopedVariable system("DBUS_SYSTEM_BUS_ADDRESS", address());
  ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", address());
  std::vector<std::unique_ptr<Child>> children;
  startServices(children);
  if (HasFatalFailure()) return;

  auto connection = sdbus::createSystemBusConnection();
  auto logind = sdbus::createProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
  std::vector<sdbus::UnixFd> holds;
  for (auto [what, who, why, mode] : {std::tuple{"idle", "Solvane", "Keeping awake: build", "block"},
                                      std::tuple{"sleep", "NetworkManager", "turn off networks", "delay"},
                                      std::tuple{"sleep:idle", "backup", "nightly", "block"},
                                      std::tuple{"handle-lid-switch", "gsd-power", "lid", "block"}}) {
    sdbus::UnixFd fd;
    logind->callMethod("Inhibit")
        .onInterface("org.freedesktop.login1.Manager")
        .withArguments(std::string(what), std::string(who), std::string(why), std::string(mode))
        .storeResultsTo(fd);
    holds.push_back(std::move(fd));
  }

  // dbusmock reports every lock as held by pid 123456, which normally names no process.
  constexpr int32_t kMockPID = 123456;
  auto mockName = [&](const std::string& who) { return platform::processName(kMockPID).value_or(who); };
  std::string self = platform::processName(static_cast<uint32_t>(getpid())).value_or("");
  ASSERT_FALSE(self.empty());
  const std::vector<PowerAssertionInfo> expected{
      {kMockPID, mockName("Solvane"), "PreventUserIdleSystemSleep", "Keeping awake: build", ""},
      {kMockPID, mockName("backup"), "PreventSystemSleep", "nightly", ""},
      {kMockPID, mockName("backup"), "PreventUserIdleSystemSleep", "nightly", ""},
      {getpid(), self, "PreventUserIdleDisplaySleep", "Playing a video", ""},
      {0, "firefox", "PreventUserIdleDisplaySleep", "video-playing", ""},
  };
  auto records = AssertionReader::current();
  EXPECT_EQ(records, expected);
  EXPECT_TRUE(AssertionReader::explain(records, kMockPID)
                  .starts_with("Preventing system sleep:\n- Solvane (pid 123456): Keeping awake: build\n"));

  holds.clear();  // closing the descriptors releases the locks
  ASSERT_TRUE(waitFor([] { return AssertionReader::current().size() == 2; }));
}

TEST_F(AssertionReaderBusTest, NoBusMeansNoAssertions) {
  ScopedVariable system("DBUS_SYSTEM_BUS_ADDRESS", address());
  ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", address());
  EXPECT_TRUE(AssertionReader::current().empty());
}

TEST_F(AssertionReaderBusTest, BusWithoutTheServicesMeansNoAssertions) {
  ScopedVariable system("DBUS_SYSTEM_BUS_ADDRESS", address());
  ScopedVariable session("DBUS_SESSION_BUS_ADDRESS", address());
  Child bus({"/usr/bin/dbus-daemon", "--config-file=" + (folder_ / "bus.conf").string(), "--nofork"});
  ASSERT_TRUE(waitFor([&] { return fs::exists(folder_ / "bus"); }));
  ASSERT_TRUE(waitFor([] { return !hasOwner("org.freedesktop.login1"); }));
  EXPECT_TRUE(AssertionReader::current().empty());
}

}  // namespace
}  // namespace solvane
