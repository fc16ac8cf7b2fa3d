#include "app/warning_notification.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/awake_model.h"
#include "engine/awake_engine.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

// The keys of the notification's buttons.
constexpr const char* kNowKey = "now";
constexpr const char* kCancelKey = "cancel";

}  // namespace

std::string warningHeadline(PowerAction action, Date at, Date now, const AppLanguage& L) {
  const std::string left = TimeSpec::shortDuration(timeBetween(now, at));
  return action == PowerAction::sleep
             ? L("Your computer will sleep in %@.", "Máy sẽ ngủ sau %1$@.", {left})
             : L("Your computer will shut down in %@.", "Máy sẽ tắt sau %1$@.", {left});
}

platform::DesktopNotification warningNotification(PowerAction action, Date at, Date now, const AppLanguage& L,
                                                  const std::string& icon, QObject* receiver,
                                                  std::function<void(WarningButton)> answer) {
  const std::string nowLabel =
      action == PowerAction::sleep ? L("Sleep Now", "Ngủ ngay") : L("Shut Down Now", "Tắt ngay");
  // The click arrives on a thread of the bus; its receiver lives on the main thread and may be gone.
  auto onAction = [target = QPointer<QObject>(receiver), answer = std::move(answer)](const std::string& key) {
    std::optional<WarningButton> button;
    if (key == kNowKey) button = WarningButton::now;
    if (key == kCancelKey) button = WarningButton::cancel;
    QCoreApplication* app = QCoreApplication::instance();
    if (!button || !app) return;
    QMetaObject::invokeMethod(
        app,
        [target, answer, pressed = *button] {
          if (target) answer(pressed);
        },
        Qt::QueuedConnection);
  };
  return {.appName = std::string(VelkInfo::appName),
          .desktopEntry = std::string(VelkInfo::appID),
          .identifier = "warning",
          .title = std::string(VelkInfo::appName),
          .body = warningHeadline(action, at, now, L),
          .icon = icon,
          .actions = {{kNowKey, nowLabel}, {kCancelKey, L("Cancel", "Huỷ")}},
          .onAction = std::move(onAction)};
}

bool answerWarning(AwakeEngine& engine, const PowerSchedule& announced, WarningButton button, Date now,
                   const std::function<std::unique_ptr<PowerExecutor>()>& executor) {
  // Asked of the engine itself: a command may have replaced the action since the warning went out.
  if (!warningStands(announced, engine.upcoming(), now)) return false;
  engine.cancelSchedule();
  // The schedule is already gone; one that fails or does not happen is told like a scheduled one.
  if (button == WarningButton::now) engine.carryOut(announced.action, now, *executor());
  return true;
}

}  // namespace solvane
