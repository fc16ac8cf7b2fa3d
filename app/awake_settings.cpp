/*
 * Maps each setting to one key of the shared QSettings store, with a default for an absent key and
 * no cached copy, so powerRules() picks up whatever a setter last stored.
 */
#include "app/awake_settings.h"

#include <QSettings>

namespace solvane {

namespace {

// Saved values are found by these exact strings; after a rename the getter would return its
// default instead.
constexpr const char* kKeepDisplayOn = "keepDisplayOn";
constexpr const char* kThenAction = "thenAction";
constexpr const char* kMinBattery = "minBattery";
constexpr const char* kWelcomed = "welcomed";
constexpr const char* kLidClosed = "keepAwakeWithLidClosed";
constexpr const char* kPluggedIn = "keepAwakeWhilePluggedIn";

}  // namespace

bool AwakeSettings::keepDisplayOn() const { return store_->value(kKeepDisplayOn, false).toBool(); }
void AwakeSettings::setKeepDisplayOn(bool on) { store_->setValue(kKeepDisplayOn, on); }

std::string AwakeSettings::thenRaw() const {
  return store_->value(kThenAction, QStringLiteral("none")).toString().toStdString();
}
// The text is stored unchecked, so readers of thenRaw() must cope with unknown values.
void AwakeSettings::setThenRaw(const std::string& raw) {
  store_->setValue(kThenAction, QString::fromStdString(raw));
}

// The 10 covers only an absent key; stored text that is not a number reads as 0.
int AwakeSettings::minBattery() const { return store_->value(kMinBattery, 10).toInt(); }
void AwakeSettings::setMinBattery(int percent) { store_->setValue(kMinBattery, percent); }

bool AwakeSettings::keepAwakeWithLidClosed() const { return store_->value(kLidClosed, false).toBool(); }
void AwakeSettings::setKeepAwakeWithLidClosed(bool on) { store_->setValue(kLidClosed, on); }

bool AwakeSettings::keepAwakeWhilePluggedIn() const { return store_->value(kPluggedIn, false).toBool(); }
void AwakeSettings::setKeepAwakeWhilePluggedIn(bool on) { store_->setValue(kPluggedIn, on); }

bool AwakeSettings::welcomed() const { return store_->value(kWelcomed, false).toBool(); }
void AwakeSettings::markWelcomed() {
  store_->setValue(kWelcomed, true);
  // Without this, an abrupt exit could lose the mark while QSettings still holds it in memory.
  store_->sync();
}

PowerRuleSettings AwakeSettings::powerRules() const {
  // Designated initializers must follow the declaration order of the fields in PowerRuleSettings.
  return {.keepAwakeWithLidClosed = keepAwakeWithLidClosed(),
          .keepAwakeWhilePluggedIn = keepAwakeWhilePluggedIn(),
          .minBattery = minBattery(),
          .keepDisplayOn = keepDisplayOn()};
}

}  // namespace solvane
