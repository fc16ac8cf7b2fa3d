// Test support for the tests that run this build's real programs: a program run to its end, the apps
// that serve a mailbox, a guard that ends an app the test started in the background, and the
// environment that keeps such an app in a scratch home with its own mailbox, dry-run power, the
// offscreen platform and no system bus.
#ifndef SOLVANE_APP_TESTS_END_TO_END_END_TO_END_SUPPORT_H_
#define SOLVANE_APP_TESTS_END_TO_END_END_TO_END_SUPPORT_H_

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/wait_until.h"

namespace solvane::test_support {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Waits for a started program's end, a minute at most.
inline ProgramRun finish(QProcess& process) {
  EXPECT_TRUE(process.waitForFinished(60 * 1000)) << process.program().toStdString();
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(), process.readAllStandardError().toStdString()};
}

inline ProgramRun run(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, arguments);
  return finish(process);
}

// The app processes of this build that serve `mailbox`, found by their program and environment.
inline std::set<pid_t> appsOn(const std::filesystem::path& mailbox) {
  namespace fs = std::filesystem;
  const fs::path program = fs::canonical(SOLVANE_APP_PROGRAM);
  const std::string marker = "ORVENT_HOME=" + mailbox.string();
  std::set<pid_t> pids;
  std::error_code error;
  for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code gone;
    if (fs::read_symlink(it->path() / "exe", gone) != program) continue;
    std::ifstream environ(it->path() / "environ", std::ios::binary);
    for (std::string entry; std::getline(environ, entry, '\0');) {
      if (entry == marker) pids.insert(static_cast<pid_t>(std::stoi(name)));
    }
  }
  return pids;
}

// Ends the app the test started in the background, whatever the test's outcome.
class AppGuard {
 public:
  ~AppGuard() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitUntil([&] { return kill(pid_, 0) != 0; });
    }
  }
  void set(pid_t pid) { pid_ = pid; }

 private:
  pid_t pid_ = 0;
};

// NAME=value pairs for an app and tool living in `home` and talking on the session bus `busAddress`.
inline std::vector<std::pair<std::string, std::string>> appEnvironment(const std::string& home,
                                                                       const std::string& busAddress) {
  return {
      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/config"},
      {"XDG_DATA_HOME", home + "/data"},
      {"XDG_DATA_DIRS", home + "/no-data"},
      {"XDG_STATE_HOME", home + "/state"},
      {"XDG_RUNTIME_DIR", home},
      {"ORVENT_HOME", home + "/mailbox"},
      {"ORVENT_DRY_RUN", "1"},
      {"DBUS_SESSION_BUS_ADDRESS", busAddress},
      {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home + "/no-system-bus"},
      {"QT_QPA_PLATFORM", "offscreen"},
      {"LANGUAGE", "en"},
  };
}

// The same for QProcess, with the few variables of this process that programs need.
inline QProcessEnvironment processEnvironment(const std::string& home, const std::string& busAddress) {
  QProcessEnvironment environment;
  const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (own.contains(name)) environment.insert(name, own.value(name));
  }
  for (const auto& [name, value] : appEnvironment(home, busAddress)) {
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  }
  return environment;
}

}  // namespace solvane::test_support

#endif  // SOLVANE_APP_TESTS_END_TO_END_END_TO_END_SUPPORT_H_
