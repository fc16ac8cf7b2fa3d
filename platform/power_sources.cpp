#include "platform/power_sources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/private_files.h"

namespace solvane::platform {

namespace fs = std::filesystem;

std::optional<int64_t> integerProperty(const PropertyDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  if (const auto* value = std::get_if<int64_t>(&found->second.value)) return *value;
  return std::nullopt;
}

std::optional<bool> booleanProperty(const PropertyDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  if (const auto* value = std::get_if<bool>(&found->second.value)) return *value;
  return std::nullopt;
}

std::optional<std::string> textProperty(const PropertyDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return std::nullopt;
  if (const auto* value = std::get_if<std::string>(&found->second.value)) return *value;
  return std::nullopt;
}

const PropertyDictionary* dictionaryProperty(const PropertyDictionary& dictionary, const std::string& key) {
  auto found = dictionary.find(key);
  if (found == dictionary.end()) return nullptr;
  return std::get_if<PropertyDictionary>(&found->second.value);
}

namespace {

// One supply folder. sysfs attributes are one line of text; units are micro (µWh, µAh, µW, µA, µV)
// and tenths of a degree for temp.
class Supply {
 public:
  explicit Supply(fs::path folder) : folder_(std::move(folder)) {}

  std::optional<std::string> text(const char* attribute) const {
    std::optional<std::string> text = readTextFile(folder_ / attribute, 4096);
    if (!text) return std::nullopt;
    std::string line = text->substr(0, text->find('\n'));
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ' || line.back() == '\r'))
      line.pop_back();
    return line;
  }

  std::optional<int64_t> number(const char* attribute) const {
    auto raw = text(attribute);
    if (!raw || raw->empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, error] = std::from_chars(raw->data(), raw->data() + raw->size(), value);
    if (error != std::errc() || end != raw->data() + raw->size()) return std::nullopt;
    return value;
  }

  bool isInternalBattery() const {
    return text("type") == "Battery" && text("scope") != "Device" && text("present") != "0";
  }

  bool isOnlineExternalPower() const {
    auto type = text("type");
    return (type == "Mains" || type == "USB") && number("online").value_or(0) > 0;
  }

