// The Linux power holds against a private desktop: a system bus with a mocked logind and a session
// bus with the screen saver's, GNOME's and Plasma's inhibit services, each present only when a test asks for
// it.
#include "platform/power_holds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/subprocess.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The desktop session's inhibit services, served from this process on a private session bus.
class FakeSessionServices {
 public:
  // What one caller passed. The flags stay 0 for the services whose Inhibit takes none, and the
  // defaulted comparison lets a test match whole records.
  struct Inhibit {
    std::string app;
    std::string reason;
    uint32_t flags;
    friend bool operator==(const Inhibit&, const Inhibit&) = default;
  };

  // Sets up only the services asked for, each with its own bus name, object and map, so a missing
  // one looks to callers like a name without an owner. The event loop starts last, when the
  // handlers and the maps they write to are ready.
  FakeSessionServices(const std::string& address, bool screenSaver, bool gnome, bool powerManagement)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    if (screenSaver) {
      requestBusName(*connection_, "org.freedesktop.ScreenSaver");
      screenSaver_ = busObject(*connection_, "/org/freedesktop/ScreenSaver");
      BusInterface(*screenSaver_, "org.freedesktop.ScreenSaver")
          .method("Inhibit",
                  [this](const std::string& app, const std::string& reason) {
                    // The cookie returned here is what the caller has to hand to UnInhibit to end
                    // this entry.
                    return add(screenSaverInhibits_, {app, reason, 0});
                  })
          .method("UnInhibit", [this](const uint32_t& cookie) { remove(screenSaverInhibits_, cookie); })
          .publish();
    }
    if (gnome) {
      requestBusName(*connection_, "org.gnome.SessionManager");
      gnome_ = busObject(*connection_, "/org/gnome/SessionManager");
      // GNOME's interface differs from the other two: Inhibit has a second argument, ignored here,
      // and flags, which are recorded as sent, and the counterpart is spelled "Uninhibit". D-Bus
      // names are case-sensitive, so the spelling matters.
      BusInterface(*gnome_, "org.gnome.SessionManager")
          .method("Inhibit",
                  [this](const std::string& app, const uint32_t&, const std::string& reason,
                         const uint32_t& flags) { return add(gnomeInhibits_, {app, reason, flags}); })
          .method("Uninhibit", [this](const uint32_t& cookie) { remove(gnomeInhibits_, cookie); })
          .publish();
    }
    if (powerManagement) {  // as Plasma's power management serves it
      requestBusName(*connection_, "org.freedesktop.PowerManagement");
      // The object path and the interface end in "Inhibit" while the bus name doesn't, so a caller
      // can't derive one from the other.
      powerManagement_ = busObject(*connection_, "/org/freedesktop/PowerManagement/Inhibit");
      BusInterface(*powerManagement_, "org.freedesktop.PowerManagement.Inhibit")
          .method("Inhibit",
                  [this](const std::string& app, const std::string& reason) {
                    return add(powerManagementInhibits_, {app, reason, 0});
                  })
          .method("UnInhibit", [this](const uint32_t& cookie) { remove(powerManagementInhibits_, cookie); })
          .publish();
    }
    connection_->enterEventLoopAsync();
  }
  // Stops the loop first, so no handler touches an object or a map that is going away. The objects
  // are then removed while their connection still exists.
  ~FakeSessionServices() {
    connection_->leaveEventLoop();
    screenSaver_.reset();
    gnome_.reset();
    powerManagement_.reset();
  }

  // These return copies made under the lock, so a test can compare them while the loop thread
  // takes further calls.
  std::vector<Inhibit> screenSaverInhibits() const { return values(screenSaverInhibits_); }
  std::vector<Inhibit> gnomeInhibits() const { return values(gnomeInhibits_); }
  std::vector<Inhibit> powerManagementInhibits() const { return values(powerManagementInhibits_); }

 private:
  // One counter serves all three maps, so no two services hand out the same cookie, and one given
  // back to the wrong service removes nothing. It is raised before use: the first cookie is 1.
  uint32_t add(std::map<uint32_t, Inhibit>& inhibits, Inhibit inhibit) {
    std::lock_guard lock(mutex_);
    inhibits[++lastCookie_] = std::move(inhibit);
    return lastCookie_;
  }
  // An unknown cookie is ignored without an error; a caller that mixes cookies up shows itself by
  // the entry that stays behind.
  void remove(std::map<uint32_t, Inhibit>& inhibits, uint32_t cookie) {
    std::lock_guard lock(mutex_);
    inhibits.erase(cookie);
  }
  // The map is ordered by cookie, so the result is in the order in which the inhibits were taken,
  // and tests may rely on that.
  std::vector<Inhibit> values(const std::map<uint32_t, Inhibit>& inhibits) const {
    std::lock_guard lock(mutex_);
    std::vector<Inhibit> result;
    for (const auto& [cookie, inhibit] : inhibits) result.push_back(inhibit);
    return result;
  }

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> screenSaver_;
  std::unique_ptr<sdbus::IObject> gnome_;
  std::unique_ptr<sdbus::IObject> powerManagement_;
  // Guards the counter and the three maps, which the event loop thread changes and the test's
  // thread reads. Mutable so that the const accessors can lock it.
  mutable std::mutex mutex_;
  uint32_t lastCookie_ = 0;
  std::map<uint32_t, Inhibit> screenSaverInhibits_;
  std::map<uint32_t, Inhibit> gnomeInhibits_;
  std::map<uint32_t, Inhibit> powerManagementInhibits_;
};

