// org.freedesktop.Application on a private session bus: what the handlers receive of each D-Bus type,
// how refusals reach the caller, and that a second owner never takes the name over.
#include "platform/application_service.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <mutex>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

// The object path is the bus name with its dots written as slashes. The service and the calls made
// against it use this same pair.
constexpr const char* kName = "com.fennick.solvane";
constexpr const char* kPath = "/com/fennick/solvane";
using Dictionary = std::map<std::string, sdbus::Variant>;

// What the handlers were called with, written on the service's bus thread.
class Recorder {
 public:
  // The lambdas hold a bare pointer to the Recorder, so it has to outlive the service that calls
  // them; tests that keep a service declare the Recorder first, and the service is then destroyed
  // before it. A non-empty refuse turns down actions whatever their name, but not a plain
  // activation.
  ApplicationHandlers handlers(std::string refuse = "") {
    return {
        .activate = [this] { record("(activate)", {}); },
        .activateAction =
            [this, refuse](const std::string& action, const BusDictionary& parameter) {
              // Thrown before record(), so a refused action leaves nothing in calls_.
              if (!refuse.empty()) throw ActivationRefused(refuse);
              record(action, parameter);
            },
    };
  }
  // Hands out a copy made under the lock, so a test can go through it while the bus thread may
  // still append.
  std::vector<std::pair<std::string, BusDictionary>> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  void record(const std::string& action, const BusDictionary& parameter) {
    std::lock_guard lock(mutex_);
    calls_.emplace_back(action, parameter);
  }

  std::mutex mutex_;
  std::vector<std::pair<std::string, BusDictionary>> calls_;
};

// The call as a script or a launcher makes it, parameters as given.
std::string rawActivateAction(const std::string& address, const std::string& action,
                              const std::vector<sdbus::Variant>& parameters) {
  // Gives "" when the call succeeds, else the D-Bus error name and message joined by ": ".
  // sdbus-c++ sends the call as the whole statement ends and blocks until the reply, so an error
  // from the service is thrown inside this try, and the tests read the recorder right after the
  // return without waiting.
  try {
    auto connection = sdbus::createSessionBusConnectionWithAddress(address);
    auto proxy = busProxy(*connection, kName, kPath);
    proxy->callMethod("ActivateAction")
        .onInterface("org.freedesktop.Application")
        .withArguments(action, parameters, Dictionary{});
    return "";
  } catch (const sdbus::Error& error) {
    return error.getName() + ": " + error.getMessage();
  }
}

// Sends one value of each kind in a single call and compares what arrives. A BusValue pairs the
// D-Bus type signature with the value. Integers of whatever width are compared as int64_t, so the
// signature alone tells a byte from an int32 of the same value.
TEST(ApplicationServiceTest, EachValueReachesTheHandlerAsTheCallerTypedIt) {
  test_support::PrivateBus bus;
  Recorder recorder;
  auto service = ApplicationService::start(kName, kPath, recorder.handlers(), bus.address());

  struct Row {
    const char* key;
    sdbus::Variant sent;
    BusValue received;
  };
  // Values that cannot be represented keep their signature but arrive as std::monostate. 1 << 63
  // is 9223372036854775808, one above the largest int64_t, so it must not turn into a negative
  // number, whereas the uint64 90 fits and comes through as 90. The uint32 4000000000 is beyond an
  // int32_t and must stay positive.
  const std::vector<Row> rows = {
      {.key = "flag", .sent = sdbus::Variant(true), .received = {"b", true}},
      {.key = "byte", .sent = sdbus::Variant(uint8_t{7}), .received = {"y", int64_t{7}}},
      {.key = "int16", .sent = sdbus::Variant(int16_t{-3}), .received = {"n", int64_t{-3}}},
      {.key = "uint16", .sent = sdbus::Variant(uint16_t{9}), .received = {"q", int64_t{9}}},
      {.key = "int32", .sent = sdbus::Variant(int32_t{30}), .received = {"i", int64_t{30}}},
      {.key = "uint32",
       .sent = sdbus::Variant(uint32_t{4000000000u}),
       .received = {"u", int64_t{4000000000}}},
      {.key = "int64",
       .sent = sdbus::Variant(int64_t{-5000000000000}),
       .received = {"x", int64_t{-5000000000000}}},
      {.key = "uint64", .sent = sdbus::Variant(uint64_t{90}), .received = {"t", int64_t{90}}},
      {.key = "uint64 too large",
       .sent = sdbus::Variant(uint64_t{1} << 63),
       .received = {"t", std::monostate{}}},
      {.key = "double", .sent = sdbus::Variant(1.5), .received = {"d", 1.5}},
      {.key = "text", .sent = sdbus::Variant(std::string("1am")), .received = {"s", std::string("1am")}},
      {.key = "list",
       .sent = sdbus::Variant(std::vector<std::string>{"a"}),
       .received = {"as", std::monostate{}}},
  };
  Dictionary sent;
  // emplace keeps the first value for a key and drops later ones, so the keys in rows must differ.
  for (const Row& row : rows) sent.emplace(row.key, row.sent);
  // The parameters form an array of variants, so the dictionary is itself wrapped in one. The
  // second call sends an empty array, which the handler sees as an empty dictionary.
  ASSERT_EQ(rawActivateAction(bus.address(), "keep-awake", {sdbus::Variant(sent)}), "");
  ASSERT_EQ(rawActivateAction(bus.address(), "awake-status", {}), "");

  auto calls = recorder.calls();
  // Stops here on a wrong count, since the lines below index into calls.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "keep-awake");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    ASSERT_TRUE(calls[0].second.contains(row.key));
    EXPECT_EQ(calls[0].second.at(row.key), row.received);
  }
  // The outer parentheses keep the macro from splitting its argument at the comma in the template
  // list.
  EXPECT_EQ(calls[1], (std::pair<std::string, BusDictionary>{"awake-status", {}}));
}