 private:
  fs::path folder_;
};

// Drivers report either energy (µWh, with power in µW) or charge (µAh, with current in µA).
struct Level {
  int64_t now = 0;
  int64_t full = 0;
  std::optional<int64_t> rate;  // magnitude; some drivers sign the current
};

std::optional<Level> level(const Supply& supply) {
  for (auto [now, full, rate] : {std::tuple{"energy_now", "energy_full", "power_now"},
                                 std::tuple{"charge_now", "charge_full", "current_now"}}) {
    auto levelNow = supply.number(now);
    auto levelFull = supply.number(full);
    if (!levelNow || !levelFull) continue;
    Level result{*levelNow, *levelFull, supply.number(rate)};
    if (result.rate) result.rate = std::llabs(*result.rate);
    return result;
  }
  return std::nullopt;
}

std::vector<Supply> supplies(const fs::path& root) {
  std::vector<fs::path> folders;
  std::error_code error;
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return {folders.begin(), folders.end()};
}

PropertyDictionary describe(const Supply& battery, bool externalPower) {
  PropertyDictionary description;
  description.insert_or_assign(PowerSourceKey::type, PowerSourceValue::internalBattery);
  description.insert_or_assign(PowerSourceKey::maxCapacity, 100);

  auto levelNow = level(battery);
  if (auto percent = battery.number("capacity")) {
    description.insert_or_assign(PowerSourceKey::currentCapacity, *percent);
  } else if (levelNow && levelNow->full > 0) {
    double percent = 100.0 * static_cast<double>(levelNow->now) / static_cast<double>(levelNow->full);
    description.insert_or_assign(PowerSourceKey::currentCapacity,
                                 static_cast<int64_t>(std::llround(percent)));
  }

  std::string status = battery.text("status").value_or("");
  bool charging = status == "Charging";
  description.insert_or_assign(PowerSourceKey::isCharging, charging);
  description.insert_or_assign(PowerSourceKey::isCharged, status == "Full");
  description.insert_or_assign(PowerSourceKey::powerSourceState,
                               externalPower ? PowerSourceValue::acPower : PowerSourceValue::batteryPower);

  // Whole minutes at the present rate; a zero rate means the driver has no estimate yet.
  if (levelNow && levelNow->rate && *levelNow->rate > 0) {
    double hoursPerUnit = 1.0 / static_cast<double>(*levelNow->rate);
    if (charging && levelNow->full > levelNow->now) {
      double toFull = static_cast<double>(levelNow->full - levelNow->now);
      description.insert_or_assign(PowerSourceKey::timeToFullCharge,
                                   static_cast<int64_t>(60.0 * toFull * hoursPerUnit));
    } else if (status == "Discharging") {
      double toEmpty = static_cast<double>(levelNow->now);
      description.insert_or_assign(PowerSourceKey::timeToEmpty,
                                   static_cast<int64_t>(60.0 * toEmpty * hoursPerUnit));
    }
  }
  return description;
}

// Energy-based drivers give µWh; capacities in mAh need the battery's voltage.
std::optional<int64_t> milliampHours(const Supply& battery, const char* chargeAttribute,
                                     const char* energyAttribute) {
  if (auto charge = battery.number(chargeAttribute))
    return std::llround(static_cast<double>(*charge) / 1000.0);
  auto energy = battery.number(energyAttribute);
  if (!energy) return std::nullopt;
  auto voltage = battery.number("voltage_min_design");
  if (!voltage || *voltage <= 0) voltage = battery.number("voltage_now");
  if (!voltage || *voltage <= 0) return std::nullopt;
  return std::llround(static_cast<double>(*energy) / static_cast<double>(*voltage) * 1000.0);
}

PropertyDictionary registry(const Supply& battery) {
  PropertyDictionary properties;
  if (auto cycles = battery.number("cycle_count")) {
    properties.insert_or_assign(SmartBatteryKey::cycleCount, *cycles);
  }
  if (auto design = milliampHours(battery, "charge_full_design", "energy_full_design")) {
    properties.insert_or_assign(SmartBatteryKey::designCapacity, *design);
  }
  if (auto full = milliampHours(battery, "charge_full", "energy_full")) {
    properties.insert_or_assign(SmartBatteryKey::nominalChargeCapacity, *full);
  }
  if (auto tenths = battery.number("temp")) {
    properties.insert_or_assign(SmartBatteryKey::temperature, *tenths * 10);
  }
  return properties;
}

}  // namespace

SysfsPowerSources::SysfsPowerSources(std::string root) : root_(std::move(root)) {}

std::vector<PropertyDictionary> SysfsPowerSources::descriptions() const {
  auto all = supplies(root_);
  bool externalPower =
      std::any_of(all.begin(), all.end(), [](const Supply& s) { return s.isOnlineExternalPower(); });
  std::vector<PropertyDictionary> result;
  for (const Supply& supply : all) {
    if (supply.isInternalBattery()) result.push_back(describe(supply, externalPower));
  }
  return result;
}

PropertyDictionary SysfsPowerSources::smartBatteryProperties() const {
  auto all = supplies(root_);
  for (auto supply = all.rbegin(); supply != all.rend(); ++supply) {
    if (supply->isInternalBattery()) return registry(*supply);
  }
  return {};
}

SharedPowerReadings::SharedPowerReadings(std::shared_ptr<const PowerSources> inner,
                                         std::chrono::milliseconds shareFor)
    : inner_(std::move(inner)), shareFor_(shareFor) {}

std::vector<PropertyDictionary> SharedPowerReadings::descriptions() const {
  std::lock_guard guard(lock_);
  const auto now = std::chrono::steady_clock::now();
  if (!readAt_ || now - *readAt_ >= shareFor_) {
    reading_ = inner_->descriptions();
    readAt_ = now;
  }
  return reading_;
}

PropertyDictionary SharedPowerReadings::smartBatteryProperties() const {
  return inner_->smartBatteryProperties();
}

const PowerSources& defaultPowerSources() {
  static const SysfsPowerSources sources;
  return sources;
}

}  // namespace solvane::platform