using LogindInhibitor =
    std::tuple<std::string, std::string, std::string, std::string>;  // what, who, why, mode

// A system bus with a mocked logind and a session bus with the desktop's inhibit services, each
// present only when asked for.
class PrivateDesktop {
 public:
  // The defaults describe a GNOME session with logind; Plasma's service has to be asked for.
  struct Services {
    bool logind = true;
    bool screenSaver = true;
    bool gnome = true;
    bool powerManagement = false;
  };

  // The buses start and their addresses go into the environment before anything else. The holds
  // are made last, when the services are up, so that they find this desktop and not the machine's
  // own.
  explicit PrivateDesktop(Services services)
      : systemAddress_("DBUS_SYSTEM_BUS_ADDRESS", systemBus_.address()),
        sessionAddress_("DBUS_SESSION_BUS_ADDRESS", sessionBus_.address()) {
    if (services.logind)
      logind_ = std::make_unique<test_support::DBusMock>(systemBus_, "logind", "org.freedesktop.login1");
    session_ = std::make_unique<FakeSessionServices>(sessionBus_.address(), services.screenSaver,
                                                     services.gnome, services.powerManagement);
    holds_ = makeLinuxPowerHolds();
  }

  PowerHolds& holds() { return *holds_; }
  const FakeSessionServices& session() const { return *session_; }

  // Asks the mock over a new connection each time, so the answer doesn't pass through the holds
  // under test. logind lists what, who, why, mode, user id and process id; the last two are
  // dropped because they change from run to run.
  std::vector<LogindInhibitor> logindInhibitors() const {
    auto connection = sdbus::createSessionBusConnectionWithAddress(systemBus_.address());
    auto proxy = busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
    std::vector<sdbus::Struct<std::string, std::string, std::string, std::string, uint32_t, uint32_t>> listed;
    proxy->callMethod("ListInhibitors").onInterface("org.freedesktop.login1.Manager").storeResultsTo(listed);
    std::vector<LogindInhibitor> result;
    for (const auto& entry : listed) {
      result.emplace_back(entry.get<0>(), entry.get<1>(), entry.get<2>(), entry.get<3>());
    }
    return result;
  }

  // logind notices a closed lock asynchronously.
  bool logindSettlesOn(const std::vector<LogindInhibitor>& expected) const {
    // The whole list is compared, order included, so a leftover or additional lock keeps it from
    // matching.
    return test_support::waitUntil([&] { return logindInhibitors() == expected; });
  }

 private:
  // The order of the members matters: they are destroyed from the last to the first, so the holds
  // are given back while the services still run, and the environment is restored before the buses
  // end.
  test_support::PrivateBus systemBus_;
  test_support::PrivateBus sessionBus_;
  test_support::ScopedEnvironment systemAddress_;
  test_support::ScopedEnvironment sessionAddress_;
  std::unique_ptr<test_support::DBusMock> logind_;
  std::unique_ptr<FakeSessionServices> session_;
  std::unique_ptr<PowerHolds> holds_;
};

