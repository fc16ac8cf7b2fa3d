// The tool's side of solvane-bus.so: the bus functions the tool calls, each loading the module on
// first need and calling its table.
#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/bus_module.h"
#include "platform/bus_signal.h"
#include "platform/inhibitor_list.h"
#include "platform/kept_bus_connections.h"
#include "platform/process_image.h"

namespace solvane::platform {

namespace {

struct Loader {
  std::mutex mutex;
  bool tried = false;
  const BusModule* module = nullptr;
  // Keepers made before the module was loaded; it gets as many when it is.
  int keepers = 0;
};

Loader& loader() {
  static Loader* shared = new Loader;
  return *shared;
}

const BusModule* open(const std::filesystem::path& file) {
  // Never unloaded: its connections and threads may outlive any one call.
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "solvane: no D-Bus: %s\n", dlerror());
    return nullptr;
  }
  using Entry = const BusModule* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kBusModuleEntry));
  const BusModule* module = entry != nullptr ? entry() : nullptr;
  if (module == nullptr || module->size != sizeof(BusModule)) {
    std::fprintf(stderr, "solvane: no D-Bus: %s is of another build\n", file.c_str());
    return nullptr;
  }
  return module;
}

const BusModule* busModule() {
  Loader& shared = loader();
  std::lock_guard lock(shared.mutex);
  if (!shared.tried) {
    shared.tried = true;
    if (std::optional<std::string> executable = processImage().executablePath()) {
      shared.module = open(std::filesystem::path(*executable).parent_path() / kBusModuleFile);
    } else {
      std::fprintf(stderr, "solvane: no D-Bus: the program's own path is unknown\n");
    }
    for (int i = 0; shared.module != nullptr && i < shared.keepers; ++i) shared.module->keepConnections(true);
  }
  return shared.module;
}

}  // namespace

std::vector<Inhibitor> listInhibitors(std::chrono::milliseconds budget) {
  const BusModule* module = busModule();
  return module != nullptr ? module->listInhibitors(budget) : std::vector<Inhibitor>{};
}

bool postSessionSignal(const std::string& objectPath, const std::string& interface,
                       const std::string& member) {
  const BusModule* module = busModule();
  return module != nullptr && module->postSessionSignal(objectPath, interface, member);
}

KeptBusConnections::KeptBusConnections() {
  Loader& shared = loader();
  std::lock_guard lock(shared.mutex);
  ++shared.keepers;
  if (shared.module != nullptr) shared.module->keepConnections(true);
}

KeptBusConnections::~KeptBusConnections() {
  Loader& shared = loader();
  std::lock_guard lock(shared.mutex);
  --shared.keepers;
  if (shared.module != nullptr) shared.module->keepConnections(false);
}

}  // namespace solvane::platform
