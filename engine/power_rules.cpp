#include "engine/power_rules.h"

#include <utility>

#include "core/pallis_text.h"
#include "engine/velk_info.h"

namespace solvane {

PowerRules::PowerRules(AwakeEngine& engine, PowerRuleSystem system)
    : engine_(engine), system_(std::move(system)) {
  // A session handed over by the app that ran before, which this rule started there, is the rule's here.
  const std::optional<AwakeSession>& running = engine_.state().session;
  if (running && running->request == pluggedInRequest(running->request.keepDisplayOn))
    ownSession_ = running->id;
}

KeepAwakeRequest PowerRules::pluggedInRequest(bool keepDisplayOn) {
  KeepAwakeRequest request;
  request.reason = kPluggedInReason;
  request.keepDisplayOn = keepDisplayOn;
  // It ends when the power does; a battery floor could never fire on external power.
  request.minBattery = std::nullopt;
  return request;
}

void PowerRules::apply(const PowerRuleSettings& settings, Date now) {
  // The power supplies are read only for a rule that is on: the app applies the rules on every tick.
  const bool needed = settings.keepAwakeWhilePluggedIn || (settings.keepAwakeWithLidClosed && system_.hasLid);
  const std::optional<BatteryReading> reading = needed && system_.battery ? system_.battery() : std::nullopt;
  applyPluggedIn(settings, reading, now);
  applyLid(settings, reading);
}

void PowerRules::applyPluggedIn(const PowerRuleSettings& settings,
                                const std::optional<BatteryReading>& reading, Date now) {
  const std::optional<AwakeSession>& running = engine_.state().session;
  if (ownSession_ && (!running || running->id != *ownSession_)) {
    // Stopped or replaced: no longer the rule's to end. Only the user's stop keeps it away.
    const std::optional<AwakeEngine::Ended>& ended = engine_.lastStop();
    if (ended && ended->id == *ownSession_ &&
        std::holds_alternative<StopReason::UserStopped>(ended->reason.value)) {
      stoppedByUser_ = true;
    }
    ownSession_.reset();
  }

  if (!settings.keepAwakeWhilePluggedIn) {
    if (ownSession_) engine_.stop(StopReason::userStopped(), now);
    ownSession_.reset();
    stoppedByUser_ = false;
    return;
  }
  // A reading that fails says nothing about the cable: nothing changes.
  if (!reading) return;
  if (reading->onBattery) {
    stoppedByUser_ = false;
    if (ownSession_) engine_.stop(StopReason::unplugged(), now);
    ownSession_.reset();
    return;
  }
  if (stoppedByUser_ || running) return;
  // Not the user's doing: a sleep or shutdown that the ended session armed still comes.
  engine_.start(pluggedInRequest(settings.keepDisplayOn), now, AwakeEngine::PendingAfter::keep);
  ownSession_ = engine_.state().session->id;
}

void PowerRules::applyLid(const PowerRuleSettings& settings, const std::optional<BatteryReading>& reading) {
  if (!settings.keepAwakeWithLidClosed || !system_.hasLid) {
    engine_.keepAwakeWithLidClosed(false);
    return;
  }
  const int floor = settings.minBattery > 0 ? settings.minBattery : kLidFloorWithoutBatteryFloor;
  const bool low = reading && reading->onBattery && reading->percent <= floor;
  const std::optional<AwakeSession>& running = engine_.state().session;
  if (low && running && lidDroppedFor_ != running->id) {
    lidDroppedFor_ = running->id;
    tellLidDropped(reading->percent);
  }
  engine_.keepAwakeWithLidClosed(!low);
}

void PowerRules::tellLidDropped(int64_t percent) {
  const std::string charge = std::to_string(percent);
  if (system_.log) {
    system_.log("Battery at " + charge +
                "%: Solvane no longer keeps the computer awake with the lid closed.");
  }
  if (!system_.notify) return;
  platform::DesktopNotification notice;
  notice.appName = std::string(VelkInfo::appName);
  notice.desktopEntry = std::string(VelkInfo::appID);
  notice.identifier = "lid-hold-dropped";
  notice.title = pallisResolve("Closing the lid will now sleep the computer",
                               "Gập máy bây giờ sẽ làm máy ngủ", system_.vietnamese);
  notice.body = pallisResolve(
      "The battery is at %@%%, so Solvane no longer keeps the computer awake with the lid closed.",
      "Pin còn %1$@%%, nên Solvane thôi giữ máy thức khi gập máy.", system_.vietnamese, {charge});
  system_.notify(notice);
}

}  // namespace solvane