// The logind lock that a system hold is expected to take, with the hold's name as its reason.
LogindInhibitor idleLock(const std::string& why) { return {"idle", "Solvane", why, "block"}; }

TEST(PowerHoldsTest, HoldsTakeTheLogindLockAndTheSessionInhibitsUnderTheName) {
  PrivateDesktop desktop({});
  const std::string name = "Solvane: keep awake indefinitely - Nightly build";

  const PowerHold display = desktop.holds().holdDisplay(name);
  const PowerHold system = desktop.holds().holdSystem(name);
  ASSERT_TRUE(display && system);
  // Two holds, yet one entry in each service: the display hold goes to the screen saver alone, the
  // system hold to logind and GNOME. The lists are read without waiting, so a hold has to be in
  // place when the call returns.
  EXPECT_THAT(desktop.logindInhibitors(), ElementsAre(idleLock(name)));
  EXPECT_THAT(desktop.session().screenSaverInhibits(),
              ElementsAre(FakeSessionServices::Inhibit{"Solvane", name, 0}));
  EXPECT_THAT(desktop.session().gnomeInhibits(),
              ElementsAre(FakeSessionServices::Inhibit{"Solvane", name, 4}));
}

// Plasma suspends an idle session itself and lists the holders in its battery applet under their name
// and reason: the system hold is there too, its reason without the holder's name a second time, and
// goes with the hold. The lid hold and the display hold are not Plasma's idle suspend.
TEST(PowerHoldsTest, WherePlasmasInhibitIsServedTheSystemHoldTakesItToo) {
  // Run with and without GNOME's service, so that finding one session service can't keep the hold
  // from using the other.
  for (bool gnome : {false, true}) {
    SCOPED_TRACE(gnome ? "with GNOME's session manager too" : "Plasma alone");
    PrivateDesktop desktop({.logind = true, .screenSaver = true, .gnome = gnome, .powerManagement = true});
    PowerHold lid = desktop.holds().holdLidSwitch("Solvane: keep awake indefinitely");
    PowerHold display = desktop.holds().holdDisplay("Solvane: keep awake indefinitely");
    ASSERT_TRUE(lid && display);
    EXPECT_THAT(desktop.session().powerManagementInhibits(), IsEmpty());

    PowerHold system = desktop.holds().holdSystem("Solvane: keep awake indefinitely - Nightly build");
    ASSERT_TRUE(system);
    EXPECT_THAT(
        desktop.session().powerManagementInhibits(),
        ElementsAre(FakeSessionServices::Inhibit{"Solvane", "keep awake indefinitely - Nightly build", 0}));
    EXPECT_EQ(desktop.session().gnomeInhibits().size(), gnome ? 1U : 0U);
    // A name that is not the product's own prefix goes as it is.
    PowerHold other = desktop.holds().holdSystem("Solvane keep awake");
    ASSERT_TRUE(other);
    // The second hold adds an entry beside the first instead of replacing it. Its text lacks the
    // colon of "Solvane: ", so nothing is cut off.
    EXPECT_THAT(
        desktop.session().powerManagementInhibits(),
        ElementsAre(FakeSessionServices::Inhibit{"Solvane", "keep awake indefinitely - Nightly build", 0},
                    FakeSessionServices::Inhibit{"Solvane", "Solvane keep awake", 0}));

    system.release();
    other.release();
    // Read at once, without a wait: the service must have handled the UnInhibit call by the time
    // release() returns. Only logind's list needs time to settle.
    EXPECT_THAT(desktop.session().powerManagementInhibits(), IsEmpty());
    EXPECT_THAT(desktop.session().gnomeInhibits(), IsEmpty());
  }
  // Without logind there is no system hold, so no inhibit of Plasma's either.
  PrivateDesktop noLogind({.logind = false, .screenSaver = false, .gnome = false, .powerManagement = true});
  EXPECT_FALSE(noLogind.holds().holdSystem("no logind"));
  EXPECT_THAT(noLogind.session().powerManagementInhibits(), IsEmpty());
}

