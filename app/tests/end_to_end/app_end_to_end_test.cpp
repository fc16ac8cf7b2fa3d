// The real tool and app of this build, in a temporary home with a private session bus: an agent's
// request starts the app, which answers; the status then reports the session; a second app quits.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "engine/mailbox.h"
#include "platform/tests/private_bus.h"

namespace solvane {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
};

ProgramRun run(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  EXPECT_TRUE(process.waitForFinished(60 * 1000)) << program.toStdString();
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString()};
}

// Ends the app the tool started in the background, whatever the test's outcome.
class AppGuard {
 public:
  ~AppGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      testing::waitUntil([&] { return kill(pid_, 0) != 0; });
    }
  }
  void set(pid_t pid) { pid_ = pid; }

 private:
  pid_t pid_ = 0;
};

TEST(AppEndToEndTest, AnAgentRequestStartsTheAppAndASecondAppQuits) {
  testing::TempFolder root;
  testing::PrivateBus bus;
  const std::string home = root.path().string();
  QProcessEnvironment environment;
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (own.contains(name)) environment.insert(name, own.value(name));
  }
  auto set = [&](const char* name, const std::string& value) { environment.insert(name, QString::fromStdString(value)); };
  set("HOME", home);
  set("XDG_CONFIG_HOME", home + "/config");
  set("XDG_DATA_HOME", home + "/data");
  set("XDG_STATE_HOME", home + "/state");
  set("XDG_RUNTIME_DIR", home);
  set("ORVENT_HOME", home + "/mailbox");
  set("ORVENT_DRY_RUN", "1");
  set("DBUS_SESSION_BUS_ADDRESS", bus.address());
  set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home + "/no-system-bus");
  set("QT_QPA_PLATFORM", "offscreen");
  set("LANGUAGE", "en");

  AppGuard guard;
  ProgramRun keep = run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--duration", "2h"}, environment);
  Mailbox mailbox{root.path() / "mailbox"};
  std::optional<AwakeState> state = mailbox.loadState();
  if (state && state->appPID) guard.set(*state->appPID);
  EXPECT_EQ(keep.status, 0);
  EXPECT_TRUE(keep.out.starts_with("Keeping the computer awake until ")) << keep.out;
  ASSERT_TRUE(state && state->appPID);
  EXPECT_TRUE(state->session);

  ProgramRun status = run(SOLVANE_TOOL_PROGRAM, {"awake_status"}, environment);
  EXPECT_EQ(status.status, 0);
  EXPECT_TRUE(status.out.starts_with("Keeping the computer awake until ")) << status.out;

  // Started from the bundle beside the running copy, the second copy quits by itself.
  ProgramRun second = run(SOLVANE_APP_PROGRAM, {}, environment);
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(kill(*state->appPID, 0), 0);

  // The first copy still serves requests (the second one's engine rewrote the state file at its start).
  ProgramRun again = run(SOLVANE_TOOL_PROGRAM, {"keep_awake", "--duration", "1h"}, environment);
  EXPECT_EQ(again.status, 0);
  std::optional<AwakeState> after = mailbox.loadState();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->appPID, state->appPID);
  EXPECT_TRUE(after->session);
}

}  // namespace
}  // namespace solvane
