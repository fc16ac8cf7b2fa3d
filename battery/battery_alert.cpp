/*
 * Words one notification by choosing a template pair from the alert's kind and test flag, then
 * letting pallisResolve pick the language and put in the numbers.
 */
#include "battery/battery_alert.h"

namespace solvane {

std::string BatteryAlert::title(bool vietnamese) const {
  // A sample of either kind gets this title, so its charge and level never show here.
  if (isTest) {
    return pallisResolve("Test: this is how Solvane warns you", "Thử: Solvane sẽ báo bạn như thế này",
                         vietnamese);
  }
  std::string charge = std::to_string(percent);
  if (kind.which == Kind::Case::high) {
    return pallisResolve("Battery charged to %@%%", "Pin đã sạc tới %1$@%%", vietnamese, {charge});
  }
  return pallisResolve("Battery at %@%% (below %@%%)", "Pin còn %1$@%% (dưới %2$@%%)", vietnamese,
                       {charge, std::to_string(kind.level)});
}

std::string BatteryAlert::body(bool vietnamese) const {
  std::string level = std::to_string(kind.level);
  // Comes before the isTest check, so a high sample reads like a real alert; only a low sample has
  // a body of its own.
  if (kind.which == Kind::Case::high) {
    return pallisResolve("Reached your %@%% limit — unplug to reduce battery wear.",
                         "Đã tới mức %1$@%% bạn đặt — rút sạc để pin bền hơn.", vietnamese, {level});
  }
  if (isTest) {
    return pallisResolve("When the battery drops below %@%%, you'll see this with a reminder to plug in.",
                         "Khi pin xuống dưới %1$@%%, bạn sẽ thấy thông báo này kèm lời nhắc cắm sạc.",
                         vietnamese, {level});
  }
  return pallisResolve("Plug in your computer soon.", "Hãy cắm sạc sớm.", vietnamese);
}

}  // namespace solvane
