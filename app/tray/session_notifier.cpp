#include "app/tray/session_notifier.h"

#include "app/awake_model.h"
#include "engine/velk_info.h"

namespace solvane {

SessionNotifier::SessionNotifier(AwakeModel& model, platform::DesktopNotifications& notifications,
                                 std::string icon, std::function<bool()> trayShows, QObject* parent)
    : QObject(parent),
      model_(model),
      notifications_(notifications),
      icon_(std::move(icon)),
      trayShows_(std::move(trayShows)),
      wasAwake_(model.isAwake()) {
  worker_.setMaxThreadCount(1);
  connect(&model_, &AwakeModel::changed, this, &SessionNotifier::modelChanged);
}

SessionNotifier::~SessionNotifier() { worker_.waitForDone(); }

void SessionNotifier::waitForDone() { worker_.waitForDone(); }

void SessionNotifier::modelChanged() {
  const bool awake = model_.isAwake();
  if (awake == wasAwake_) return;
  wasAwake_ = awake;
  if ((trayShows_ && trayShows_()) || (answeredElsewhere_ && answeredElsewhere_())) return;
  const AppLanguage& L = model_.language();
  if (awake) {
    // The status line is the sentence the menu shows: "Keeping the computer awake until 9:30 PM (1h left)".
    send(model_.statusLine());
  } else {
    send(sessionEndedNotice(model_.engine().lastEnd(), L));
  }
}

void SessionNotifier::send(std::string body) {
  platform::DesktopNotification notification{.appName = std::string(VelkInfo::appName),
                                             .desktopEntry = std::string(VelkInfo::appID),
                                             .identifier = "session",
                                             .title = std::string(VelkInfo::appName),
                                             .body = std::move(body),
                                             .icon = icon_};
  worker_.start([this, notification]() mutable {
    notification.replaces = shownId_;
    if (std::optional<uint32_t> id = notifications_.show(notification)) shownId_ = *id;
  });
}

}  // namespace solvane