// A round trip through activateAction(): the signature in each BusValue decides the type on the
// wire, and the handler must get an equal dictionary back. 30 is held as int64_t but travels as i,
// while 1 << 40 (1099511627776) needs x.
TEST(ApplicationServiceTest, ActivateActionSendsEachValueWithItsType) {
  test_support::PrivateBus bus;
  Recorder recorder;
  auto service = ApplicationService::start(kName, kPath, recorder.handlers(), bus.address());
  const BusDictionary parameter = {
      {"minutes", {"i", int64_t{30}}},          {"big", {"x", int64_t{1} << 40}}, {"downloads", {"b", false}},
      {"then", {"s", std::string("shutdown")}}, {"ratio", {"d", 0.25}},
  };
  activateAction(kName, kPath, "keep-awake", parameter, bus.address());
  activateAction(kName, kPath, "stop-keep-awake", {}, bus.address());
  auto calls = recorder.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::pair<std::string, BusDictionary>{"keep-awake", parameter}));
  EXPECT_EQ(calls[1], (std::pair<std::string, BusDictionary>{"stop-keep-awake", {}}));
}

// The Recorder here refuses actions with one fixed text. The raw caller sees it under the D-Bus
// error InvalidArgs, while activateAction() throws a std::runtime_error holding the message alone.
TEST(ApplicationServiceTest, RefusalsReachTheCallerWithTheirMessage) {
  test_support::PrivateBus bus;
  Recorder recorder;
  auto service =
      ApplicationService::start(kName, kPath, recorder.handlers("No action \"nap\"."), bus.address());

  EXPECT_EQ(rawActivateAction(bus.address(), "nap", {}),
            "org.freedesktop.DBus.Error.InvalidArgs: No action \"nap\".");
  try {
    activateAction(kName, kPath, "nap", {}, bus.address());
    ADD_FAILURE() << "not refused";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "No action \"nap\".");
  }
  // Two wrong shapes follow: a parameter that is no dictionary, and two dictionaries. The Recorder
  // would have answered with its own "nap" text, so getting this message shows that the shape is
  // checked before the handler is asked.
  const std::string shape = "An action takes at most one parameter, a dictionary of named values (a{sv}).";
  EXPECT_EQ(rawActivateAction(bus.address(), "keep-awake", {sdbus::Variant(int32_t{30})}),
            "org.freedesktop.DBus.Error.InvalidArgs: " + shape);
  EXPECT_EQ(rawActivateAction(bus.address(), "keep-awake",
                              {sdbus::Variant(Dictionary{}), sdbus::Variant(Dictionary{})}),
            "org.freedesktop.DBus.Error.InvalidArgs: " + shape);

  auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
  auto proxy = busProxy(*connection, kName, kPath);
  try {
    proxy->callMethod("Open")
        .onInterface("org.freedesktop.Application")
        .withArguments(std::vector<std::string>{"file:///tmp/x"}, Dictionary{});
    ADD_FAILURE() << "Open accepted";
  } catch (const sdbus::Error& error) {
    EXPECT_EQ(error.getName(), "org.freedesktop.DBus.Error.NotSupported");
  }
  // Activation is not subject to refuse, so it succeeds and is the sole entry recorded, which also
  // shows that none of the refused calls above left a record.
  proxy->callMethod("Activate").onInterface("org.freedesktop.Application").withArguments(Dictionary{});
  EXPECT_EQ(recorder.calls(), (std::vector<std::pair<std::string, BusDictionary>>{{"(activate)", {}}}));
}

TEST(ApplicationServiceTest, TheNameStaysWithItsFirstOwner) {
  test_support::PrivateBus bus;
  Recorder first;
  Recorder second;
  auto service = ApplicationService::start(kName, kPath, first.handlers(), bus.address());
  try {
    // The return value is dropped because this call is expected to throw while the first service
    // holds the name.
    ApplicationService::start(kName, kPath, second.handlers(), bus.address());
    ADD_FAILURE() << "a second owner was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("the name com.fennick.solvane is taken"))
        << error.what();
  }
  // Sent after the failed attempt, so it also shows that the attempt did not take the name away
  // from the first service.
  activateAction(kName, kPath, "awake-status", {}, bus.address());
  // A second copy started without an action brings the first one up.
  activate(kName, kPath, bus.address());
  ASSERT_EQ(first.calls().size(), 2u);
  EXPECT_EQ(first.calls()[1].first, "(activate)");
  EXPECT_TRUE(second.calls().empty());

  // Destroying the service gives the name up, and must have done so by the time reset() returns,
  // as the owner is looked up at once.
  service.reset();
  EXPECT_FALSE(bus.hasOwner(kName));
  // Nobody to hand the action to, and the bus is not asked to start anyone.
  EXPECT_THROW(activateAction(kName, kPath, "awake-status", {}, bus.address()), std::runtime_error);
  EXPECT_THROW(activate(kName, kPath, bus.address()), std::runtime_error);
}

TEST(ApplicationServiceTest, NoBusIsAFailureThatSaysSo) {
  test_support::ScratchFolder folder;
  // Through the environment, as the app finds its bus.
  test_support::ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS",
                                          "unix:path=" + (folder.path() / "none").string());
  Recorder recorder;
  try {
    ApplicationService::start(kName, kPath, recorder.handlers());
    ADD_FAILURE() << "started without a bus";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(std::string(error.what()).starts_with("no session bus")) << error.what();
  }
  // The client side, also given no address, fails with the same exception type.
  EXPECT_THROW(activateAction(kName, kPath, "awake-status", {}), std::runtime_error);
}

}  // namespace
}  // namespace solvane::platform
