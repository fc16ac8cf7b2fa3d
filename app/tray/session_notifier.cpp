/*
 * Turns flips of the model's awake state into desktop notifications. modelChanged compares the
 * state with the last one seen and composes the text on the model's thread; send then queues the
 * finished notification for a single worker, which makes the call that may be slow. A click on the
 * stop button takes the way back through the application's event loop to stopAnnounced.
 */
#include "app/tray/session_notifier.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/awake_model.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

// The key of the start notice's button.
constexpr const char* kStopKey = "stop";

}  // namespace

SessionNotifier::SessionNotifier(AwakeModel& model, platform::DesktopNotifications& notifications,
                                 std::string icon, std::function<bool()> trayShows, QObject* parent)
    : QObject(parent),
      model_(model),
      notifications_(notifications),
      icon_(std::move(icon)),
      trayShows_(std::move(trayShows)),
      wasAwake_(model.isAwake()) {
  // One thread keeps the notifications in order and lets shownId_ do without a lock, since no two
  // tasks overlap.
  worker_.setMaxThreadCount(1);
  connect(&model_, &AwakeModel::changed, this, &SessionNotifier::modelChanged);
}

// Queued tasks use notifications_ and shownId_ through this, so they must finish before the
// members go.
SessionNotifier::~SessionNotifier() { worker_.waitForDone(); }

void SessionNotifier::waitForDone() { worker_.waitForDone(); }

void SessionNotifier::modelChanged() {
  const bool awake = model_.isAwake();
  if (awake == wasAwake_) return;
  // Stored before the checks below, so a flip that goes unannounced still counts as seen: if the
  // tray vanishes later, a change that leaves the state as it is sends nothing.
  wasAwake_ = awake;
  if ((trayShows_ && trayShows_()) || (answeredElsewhere_ && answeredElsewhere_())) return;
  const AppLanguage& L = model_.language();
  if (awake) {
    // The status line is the sentence the menu shows: "Keeping the computer awake until 9:30 PM (1h left)".
    // Its button stops the session it announced, not one that replaced it since.
    const std::optional<AwakeSession>& session = model_.engine().state().session;
    const std::string announced = session ? session->id : std::string();
    auto onAction = [self = QPointer<SessionNotifier>(this), announced](const std::string& key) {
      if (key != kStopKey) return;
      // Clicked on a thread of the bus; the model lives on this one.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, announced] {
            if (self) self->stopAnnounced(announced);
          },
          Qt::QueuedConnection);
    };
    send(model_.statusLine(), {{kStopKey, L("Stop Keeping Awake", "Thôi giữ thức")}}, std::move(onAction));
  } else {
    send(sessionEndedNotice(model_.engine().lastEnd(), L));
  }
}

void SessionNotifier::stopAnnounced(const std::string& session) {
  const std::optional<AwakeSession>& running = model_.engine().state().session;
  if (running && running->id == session) model_.engine().stop(StopReason::userStopped(), model_.now());
}

void SessionNotifier::send(std::string body, std::vector<platform::NotificationAction> actions,
                           std::function<void(const std::string&)> onAction) {
  platform::DesktopNotification notification{.appName = std::string(VelkInfo::appName),
                                             .desktopEntry = std::string(VelkInfo::appID),
                                             .identifier = "session",
                                             .title = std::string(VelkInfo::appName),
                                             .body = std::move(body),
                                             .icon = icon_,
                                             .actions = std::move(actions),
                                             .onAction = std::move(onAction)};
  worker_.start([this, notification]() mutable {
    // Read when the task runs, not when it is queued, because a notice still waiting ahead may yet
    // change the id. The first one carries 0; if show returns 12, the next replaces 12, and if
    // show returns no id, 12 is kept for the one after.
    notification.replaces = shownId_;
    if (std::optional<uint32_t> id = notifications_.show(notification)) shownId_ = *id;
  });
}

}  // namespace solvane