TEST(PowerHoldsTest, HoldsReleasedForOthersLeaveOnlyTheOthers) {
  PrivateDesktop desktop({});
  PowerHold display = desktop.holds().holdDisplay("first");
  PowerHold system = desktop.holds().holdSystem("first");
  ASSERT_TRUE(display && system);
  display.release();
  system.release();
  // Uses the same services under another name, so anything left over from "first" would show up as
  // an additional entry below.
  const PowerHold second = desktop.holds().holdSystem("second");
  ASSERT_TRUE(second);

  EXPECT_TRUE(desktop.logindSettlesOn({idleLock("second")}));
  EXPECT_THAT(desktop.session().screenSaverInhibits(), IsEmpty());
  EXPECT_THAT(desktop.session().gnomeInhibits(),
              ElementsAre(FakeSessionServices::Inhibit{"Solvane", "second", 4}));
}

TEST(PowerHoldsTest, ReleaseAndDestructionGiveEverythingBack) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "released");
    PrivateDesktop desktop({});
    // Kept on the heap so that reset() can destroy the holds at a chosen moment. In the other
    // round they are released first and destroyed at the end of the loop body, before the desktop,
    // so the destructor also meets holds that were already given back.
    auto display = std::make_unique<PowerHold>(desktop.holds().holdDisplay("held"));
    auto system = std::make_unique<PowerHold>(desktop.holds().holdSystem("held"));
    ASSERT_TRUE(*display && *system);
    if (destroy) {
      display.reset();
      system.reset();
    } else {
      display->release();
      system->release();
    }
    EXPECT_TRUE(desktop.logindSettlesOn({}));
    EXPECT_THAT(desktop.session().screenSaverInhibits(), IsEmpty());
    EXPECT_THAT(desktop.session().gnomeInhibits(), IsEmpty());
  }
}

TEST(PowerHoldsTest, MissingScreenSaverFailsOnlyTheDisplayHold) {
  PrivateDesktop desktop({.logind = true, .screenSaver = false, .gnome = false});

  EXPECT_FALSE(desktop.holds().holdDisplay("display too"));
  PowerHold system = desktop.holds().holdSystem("display too");
  EXPECT_TRUE(system);
  // Nothing of the failed display hold is in logind: the one lock belongs to the system hold.
  EXPECT_THAT(desktop.logindInhibitors(), ElementsAre(idleLock("display too")));
  // Without GNOME the logind lock alone is the system hold.
  system.release();
  const PowerHold alone = desktop.holds().holdSystem("system only");
  EXPECT_TRUE(alone);
  // Waits, because the lock of the hold released just before may still be listed for a moment.
  EXPECT_TRUE(desktop.logindSettlesOn({idleLock("system only")}));
}

TEST(PowerHoldsTest, MissingLogindFailsTheSystemHoldAndKeepsNoSessionInhibit) {
  PrivateDesktop desktop({.logind = false, .screenSaver = true, .gnome = true});

  const PowerHold display = desktop.holds().holdDisplay("no logind");
  EXPECT_TRUE(display);
  const PowerHold system = desktop.holds().holdSystem("no logind");
  EXPECT_FALSE(system);
  // The bus's own reason, for the log and the status text.
  EXPECT_THAT(system.refusal(), HasSubstr("org.freedesktop.login1"));
  EXPECT_THAT(desktop.session().screenSaverInhibits(),
              ElementsAre(FakeSessionServices::Inhibit{"Solvane", "no logind", 0}));
  // A system hold needs logind as well as the session's inhibit. When logind is missing, the hold
  // as a whole is refused, and an entry left here would keep the session awake with nobody to give
  // it back.
  EXPECT_THAT(desktop.session().gnomeInhibits(), IsEmpty());
}

TEST(PowerHoldsTest, MissingBusesFailWithoutWaitingForTheCallTimeout) {
  test_support::ScratchFolder folder;
  // The socket would lie in an empty scratch folder, so there is nothing to connect to.
  const std::string nowhere = "unix:path=" + (folder.path() / "no-bus").string();
  test_support::ScopedEnvironment system("DBUS_SYSTEM_BUS_ADDRESS", nowhere);
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", nowhere);
  const auto timeout = std::chrono::seconds(2);
  auto holds = makeLinuxPowerHolds(timeout);

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(holds->holdDisplay("nobody listens"));
  const PowerHold held = holds->holdSystem("nobody listens");
  EXPECT_FALSE(held);
  EXPECT_FALSE(held.refusal().empty());
  // Both attempts together have to take less than the 2 seconds allowed for a single call, so
  // neither of them may wait that time out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, timeout);
}

