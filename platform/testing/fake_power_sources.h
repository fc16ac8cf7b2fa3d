// Test support for the power sources: FakePowerSources answers with dictionaries a test sets, for code
// that reads the dictionaries; PowerSupplyTree is a fixture power_supply folder for SysfsPowerSources,
// laid out as a laptop's driver lays it out, for code that must read the real files.
#ifndef SOLVANE_PLATFORM_TESTING_FAKE_POWER_SOURCES_H_
#define SOLVANE_PLATFORM_TESTING_FAKE_POWER_SOURCES_H_

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/power_sources.h"
#include "platform/testing/scratch_folder.h"

namespace solvane::test_support {

class FakePowerSources : public platform::PowerSources {
 public:
  std::vector<platform::PropertyDictionary> batteries;  // what descriptions() returns
  platform::PropertyDictionary smartBattery;
  // Runs before every read when set: a throw stands for a reading that fails.
  std::function<void()> failure;

  std::vector<platform::PropertyDictionary> descriptions() const override {
    if (failure) failure();
    return batteries;
  }
  platform::PropertyDictionary smartBatteryProperties() const override {
    if (failure) failure();
    return smartBattery;
  }
};

// A power_supply class folder in a scratch folder of its own.
class PowerSupplyTree {
 public:
  using Attributes = std::map<std::string, std::string>;

  // Writes the supply's attribute files, one value and a line feed each; other files stay.
  void add(const std::string& supply, const Attributes& attributes) const {
    for (const auto& [attribute, value] : attributes) writeFile(root() / supply / attribute, value + "\n");
  }
  void remove(const std::string& supply) const { std::filesystem::remove_all(root() / supply); }
  // A laptop: the battery "BAT0" with its type, charge and status plus `battery` (which cannot change
  // those three), and the mains adapter "AC", online when plugged in.
  void addLaptop(int percent, const std::string& status, bool pluggedIn,
                 const Attributes& battery = {}) const {
    Attributes attributes{{"type", "Battery"}, {"capacity", std::to_string(percent)}, {"status", status}};
    attributes.insert(battery.begin(), battery.end());
    add("BAT0", attributes);
    add("AC", {{"type", "Mains"}, {"online", pluggedIn ? "1" : "0"}});
  }

  // The folder to hand to SysfsPowerSources.
  const std::filesystem::path& root() const { return folder_.path(); }

 private:
  ScratchFolder folder_;
};

}  // namespace solvane::test_support

#endif  // SOLVANE_PLATFORM_TESTING_FAKE_POWER_SOURCES_H_
