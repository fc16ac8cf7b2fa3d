/*
 * Turns a power-supply class folder into one description per entry. Entry paths are collected and
 * sorted first, then each supply's small text attributes are read for its type and charge, while
 * one flag gathers whether an external supply is online. That flag concerns the whole machine, so
 * a second pass writes it into every description.
 */
#include "platform/power_supply_floor.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

namespace solvane::platform {

namespace {

namespace fs = std::filesystem;

// The first line of a sysfs attribute, without its line break; none when missing.
std::optional<std::string> attribute(const fs::path& supply, const char* name) {
  std::ifstream in(supply / name);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::optional<int64_t> numberAttribute(const fs::path& supply, const char* name) {
  auto text = attribute(supply, name);
  if (!text) return std::nullopt;
  int64_t value = 0;
  auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a number: "57" gives 57, while "57%" or an empty line gives none.
  if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

bool isExternalSupply(const std::string& type) { return type == "Mains" || type.starts_with("USB"); }

}  // namespace

std::optional<std::vector<PowerSupplyDescription>> powerSupplyDescriptions(const std::string& sysfsRoot) {
  std::error_code error;
  fs::directory_iterator it(sysfsRoot, error);
  if (error) return std::nullopt;
  std::vector<fs::path> supplies;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) supplies.push_back(it->path());
  // Directory order is unspecified. Names compare as text, so BAT10 comes before BAT2.
  std::sort(supplies.begin(), supplies.end());

  bool onExternalPower = false;
  std::vector<PowerSupplyDescription> descriptions;
  for (const auto& supply : supplies) {
    PowerSupplyDescription description;
    description.type = attribute(supply, "type").value_or("");
    if (isExternalSupply(description.type) && numberAttribute(supply, "online").value_or(0) == 1) {
      onExternalPower = true;
    }
    // A battery without a scope attribute counts as the machine's own.
    if (description.type == "Battery" && attribute(supply, "scope").value_or("") != "Device") {
      description.type = "InternalBattery";
      // Only the ratio of the two values is comparable between supplies: a capacity of 57 gives 57
      // of 100, a charge_now of 2100000 with a charge_full of 4200000 gives one half. The maximum
      // stays empty when the "full" attribute is unreadable.
      if (auto percent = numberAttribute(supply, "capacity")) {
        description.currentCapacity = percent;
        description.maxCapacity = 100;
      } else if (auto now = numberAttribute(supply, "charge_now")) {
        description.currentCapacity = now;
        description.maxCapacity = numberAttribute(supply, "charge_full");
      } else if (auto energy = numberAttribute(supply, "energy_now")) {
        description.currentCapacity = energy;
        description.maxCapacity = numberAttribute(supply, "energy_full");
      }
    }
    descriptions.push_back(std::move(description));
  }
  // Needs the finished flag, as an online supply may sort after the battery.
  for (auto& description : descriptions) {
    description.powerSourceState = onExternalPower ? "AC Power" : "Battery Power";
  }
  return descriptions;
}

}  // namespace solvane::platform