TEST(PowerHoldsTest, TheLidHoldIsALogindLidSwitchLockAlone) {
  PrivateDesktop desktop({});
  PowerHold lid = desktop.holds().holdLidSwitch("Solvane: keep awake indefinitely");
  ASSERT_TRUE(lid);
  // One entry only, and its kind is handle-lid-switch without idle: holding the lid doesn't also
  // stop the idle suspend.
  EXPECT_THAT(desktop.logindInhibitors(),
              ElementsAre(LogindInhibitor{"handle-lid-switch", "Solvane", "Solvane: keep awake indefinitely",
                                          "block"}));
  // The session manager's inhibit belongs to the idle hold only.
  EXPECT_THAT(desktop.session().gnomeInhibits(), IsEmpty());
  lid.release();
  EXPECT_TRUE(desktop.logindSettlesOn({}));

  // Points the environment at buses of its own while the first desktop still exists. Being the
  // later local, it is destroyed first and puts the first one's addresses back.
  PrivateDesktop noLogind({.logind = false, .screenSaver = true, .gnome = true});
  const PowerHold refused = noLogind.holds().holdLidSwitch("no logind");
  EXPECT_FALSE(refused);
  EXPECT_THAT(refused.refusal(), HasSubstr("org.freedesktop.login1"));
}

// A program started while a hold is taken must not keep the lock alive once the hold is given back.
TEST(PowerHoldsTest, AStartedProgramHoldsNoLockAndTheReleasedHoldLeavesLogind) {
  for (bool lid : {false, true}) {
    SCOPED_TRACE(lid ? "lid hold" : "system hold");
    PrivateDesktop desktop({.logind = true, .screenSaver = false, .gnome = false});
    PowerHold system = lid ? desktop.holds().holdLidSwitch("while a program runs")
                           : desktop.holds().holdSystem("while a program runs");
    ASSERT_TRUE(system);

    test_support::ScratchFolder folder;
    const std::string pidFile = (folder.path() / "pid").string();
    // The shell writes its process id to a temporary name and then renames it, so the file is
    // complete as soon as it exists and the wait below can't catch it empty. exec keeps the
    // process id, so the number read is that of "sleep".
    ASSERT_TRUE(startDetached("/bin/sh", {"-c", "echo $$ > " + pidFile + ".tmp; mv " + pidFile + ".tmp " +
                                                    pidFile + "; exec sleep 30"}));
    ASSERT_TRUE(test_support::waitUntil([&] { return std::filesystem::exists(pidFile); }));
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    // The kernel names the process "sleep" a moment before it closes the shell's close-on-exec
    // descriptors, so the list is read until it settles: a leaked descriptor never goes away.
    const auto descriptors = [&] {
      std::vector<std::string> names;
      std::error_code error;
      // With the error code, a process that has already ended gives an empty list here instead of
      // an exception.
      for (const auto& entry :
           std::filesystem::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        names.push_back(entry.path().filename().string());
      }
      // The order of a directory listing is not defined, while ElementsAre compares in order.
      std::sort(names.begin(), names.end());
      return names;
    };
    // The list is judged as last read by the wait: read once more, it may catch the loader of "sleep"
    // with a file of its own open for a moment.
    std::vector<std::string> settled;
    // The result of the wait is ignored on purpose: after a timeout, settled still has the last
    // list read, and the check below shows which descriptor was too many. If "sleep" was never
    // seen, the list is empty and the check fails as well.
    test_support::waitUntil([&] {
      std::ifstream comm("/proc/" + std::to_string(child) + "/comm");
      std::string name;
      if (!(comm >> name) || name != "sleep") return false;
      settled = descriptors();
      // Three are expected: standard input, output and error.
      return settled.size() == 3;
    });
    EXPECT_THAT(settled, ElementsAre("0", "1", "2"));

    // The child is still running here. Had it inherited the lock's descriptor, logind would go on
    // listing the lock after the release and the wait would fail.
    system.release();
    EXPECT_TRUE(desktop.logindSettlesOn({}));
    ::kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace solvane::platform
