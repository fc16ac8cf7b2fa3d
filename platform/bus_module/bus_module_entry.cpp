// The entry of solvane-bus.so: the table of the bus code the tool calls.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bus_module.h"
#include "platform/bus_signal.h"
#include "platform/inhibitor_list.h"
#include "platform/kept_bus_connections.h"

namespace {

using solvane::platform::KeptBusConnections;

void keepConnections(bool keep) {
  static std::mutex mutex;
  static std::vector<std::unique_ptr<KeptBusConnections>> keepers;
  std::lock_guard lock(mutex);
  if (keep) {
    keepers.push_back(std::make_unique<KeptBusConnections>());
  } else if (!keepers.empty()) {
    keepers.pop_back();
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const solvane::platform::BusModule* solvane_bus_module() {
  static const solvane::platform::BusModule table{
      .listInhibitors = &solvane::platform::listInhibitors,
      .postSessionSignal = &solvane::platform::postSessionSignal,
      .keepConnections = &keepConnections,
  };
  return &table;
}
