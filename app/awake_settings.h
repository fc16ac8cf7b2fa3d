// The keep-awake settings in the app's settings store, read on every use so that every reader of the
// one store sees the same values: "keepDisplayOn", "thenAction", "minBattery", "keepAwakeWithLidClosed",
// "keepAwakeWhilePluggedIn" and "welcomed".
#ifndef SOLVANE_APP_AWAKE_SETTINGS_H_
#define SOLVANE_APP_AWAKE_SETTINGS_H_

#include <memory>
#include <string>

#include "engine/power_rules.h"

class QSettings;

namespace solvane {

class AwakeSettings {
 public:
  explicit AwakeSettings(std::shared_ptr<QSettings> store) : store_(std::move(store)) {}

  bool keepDisplayOn() const;
  void setKeepDisplayOn(bool on);
  std::string thenRaw() const;
  void setThenRaw(const std::string& raw);
  int minBattery() const;
  void setMinBattery(int percent);
  bool keepAwakeWithLidClosed() const;
  void setKeepAwakeWithLidClosed(bool on);
  bool keepAwakeWhilePluggedIn() const;
  void setKeepAwakeWhilePluggedIn(bool on);
  // Whether the welcome was shown; marking it writes the store out at once.
  bool welcomed() const;
  void markWelcomed();

  // What the lid and plugged-in rules read.
  PowerRuleSettings powerRules() const;

  const std::shared_ptr<QSettings>& store() const { return store_; }

 private:
  std::shared_ptr<QSettings> store_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_AWAKE_SETTINGS_H_
