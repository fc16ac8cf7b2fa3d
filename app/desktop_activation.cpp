#include "app/desktop_activation.h"

#include <QPushButton>

#include "app/app_icon.h"
#include "app/intents/desktop_actions.h"
#include "app/when_prompt.h"
#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

const std::string kBusName(VelkInfo::appID);
const std::string kObjectPath(VelkInfo::busObjectPath);

void log(const std::string& message) { PallisLog::write(message, VelkInfo::appID); }

}  // namespace

DesktopActivationSystem DesktopActivationSystem::live() {
  DesktopActivationSystem system;
  system.registry = [] { return VelkActions::registry(); };
  system.notifications = &platform::defaultDesktopNotifications();
  system.notificationIcon = ownIconReference();
  return system;
}

DesktopActivation::DesktopActivation(DesktopActivationSystem system, QObject* parent)
    : QObject(parent), system_(std::move(system)) {}

DesktopActivation::~DesktopActivation() {
  // No new call arrives once the bus thread is gone.
  service_.reset();
  if (prompt_) delete prompt_->window();
  waitForIntents();
}

bool DesktopActivation::offer() {
  platform::ApplicationHandlers handlers;
  handlers.activate = [] {
    // A menu-bar app has no window to bring up: being started is all an activation asks.
  };
  handlers.activateAction = [this](const std::string& action, const platform::BusDictionary& parameters) {
    try {
      activate(action, parameters);
    } catch (const ActionError& error) {
      throw platform::ActivationRefused(error.message());
    }
  };
  try {
    service_ =
        platform::ApplicationService::start(kBusName, kObjectPath, std::move(handlers), system_.busAddress);
    return true;
  } catch (const std::runtime_error& error) {
    log(std::string("Desktop actions are not offered: ") + error.what() + ".");
    return false;
  }
}

void DesktopActivation::activate(const std::string& action, const platform::BusDictionary& parameters) {
  AnyIntent intent = DesktopActions::intent(action, parameters);
  if (const auto* schedule = std::get_if<SchedulePowerIntent>(&intent); schedule && !schedule->when) {
    if (!system_.desktop) {
      throw ActionError(action +
                        " needs the parameter \"when\" here: Solvane runs without a desktop and cannot ask "
                        "for the time.");
    }
    // The time is required: ask for it on the GUI thread, as the system would.
    QMetaObject::invokeMethod(
        this, [this, schedule = *schedule, action] { ask(schedule, action); }, Qt::QueuedConnection);
    return;
  }
  runInBackground(std::move(intent), action);
}

void DesktopActivation::ask(SchedulePowerIntent intent, std::string action) {
  if (prompt_) prompt_->cancelButton()->click();
  QPointer<DesktopActivation> self(this);
  prompt_ = new WhenPrompt(
      intent, system_.language,
      [self, intent, action](std::string when) mutable {
        if (!self) return;
        intent.when = std::move(when);
        self->runInBackground(intent, action);
      },
      [] {});
  prompt_->present();
}

void DesktopActivation::runInBackground(AnyIntent intent, std::string action) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  auto work = [intent = std::move(intent), action = std::move(action), registry = system_.registry,
               notifications = system_.notifications, icon = system_.notificationIcon, finished] {
    std::string text;
    try {
      text = perform(intent, registry()).dialog;
    } catch (const std::exception& error) {
      text = error.what();
    }
    const bool shown = notifications->deliver({.appName = std::string(VelkInfo::appName),
                                               .desktopEntry = std::string(VelkInfo::appID),
                                               .identifier = action,
                                               .title = std::string(intentTitle(intent)),
                                               .body = text,
                                               .icon = icon});
    if (!shown) log("Desktop action " + action + " (no notification service): " + text);
    *finished = true;
  };
  std::lock_guard lock(workersMutex_);
  // Finished workers are joined here, so the list stays as short as the intents still running.
  std::erase_if(workers_, [](Worker& worker) {
    if (!*worker.finished) return false;
    worker.thread.join();
    return true;
  });
  workers_.push_back({std::thread(std::move(work)), finished});
}

void DesktopActivation::waitForIntents() {
  std::vector<Worker> running;
  {
    std::lock_guard lock(workersMutex_);
    running.swap(workers_);
  }
  for (Worker& worker : running) worker.thread.join();
}

void handOverDesktopAction(const std::string& action) {
  try {
    platform::activateAction(kBusName, kObjectPath, action, {});
  } catch (const std::runtime_error& error) {
    log("Desktop action " + action + " was not handed over: " + error.what());
  }
}

}  // namespace solvane
