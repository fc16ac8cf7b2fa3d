// The machine's power sources as the battery kit and the battery-floor reader expect them: one
// description dictionary per internal battery (charge, charging and plug state, times) and the
// property dictionary of the smart battery (cycles, capacities, temperature), keyed like the
// power-source and smart-battery properties those readers were written against.
//
// On Linux both are built from /sys/class/power_supply. Every call reads the tree afresh; nothing is
// cached, so the functions may be called from any thread.
#ifndef SOLVANE_PLATFORM_POWER_SOURCES_H_
#define SOLVANE_PLATFORM_POWER_SOURCES_H_

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace solvane::platform {

struct PropertyValue;
using PropertyDictionary = std::map<std::string, PropertyValue>;

// One value of a property dictionary; a dictionary may nest (the smart battery's "BatteryData").
struct PropertyValue {
  std::variant<bool, int64_t, double, std::string, PropertyDictionary> value;

  PropertyValue(bool v) : value(v) {}
  PropertyValue(int v) : value(int64_t{v}) {}
  PropertyValue(int64_t v) : value(v) {}
  PropertyValue(double v) : value(v) {}
  PropertyValue(const char* v) : value(std::string(v)) {}
  PropertyValue(std::string v) : value(std::move(v)) {}
  PropertyValue(PropertyDictionary v) : value(std::move(v)) {}

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// The keys of a power-source description, and the texts its "Type" and "Power Source State" hold.
namespace PowerSourceKey {
inline constexpr const char* type = "Type";
inline constexpr const char* currentCapacity = "Current Capacity";  // of maxCapacity
inline constexpr const char* maxCapacity = "Max Capacity";
inline constexpr const char* isCharging = "Is Charging";
inline constexpr const char* isCharged = "Is Charged";
inline constexpr const char* powerSourceState = "Power Source State";
inline constexpr const char* timeToEmpty = "Time to Empty";             // minutes
inline constexpr const char* timeToFullCharge = "Time to Full Charge";  // minutes
}  // namespace PowerSourceKey
namespace PowerSourceValue {
inline constexpr const char* internalBattery = "InternalBattery";
inline constexpr const char* acPower = "AC Power";
inline constexpr const char* batteryPower = "Battery Power";
}  // namespace PowerSourceValue

// The keys of the smart battery's properties. Capacities are in mAh, the temperature in hundredths
// of a degree Celsius; "BatteryData" may nest more of them.
namespace SmartBatteryKey {
inline constexpr const char* batteryData = "BatteryData";
inline constexpr const char* cycleCount = "CycleCount";
inline constexpr const char* designCapacity = "DesignCapacity";
inline constexpr const char* nominalChargeCapacity = "NominalChargeCapacity";
inline constexpr const char* appleRawMaxCapacity = "AppleRawMaxCapacity";
inline constexpr const char* maxCapacity = "MaxCapacity";  // mAh only above 100, else a percentage
inline constexpr const char* temperature = "Temperature";
}  // namespace SmartBatteryKey

// Typed lookups: none when the key is missing or holds another kind (no conversion between kinds).
std::optional<int64_t> integerProperty(const PropertyDictionary& dictionary, const std::string& key);
std::optional<bool> booleanProperty(const PropertyDictionary& dictionary, const std::string& key);
std::optional<std::string> textProperty(const PropertyDictionary& dictionary, const std::string& key);
const PropertyDictionary* dictionaryProperty(const PropertyDictionary& dictionary, const std::string& key);

class PowerSources {
 public:
  virtual ~PowerSources() = default;

  // The description dictionary of each internal battery, in list order; empty on a desktop or
  // when the power sources cannot be read.
  virtual std::vector<PropertyDictionary> descriptions() const = 0;
  // The smart battery's properties: those of the internal battery listed last, the one the battery
  // kit reads its charge from. Empty when there is none.
  virtual PropertyDictionary smartBatteryProperties() const = 0;
};

// Reads a power_supply class folder. Each supply of type "Battery" whose scope is not "Device" (and
// that is present) is an internal battery; supplies are taken in name order.
class SysfsPowerSources : public PowerSources {
 public:
  static constexpr const char* kDefaultRoot = "/sys/class/power_supply";

  explicit SysfsPowerSources(std::string root = kDefaultRoot);

  std::vector<PropertyDictionary> descriptions() const override;
  PropertyDictionary smartBatteryProperties() const override;

 private:
  std::string root_;
};

// Gives a reading of `inner`'s descriptions again to whoever asks within `shareFor` of it, so that
// the readers of one tick (the plugged-in rule, the battery poll and the refresh a change starts) look
// at the power supplies once between them. The smart battery is read afresh each time. Safe from any
// thread.
class SharedPowerReadings : public PowerSources {
 public:
  explicit SharedPowerReadings(std::shared_ptr<const PowerSources> inner,
                               std::chrono::milliseconds shareFor = std::chrono::milliseconds(500));

  std::vector<PropertyDictionary> descriptions() const override;
  PropertyDictionary smartBatteryProperties() const override;

 private:
  std::shared_ptr<const PowerSources> inner_;
  std::chrono::milliseconds shareFor_;
  mutable std::mutex lock_;
  mutable std::optional<std::chrono::steady_clock::time_point> readAt_;
  mutable std::vector<PropertyDictionary> reading_;
};

// The machine's own power sources.
const PowerSources& defaultPowerSources();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_POWER_SOURCES_H_
