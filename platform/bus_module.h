// The bus code of platform/ as a module the tool loads on first need, so that its commands that use
// no bus (the version, the usage, battery_status, the MCP start) never load sdbus-c++, libsystemd and
// the libraries they pull in. The app and the tests link the same code directly.
//
// The module lies in the programs' folder and is found from the executable's own resolved path, never
// from the working folder or the environment. Its one entry hands over the table below; a module of
// another build (its table of another size) is turned away. Where no module loads, the tool behaves
// as it does where no bus answers.
#ifndef SOLVANE_PLATFORM_BUS_MODULE_H_
#define SOLVANE_PLATFORM_BUS_MODULE_H_

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/inhibitor_list.h"

namespace solvane::platform {

struct BusModule {
  std::size_t size = sizeof(BusModule);
  std::vector<Inhibitor> (*listInhibitors)(std::chrono::milliseconds budget) = nullptr;
  bool (*postSessionSignal)(const std::string& objectPath, const std::string& interface,
                            const std::string& member) = nullptr;
  // Starts (true) or ends (false) one KeptBusConnections inside the module.
  void (*keepConnections)(bool keep) = nullptr;
};

// Relative to the programs' folder. A folder of its own: a shared object straight in /usr/lib/<name>
// makes the package builder add ldconfig calls, and the module is nobody's library to look up.
inline constexpr const char* kBusModuleFile = "modules/solvane-bus.so";
// extern "C" const BusModule* solvane_bus_module();
inline constexpr const char* kBusModuleEntry = "solvane_bus_module";

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_BUS_MODULE_H_
