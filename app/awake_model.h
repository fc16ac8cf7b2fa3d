// AwakeModel: the awake side of the app for its views. It follows the mailbox server's engine and
// republishes its state as ready translated lines for the menu and the windows, holds the keep-awake
// settings and the open-at-login state, starts sessions for the menu's choices and says when the one-time
// welcome and the one-minute warning are due. It knows no widget: the menus, the panels and the windows
// read it and follow its signals; everything runs on the GUI thread.
//
// What it needs from the system comes in an AwakeModelSystem, so tests give it a settings file, fake
// running applications, a recording power executor and a fixed language.
#ifndef SOLVANE_APP_AWAKE_MODEL_H_
#define SOLVANE_APP_AWAKE_MODEL_H_

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"
#include "app/awake_settings.h"
#include "app/mailbox_server.h"
#include "core/date.h"
#include "engine/agent_activity.h"
#include "engine/awake_engine.h"
#include "engine/keep_awake.h"
#include "engine/power_executor.h"
#include "platform/running_apps.h"

class QSettings;

namespace solvane {

struct AwakeModelSystem {
  AppLanguage language = AppLanguage::process();
  std::function<Date()> clock = currentDate;
  // The app's one settings store (see AwakeSettings).
  std::shared_ptr<QSettings> settings;
  // The bundle identifier of this program; none outside the bundle.
  std::optional<std::string> bundleIdentifier;
  std::function<std::vector<platform::RunningApplication>()> runningApplications;
  std::function<AgentActivity::Sample()> agentStatus;
  // Performs the warning's "Sleep Now" and "Shut Down Now".
  std::function<std::unique_ptr<PowerExecutor>()> powerExecutor;
  // Whether a shutdown now would ask apps to save first; none: it would not.
  std::function<bool()> shutdownAsksApps;
  std::function<bool()> loginItemEnabled;
  std::function<void(bool)> setLoginItem;  // throws when the login item cannot be changed
  std::function<void()> beep;
  std::chrono::milliseconds welcomeDelay{1000};
  // Whether the machine has a lid, asked once at start-up; the lid setting is offered only then.
  bool hasLid = false;
  // False where the app runs without a desktop: nobody is welcomed.
  bool desktop = true;
};

// What a menu choice asks a new session to wait for; what is left out is not asked for. The other
// conditions (display, after-action, battery floor) come from the settings.
struct SessionChoice {
  std::optional<std::chrono::minutes> duration;
  std::optional<std::string> whileApp;
  bool untilDownloadsDone = false;
  bool whileAgents = false;
};

class AwakeModel : public QObject {
  Q_OBJECT

 public:
  // Follows `server`, which outlives it, and schedules the welcome's delay. A view that follows the
  // signals is made before the event loop next runs.
  AwakeModel(MailboxServer& server, AwakeModelSystem system, QObject* parent = nullptr);
  ~AwakeModel() override;

  // Another copy of the app ran at start-up, so this one quits after its first tick.
  bool quitsAsSecondCopy() const { return server_.quitsAsSecondCopy(); }

  MailboxServer& server() { return server_; }
  AwakeEngine& engine() { return server_.engine(); }
  const AwakeEngine& engine() const { return server_.engine(); }
  const AppLanguage& language() const { return system_.language; }
  Date now() const { return system_.clock(); }

  bool isAwake() const { return isAwake_; }
  const std::string& statusLine() const { return statusLine_; }
  const std::optional<std::string>& upcomingLine() const { return upcomingLine_; }
  const std::optional<std::string>& agentLine() const { return agentLine_; }
  // While nothing keeps the computer awake: how the last session or power action ended (lastEndLine).
  const std::optional<std::string>& lastEndedLine() const { return lastEndedLine_; }
  bool launchAtLogin() const { return launchAtLogin_; }

