// Where no tray shows the icon, a notification carries what the icon would show: a session starting
// ("Keeping the computer awake until …") and ending ("Stopped keeping the computer awake when its time was
// up."), from wherever it was started or stopped (the app window, an agent, a desktop action); the start
// carries "Stop Keeping Awake" where the notification service shows buttons. Each replaces
// the one before it, so the user sees what happened last, not a pile. Sent on a worker of its own, oldest
// first: the service may take a while to answer.
#ifndef SOLVANE_APP_TRAY_SESSION_NOTIFIER_H_
#define SOLVANE_APP_TRAY_SESSION_NOTIFIER_H_

#include <QObject>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/desktop_notifications.h"

namespace solvane {

class AwakeModel;

class SessionNotifier : public QObject {
 public:
  // `trayShows`: whether a tray shows the icon now; nothing is sent while it does.
  SessionNotifier(AwakeModel& model, platform::DesktopNotifications& notifications, std::string icon,
                  std::function<bool()> trayShows, QObject* parent = nullptr);
  ~SessionNotifier() override;

  // While `answering` says true, a start or end is not announced: a desktop action is performing it and
  // its own notification tells the same.
  void setAnsweredElsewhere(std::function<bool()> answering) { answeredElsewhere_ = std::move(answering); }

  // Waits until every notification asked for so far has been handed over.
  void waitForDone();

 private:
  void modelChanged();
  void send(std::string body, std::vector<platform::NotificationAction> actions = {},
            std::function<void(const std::string&)> onAction = nullptr);
  // The start notice's button: stops the session with this id if it still runs.
  void stopAnnounced(const std::string& session);

  AwakeModel& model_;
  platform::DesktopNotifications& notifications_;
  std::string icon_;
  std::function<bool()> trayShows_;
  std::function<bool()> answeredElsewhere_;
  bool wasAwake_;
  uint32_t shownId_ = 0;  // the worker's alone
  QThreadPool worker_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_TRAY_SESSION_NOTIFIER_H_
