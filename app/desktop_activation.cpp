/*
 * Carries desktop actions from the session bus or the command line to a worker thread and reports
 * each result as a notification. An action becomes an intent, which either goes straight into a
 * bounded queue or, when a schedule lacks its time, first passes through a prompt on the GUI
 * thread. The queue and the two flags beside it are shared under one mutex, and one condition
 * variable signals each change to them. The free functions at the end are the other side: they
 * send a second copy's request to the running one.
 */
#include "app/desktop_activation.h"

#include <QPushButton>

#include "app/intents/desktop_actions.h"
#include "app/panels/when_prompt.h"
#include "core/action_error.h"
#include "core/pallis_log.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

// Offering and handing over use the same name and path, which is how a second copy finds the
// running one.
const std::string kBusName(VelkInfo::appID);
const std::string kObjectPath(VelkInfo::busObjectPath);

void log(const std::string& message) { PallisLog::write(message, VelkInfo::appID); }

}  // namespace

DesktopActivation::DesktopActivation(DesktopActivationSystem system, QObject* parent)
    : QObject(parent), system_(std::move(system)) {}

DesktopActivation::~DesktopActivation() {
  // No new call arrives once the bus thread is gone.
  service_.reset();
  // The prompt goes before the worker is told to stop, so no late answer can queue an intent that
  // nobody would run.
  if (prompt_) delete prompt_->window();
  // The intents already queued still run (each ends within its client's time-out).
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stopping_ = true;
  }
  changed_.notify_all();
  // The worker starts with the first intent, so there may be no thread to join.
  if (worker_.joinable()) worker_.join();
}

bool DesktopActivation::offer() {
  platform::ApplicationHandlers handlers;
  handlers.activate = [this] {
    // A tray app that ignores its launcher looks broken: the launcher's click shows the app window.
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Read when the queued call runs on this object's thread, so the callback needs no lock.
          if (onActivate_) onActivate_();
        },
        Qt::QueuedConnection);
  };
  handlers.activateAction = [this](const std::string& action, const platform::BusDictionary& parameters) {
    try {
      activate(action, parameters);
    } catch (const ActionError& error) {
      // The refusal takes the type the bus side expects; the busy error thrown by activate() is a
      // platform type already.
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

void DesktopActivation::activateLaunchAction(const std::string& action) {
  try {
    activate(action, {});
  } catch (const ActionError& error) {
    PallisLog::write("Desktop action " + action + " refused: " + error.message(), VelkInfo::appID);
  }
}

void DesktopActivation::activate(const std::string& action, const platform::BusDictionary& parameters) {
  AnyIntent intent = DesktopActions::intent(action, parameters);
  // Only a schedule without a time takes the detour through the prompt; every other intent is
  // queued at once.
  if (const auto* schedule = std::get_if<SchedulePowerIntent>(&intent); schedule && !schedule->when) {
    if (!system_.desktop) {
      throw ActionError(action +
                        " needs the parameter \"when\" here: Solvane runs without a desktop and cannot ask "
                        "for the time.");
    }
    // The time is required: ask for it on the GUI thread, as the system would.
    QMetaObject::invokeMethod(
        this, [this, schedule = *schedule, action] { ask(schedule, action); }, Qt::QueuedConnection);
    // The caller gets its reply before the user has answered, so an open prompt does not hold up
    // the bus call.
    return;
  }
  if (!runInBackground(std::move(intent), action)) {
    throw platform::ActivationBusy("Solvane is busy with earlier desktop actions. Try again in a moment.");
  }
}

void DesktopActivation::ask(SchedulePowerIntent intent, std::string action) {
  // A new request cancels the prompt still open, so at most one asks at a time.
  if (prompt_) prompt_->cancelButton()->click();
  // The answer comes later from the prompt's window; the guarded pointer drops it if this object
  // has gone by then.
  QPointer<DesktopActivation> self(this);
  prompt_ = new WhenPrompt(
      intent, system_.language,
      [self, intent, action](std::string when) mutable {
        if (!self) return;
        intent.when = std::move(when);
        if (!self->runInBackground(intent, action))
          log("Desktop action " + action + " dropped: too many waiting.");
      },
      [] {});
  prompt_->present(system_.wayland);
}

bool DesktopActivation::runInBackground(AnyIntent intent, std::string action) {
  {
    std::lock_guard lock(mutex_);
    // The intent being performed has left the queue and does not count: with one running, 16 more
    // may wait and the next is refused.
    if (waiting_.size() >= maxWaitingIntents) return false;
    waiting_.push_back({std::move(intent), std::move(action)});
    // Checked and started under the lock, so two calls arriving together cannot both start a
    // worker.
    if (!worker_.joinable()) worker_ = std::thread([this] { work(); });
  }
  changed_.notify_all();
  return true;
}

void DesktopActivation::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    // A stop request wakes the worker but does not end it while jobs remain: the queue is emptied
    // first.
    changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    if (waiting_.empty()) return;  // stopping, with nothing left to do
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    // Set under the same lock as the removal, so waitForIntents() cannot find the queue empty and
    // the worker idle while this job is still to run.
    running_ = true;
    // Performing an intent can take long; without the lock, callers can go on queueing and
    // performing() can answer.
    lock.unlock();
    runJob(job);
    lock.lock();
    running_ = false;
    changed_.notify_all();
  }
}

void DesktopActivation::runJob(const Job& job) const {
  std::string text;
  try {
    text = solvane::perform(job.intent, system_.registry()).dialog;
  } catch (const std::exception& error) {
    // An error's message takes the place of the result text, so a failed intent notifies in the
    // same way and the worker lives on.
    text = error.what();
  }
  const bool shown = system_.notifications->deliver({.appName = std::string(VelkInfo::appName),
                                                     .desktopEntry = std::string(VelkInfo::appID),
                                                     .identifier = job.action,
                                                     .title = std::string(intentTitle(job.intent)),
                                                     .body = text,
                                                     .icon = system_.notificationIcon});
  if (!shown) log("Desktop action " + job.action + " (no notification service): " + text);
}

bool DesktopActivation::performing() {
  std::lock_guard lock(mutex_);
  return running_;
}

void DesktopActivation::waitForIntents() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && !running_; });
}

std::string secondCopyLine() { return "Solvane is already running; this copy hands over to it and quits.\n"; }

void handOverDesktopAction(const std::string& action) {
  try {
    platform::activateAction(kBusName, kObjectPath, action, {});
  } catch (const std::runtime_error& error) {
    log("Desktop action " + action + " was not handed over: " + error.what());
  }
}

void handOverActivation() {
  try {
    platform::activate(kBusName, kObjectPath);
  } catch (const std::runtime_error& error) {
    log(std::string("The running copy was not brought up: ") + error.what());
  }
}

}  // namespace solvane
