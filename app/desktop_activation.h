// DesktopActivation: the app's side of its desktop actions. It owns the app's name on the session bus
// with the org.freedesktop.Application object (platform/application_service.h), turns each
// ActivateAction call into an intent, asks for a missing time with the WhenPrompt, and runs the
// intents one at a time, oldest first, on one worker thread: the intent goes through the mailbox like
// any outside agent's command, and the GUI thread must stay free to answer it. Only a few intents wait
// their turn; a call beyond them is refused at once with a D-Bus error saying the app is busy, so a
// flood of calls costs no threads, connections or memory. The result text, or the error's message,
// becomes a desktop notification titled with the intent's title; nothing is retried. A call that
// names no action of ours, or gives a parameter of the wrong type, goes back to its caller as a D-Bus
// error and runs nothing.
//
// Only the copy of the app that stays running offers the actions; a second copy hands its launcher's
// action to that one (handOverDesktopAction) and quits.
#ifndef SOLVANE_APP_DESKTOP_ACTIVATION_H_
#define SOLVANE_APP_DESKTOP_ACTIVATION_H_

#include <QObject>
#include <QPointer>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_language.h"
#include "app/intents/app_intents.h"
#include "app/panels/when_prompt.h"
#include "platform/application_service.h"
#include "platform/desktop_notifications.h"

namespace solvane {

struct DesktopActivationSystem {
  AppLanguage language = AppLanguage::process();
  // The six engine actions bound to a mailbox client; taken anew for each intent.
  std::function<ActionRegistry()> registry;
  platform::DesktopNotifications* notifications = nullptr;  // must outlive the DesktopActivation
  std::string notificationIcon;                             // see appIconReference
  std::optional<std::string> busAddress;                    // none: the user's session bus
  // False where the app runs without a desktop: no window can ask for a missing time, so an action
  // that lacks one is refused.
  bool desktop = true;
  // Where the prompt for a missing time is placed (see presentPanel).
  bool wayland = false;
};

class DesktopActivation : public QObject {
 public:
  explicit DesktopActivation(DesktopActivationSystem system, QObject* parent = nullptr);
  // Leaves the bus first, then waits for the intents still running (each ends within its client's
  // time-out).
  ~DesktopActivation() override;

  // Takes the app's bus name and serves the actions. False, with a line in the log, when there is no
  // session bus or another process owns the name (which then keeps it).
  bool offer();
  // How many intents may wait for the worker.
  static constexpr std::size_t maxWaitingIntents = 16;

  // Runs one desktop action with its parameters, as a call from the bus does; may be called from any
  // thread. Throws ActionError, running nothing, for an action or parameter it cannot take, and
  // platform::ActivationBusy when maxWaitingIntents intents are waiting already.
  void activate(const std::string& action, const platform::BusDictionary& parameters);
  // The action the app was started with (`--action=`), with no parameters; a refusal goes to the log,
  // since no caller waits for it.
  void activateLaunchAction(const std::string& action);

  // What a plain activation (a launcher's click, a second copy started) does; runs on the GUI thread.
  void setOnActivate(std::function<void()> onActivate) { onActivate_ = std::move(onActivate); }

  // The prompt asking for a time, while one is open.
  WhenPrompt* prompt() const { return prompt_; }
  // Whether an intent is being performed now; its notification will carry the answer. Any thread.
  bool performing();
  // Waits until every intent started so far has notified.
  void waitForIntents();

 private:
  struct Job {
    AnyIntent intent;
    std::string action;
  };

  void ask(SchedulePowerIntent intent, std::string action);
  // Queues the intent for the worker, started on first use; false when the queue is full.
  bool runInBackground(AnyIntent intent, std::string action);
  void work();
  void runJob(const Job& job) const;

  DesktopActivationSystem system_;
  std::function<void()> onActivate_;
  std::unique_ptr<platform::ApplicationService> service_;
  QPointer<WhenPrompt> prompt_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a job queued or done, or the worker asked to stop
  std::deque<Job> waiting_;
  bool running_ = false;  // the worker is performing a job
  bool stopping_ = false;
  std::thread worker_;
};

// What a second copy writes to standard error before it hands over and quits.
std::string secondCopyLine();
// A second copy started by a launcher's action hands the action to the copy that owns the bus name,
// without starting anyone; a failure is only logged.
void handOverDesktopAction(const std::string& action);
// A second copy started without an action asks the running copy to show itself; a failure is only
// logged.
void handOverActivation();

}  // namespace solvane

#endif  // SOLVANE_APP_DESKTOP_ACTIVATION_H_
