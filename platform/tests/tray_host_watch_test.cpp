#include "platform/tray_host_watch.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"
#include "platform/testing/wait_until.h"

namespace solvane::platform {
namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// A StatusNotifierWatcher on the private bus, as a panel or GNOME's extension serves it; its hosts
// come and go as the test says.
class FakeWatcher {
 public:
  explicit FakeWatcher(const std::string& address)
      : connection_(sdbus::createSessionBusConnectionWithAddress(address)) {
    object_ = busObject(*connection_, "/StatusNotifierWatcher");
    BusInterface(*object_, kWatcher)
        .property("IsStatusNotifierHostRegistered", [this] { return hosts_.load() > 0; })
        .signal("StatusNotifierHostRegistered")
        .signal("StatusNotifierHostUnregistered")
        .publish();
    requestBusName(*connection_, kWatcher);
    connection_->enterEventLoopAsync();
  }
  ~FakeWatcher() {
    connection_->leaveEventLoop();
    object_.reset();
  }

  void addHost() {
    ++hosts_;
    object_->emitSignal("StatusNotifierHostRegistered").onInterface(kWatcher);
  }
  void removeHost() {
    --hosts_;
    object_->emitSignal("StatusNotifierHostUnregistered").onInterface(kWatcher);
  }

 private:
  std::atomic<int> hosts_ = 0;
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IObject> object_;
};

class Changes {
 public:
  void add(bool present) {
    std::lock_guard lock(mutex_);
    seen_.push_back(present);
  }
  std::vector<bool> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

 private:
  std::mutex mutex_;
  std::vector<bool> seen_;
};

TEST(TrayHostWatchTest, FollowsHostsAndTheWatcherComingAndGoing) {
  test_support::PrivateBus bus;
  EXPECT_FALSE(statusNotifierHostPresent(bus.address()));
  Changes changes;
  auto watch = TrayHostWatch::start([&](bool present) { changes.add(present); }, bus.address());
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->hostPresent());

  // A panel started after the app: first the watcher, then its host.
  auto watcher = std::make_unique<FakeWatcher>(bus.address());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(changes.seen().empty()) << "a watcher without a host shows no icon";
  watcher->addHost();
  ASSERT_TRUE(test_support::waitUntil([&] { return changes.seen() == std::vector<bool>{true}; }));
  EXPECT_TRUE(watch->hostPresent());
  EXPECT_TRUE(statusNotifierHostPresent(bus.address()));

  // A second host and one leaving again change nothing; the last leaving does.
  watcher->addHost();
  watcher->removeHost();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(changes.seen(), std::vector<bool>{true});
  watcher->removeHost();
  ASSERT_TRUE(test_support::waitUntil([&] { return changes.seen() == std::vector<bool>{true, false}; }));

  // The panel ends with its host still registered: the watcher's name going away says so.
  watcher->addHost();
  ASSERT_TRUE(test_support::waitUntil([&] { return changes.seen().size() == 3; }));
  watcher.reset();
  ASSERT_TRUE(test_support::waitUntil([&] { return changes.seen().size() == 4; }));
  EXPECT_EQ(changes.seen(), (std::vector<bool>{true, false, true, false}));
  EXPECT_FALSE(watch->hostPresent());
}

TEST(TrayHostWatchTest, AHostAlreadyThereIsPresentFromTheStart) {
  test_support::PrivateBus bus;
  FakeWatcher watcher(bus.address());
  watcher.addHost();
  auto watch = TrayHostWatch::start([](bool) {}, bus.address());
  ASSERT_NE(watch, nullptr);
  EXPECT_TRUE(watch->hostPresent());
}

TEST(TrayHostWatchTest, NoBusMeansNoWatchAndNoHost) {
  test_support::ScratchFolder folder;
  const std::string none = "unix:path=" + (folder.path() / "none").string();
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", none);
  EXPECT_EQ(TrayHostWatch::start([](bool) {}), nullptr);
  EXPECT_FALSE(statusNotifierHostPresent());
}

}  // namespace
}  // namespace solvane::platform