  // Settings, read from and written to the settings store on every use.
  bool keepDisplayOn() const;
  void setKeepDisplayOn(bool on);
  std::string thenRaw() const;
  void setThenRaw(const std::string& raw);
  int minBattery() const;
  void setMinBattery(int percent);
  // Sessions also keep closing the lid from suspending; offered only where the machine has a lid.
  bool keepAwakeWithLidClosed() const;
  void setKeepAwakeWithLidClosed(bool on);
  bool hasLid() const { return system_.hasLid; }
  // External power appearing starts a session, running on battery ends it.
  bool keepAwakeWhilePluggedIn() const;
  void setKeepAwakeWhilePluggedIn(bool on);

  // The server's tick, after which the lines are republished.
  void tick() { server_.tick(); }
  // Republishes the lines from the engine and withdraws a warning that has nothing left to warn about.
  void refresh();
  // Starts a session for a menu choice with the current settings; replaces a running session. With
  // nothing chosen it lasts until stopped.
  void start(const SessionChoice& choice = {});
  void setLaunchAtLogin(bool on);

  // The symbol name of the menu-bar icon.
  std::string menuSymbol() const;
  // The menu's "While an App Is Open" choices: regular applications other than this one, with a
  // name, sorted by name.
  std::vector<platform::RunningApplication> runningApps() const;

  // The action the one-minute warning announced, while it is still the upcoming one and at most a
  // minute away; none otherwise.
  const std::optional<PowerSchedule>& announcedWarning() const { return announcedWarning_; }
  std::unique_ptr<PowerExecutor> makePowerExecutor() const { return system_.powerExecutor(); }
  // Whether a shutdown now would ask apps to save first (a desktop session manager answers).
  bool shutdownAsksApps() const { return system_.shutdownAsksApps && system_.shutdownAsksApps(); }
  void beep() const { system_.beep(); }

 signals:
  // A published line, the login state or a setting changed.
  void changed();
  // The engine announced an action a minute or less away, or the announced one is no longer upcoming:
  // announcedWarning() says which. Not sent where the server writes warnings to the log.
  void warningChanged();
  // The first launch on a desktop, a second after the start: the user is to be welcomed.
  void welcomeDue();

 private:
  // On the first launch only: the welcome is due a second later.
  void scheduleWelcome();
  // The engine's one-minute warning.
  void announce(PowerAction action, Date at);

  MailboxServer& server_;
  AwakeModelSystem system_;
  AwakeSettings settings_;
  bool isAwake_ = false;
  std::string statusLine_;
  std::optional<std::string> upcomingLine_;
  std::optional<std::string> agentLine_;
  std::optional<std::string> lastEndedLine_;
  std::string shownSymbol_;
  bool launchAtLogin_ = false;
  std::optional<PowerSchedule> announcedWarning_;
};

// The status sentence of a running session, e.g. "Keeping the computer awake until 9:30 PM (1h 05m left).",
// with the system's refusal added while the session holds nothing.
std::string sessionText(const AwakeSession& session, Date now,
                        const AppLanguage& language = AppLanguage::process());
// "Sleep at 9:30 PM (in 5m)": the upcoming power action.
std::string upcomingLine(const PowerSchedule& upcoming, Date now,
                         const AppLanguage& language = AppLanguage::process());
// The menu's row for what ended last: "Last session ended at 9:42 PM when Firefox quit", "Put the
// computer to sleep at 9:43 PM".
std::string lastEndLine(const LastEnd& end, const AppLanguage& language = AppLanguage::process());
// The notice that a session ended: "Stopped keeping the computer awake when its time was up."
std::string sessionEndedNotice(const std::optional<LastEnd>& end,
                               const AppLanguage& language = AppLanguage::process());
// Whether the warning that announced `announced` still stands at `now`: that action at that time is still
// the upcoming one and at most the warning's lead away.
bool warningStands(const PowerSchedule& announced, const std::optional<PowerSchedule>& upcoming, Date now);
// The menu-bar symbol for a published awake flag, the engine's session and whether an action is upcoming.
std::string menuSymbolFor(bool isAwake, const std::optional<AwakeSession>& session, bool hasUpcoming);
// Plain order of names: code points of the canonically composed forms (case-sensitive, not by locale).
bool precedesByName(const std::string& a, const std::string& b);

}  // namespace solvane

#endif  // SOLVANE_APP_AWAKE_MODEL_H_
