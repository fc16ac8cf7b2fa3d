// Finding the lid: fixture /proc and /sys trees, and a mocked logind on a private system bus.
#include "platform/lid_switch.h"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/sdbus_compat.h"
#include "platform/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

// One machine, described by the three places a lid can show up in, and the verdict. A null or
// absent value means the source is missing, which is not the same as a source that is there and
// says no, such as "0" or a false LidClosed.
struct LidCase {
  const char* name;
  const char* acpiLid;                  // an entry under /proc/acpi/button/lid; none when null
  const char* switches;                 // an input device's capabilities/sw; none when null
  std::optional<bool> logindLidClosed;  // the mock's LidClosed property; absent when none
  bool expected;
};

TEST(LidSwitchTest, ALidIsSeenFromACPIAnInputSwitchOrAClosedLid) {
  // The sw bitmap is in hexadecimal words, the lowest last, and bit 0 is the lid switch. "20 1"
  // ends in 1, so bit 0 is set; "2" sets bit 1 alone, the tablet-mode switch. A false LidClosed
  // doesn't prove a lid, as a desktop reports it too; a true one does.
  const LidCase cases[] = {
      {"desktop: logind's property is there but the lid is open nowhere", nullptr, "0", false, false},
      {"no logind and nothing in the trees", nullptr, nullptr, std::nullopt, false},
      {"the ACPI button driver lists a lid", "LID0", nullptr, false, true},
      {"an input device reports the lid switch", nullptr, "1", std::nullopt, true},
      {"the lid switch in the last word of a longer bitmap", nullptr, "20 1", std::nullopt, true},
      {"a tablet-mode switch only", nullptr, "2", std::nullopt, false},
      {"a closed lid that logind reports", nullptr, nullptr, true, true},
  };
  for (const LidCase& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScratchFolder proc;
    test_support::ScratchFolder sys;
    if (c.acpiLid)
      test_support::writeFile(proc.path() / "acpi/button/lid" / c.acpiLid / "state", "state: open\n");
    if (c.switches)
      test_support::writeFile(sys.path() / "class/input/input3/capabilities/sw",
                              std::string(c.switches) + "\n");
    // Each case also has a device with bit 0 set in its key bitmap, which must not be taken for a
    // lid switch.
    test_support::writeFile(sys.path() / "class/input/input0/capabilities/key", "3\n");

    test_support::PrivateBus bus;
    // Set even when no logind is mocked, so that the machine's own logind can't answer.
    test_support::ScopedEnvironment address("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    std::unique_ptr<test_support::DBusMock> logind;
    if (c.logindLidClosed) {
      logind = std::make_unique<test_support::DBusMock>(bus, "logind", "org.freedesktop.login1");
      auto connection = sdbus::createSessionBusConnectionWithAddress(bus.address());
      auto mock = busProxy(*connection, "org.freedesktop.login1", "/org/freedesktop/login1");
      // The mock itself holds the property, so it remains after this connection closes at the end
      // of the block.
      mock->callMethod("AddProperty")
          .onInterface("org.freedesktop.DBus.Mock")
          .withArguments("org.freedesktop.login1.Manager", "LidClosed", sdbus::Variant(*c.logindLidClosed));
    }
    EXPECT_EQ(hasLid({.procRoot = proc.path(), .sysRoot = sys.path()}), c.expected);
  }
}

}  // namespace
}  // namespace solvane::platform
