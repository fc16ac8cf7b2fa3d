// Whether the machine has a lid whose closing the system reacts to, so the settings offer to keep it
// awake with the lid closed only where that means something.
//
// logind always publishes its Manager's `LidClosed` property, on desktops too, so its mere presence
// says nothing; a lid is seen where the ACPI button driver lists one (/proc/acpi/button/lid/*), where an
// input device reports the lid switch (bit 0 of /sys/class/input/*/capabilities/sw, as logind itself
// finds lids on machines without ACPI), or where logind says the lid is closed right now.
#ifndef SOLVANE_PLATFORM_LID_SWITCH_H_
#define SOLVANE_PLATFORM_LID_SWITCH_H_

#include <chrono>
#include <filesystem>

namespace solvane::platform {

struct LidSources {
  std::filesystem::path procRoot = "/proc";
  std::filesystem::path sysRoot = "/sys";
  // Asks logind on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set), waiting at most this long.
  std::chrono::milliseconds busTimeout{1000};
};

bool hasLid(const LidSources& sources = {});

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_LID_SWITCH_H_
