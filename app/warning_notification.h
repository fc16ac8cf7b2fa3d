// The one-minute warning as a desktop notification, for wherever no panel of the app's may be in sight:
// the desktop app on a native Wayland window or without a tray, and the app without a desktop where a
// session bus runs. It says what the warning panel's headline says and, where the notification service
// shows buttons, carries the panel's "Sleep Now" / "Shut Down Now" and "Cancel". Qt core only, so that
// both apps send and answer the same one.
#ifndef SOLVANE_APP_WARNING_NOTIFICATION_H_
#define SOLVANE_APP_WARNING_NOTIFICATION_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_language.h"
#include "core/date.h"
#include "engine/keep_awake.h"
#include "engine/power_executor.h"
#include "platform/desktop_notifications.h"

class QObject;

namespace solvane {

class AwakeEngine;

// "Your computer will sleep in 30s.", "Your computer will shut down in 30s."
std::string warningHeadline(PowerAction action, Date at, Date now, const AppLanguage& L);

enum class WarningButton { now, cancel };

// The notification for the warning of `action` at `at`, with `icon` beside it. A click on a button
// reaches `answer` on the main thread while `receiver` lives; a click on the notification's body, or
// one after `receiver` is gone, does nothing.
platform::DesktopNotification warningNotification(PowerAction action, Date at, Date now, const AppLanguage& L,
                                                  const std::string& icon, QObject* receiver,
                                                  std::function<void(WarningButton)> answer);

// What a button of the warning does, only while the warning of `announced` stands (see warningStands):
// "now" takes the schedule off and carries the action out at once through a fresh `executor`, "cancel"
// takes it off. False, and nothing done, once the action was cancelled, performed or replaced: a button
// of an old warning never acts on whatever is upcoming now.
bool answerWarning(AwakeEngine& engine, const PowerSchedule& announced, WarningButton button, Date now,
                   const std::function<std::unique_ptr<PowerExecutor>()>& executor);

}  // namespace solvane

#endif  // SOLVANE_APP_WARNING_NOTIFICATION_H_
