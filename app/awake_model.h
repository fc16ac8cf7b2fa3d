// AwakeModel: the one model of the menu-bar app. It owns the process's AwakeEngine and drives it on a
// 5-second timer, on every command signal from the tool and on every command file arriving in the
// inbox, republishes the engine's state as ready translated lines for the menu and the windows, holds
// the keep-awake settings and the open-at-login state, applies the single-instance rule and says when the
// one-time welcome and the one-minute warning are due. It knows no widget: the menus, the panels and the
// windows read it and follow its signals; everything runs on the GUI thread. Where the app runs without a
// desktop, the warning is a line in the log instead.
//
// What it needs from the system besides the engine comes in an AwakeModelSystem, so tests give it a
// settings file, fake running applications, a recording power executor and a fixed language.
#ifndef SOLVANE_APP_AWAKE_MODEL_H_
#define SOLVANE_APP_AWAKE_MODEL_H_

#include <QObject>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"
#include "core/date.h"
#include "engine/agent_activity.h"
#include "engine/awake_engine.h"
#include "engine/keep_awake.h"
#include "engine/mailbox.h"
#include "engine/power_executor.h"
#include "engine/power_rules.h"
#include "platform/desktop_notifications.h"
#include "platform/file_lock.h"
#include "platform/folder_watch.h"
#include "platform/running_apps.h"

class QSettings;
class QSocketNotifier;

namespace solvane {

namespace platform {
class SessionSignalWatch;
}

struct AwakeModelSystem {
  AppLanguage language = AppLanguage::process();
  std::function<Date()> clock = currentDate;
  // The app's settings ("keepDisplayOn", "thenAction", "minBattery", "keepAwakeWithLidClosed",
  // "keepAwakeWhilePluggedIn", "welcomed").
  std::shared_ptr<QSettings> settings;
  // The bundle identifier of this program; none outside the bundle.
  std::optional<std::string> bundleIdentifier;
  std::function<std::vector<platform::RunningApplication>()> runningApplications;
  // Another copy of the app serves the mailbox; this one then quits after its first tick. shared()
  // sets it from the mailbox's claim, taken before the engine touches the mailbox.
  bool otherCopyRunning = false;
  std::function<AgentActivity::Sample()> agentStatus;
  // Performs the warning's "Sleep Now" and "Shut Down Now".
  std::function<std::unique_ptr<PowerExecutor>()> powerExecutor;
  std::function<bool()> loginItemEnabled;
  std::function<void(bool)> setLoginItem;  // throws when the login item cannot be changed
  std::function<void()> beep;
  std::function<void()> quit;
  // The timer, the command signal and the inbox's arrivals; tests tick by hand.
  bool watchCommands = true;
  // The timer's period; a test sets it beyond its own length to see what else wakes the model.
  std::chrono::milliseconds tickInterval{std::chrono::seconds(5)};
  std::chrono::milliseconds welcomeDelay{1000};
  // Whether the machine has a lid, asked once at start-up; the lid setting is offered only then.
  bool hasLid = false;
  // The internal battery's charge and whether the machine runs on it, read on every tick for the
  // lid and plugged-in settings; none without a battery (and by default, so tests ask for it).
  std::function<std::optional<BatteryReading>()> powerSource;
  // Shows a notification (the lid hold given back at the battery floor); none: only the log says it.
  std::function<void(const platform::DesktopNotification&)> notify;
  // False where the app runs without a desktop: no welcome panel, and the one-minute warning goes to
  // the log. The action still waits its minute, and cancelling it works as ever.
  bool desktop = true;

  // The app's own: the process's language, QSettings of the app, the XDG autostart entry, the
  // session bus, the real power programs.
  static AwakeModelSystem live();
  // The settings in `file`, an INI file the app owns: a link, a FIFO, a file of another user or a
  // huge one is refused with one line to `log`, and the settings then live in a scratch file until
  // the app quits, so the app never waits on the file nor writes through a link.
  static std::shared_ptr<QSettings> settingsAt(const std::filesystem::path& file,
                                               const std::function<void(const std::string&)>& log);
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
  // Runs the start-up: single-instance rule, callbacks, the welcome's delay, timer, command signal, one
  // tick. A view that follows the signals is made before the event loop next runs.
  AwakeModel(std::unique_ptr<AwakeEngine> engine, AwakeModelSystem system, QObject* parent = nullptr);
  ~AwakeModel() override;

  // The app's model, created on first use with the engine on the default mailbox, the live
  // observations and the system power executor. Needs a QApplication, or without a desktop
  // (`desktop` false, see AwakeModelSystem) a QCoreApplication; the first call decides.
  static AwakeModel& shared(bool desktop = true);
  // The mailbox this copy's engine works on: the shared one only for the copy that holds its claim.
  // Any other copy gets a private scratch folder: a second copy only starts up and quits, and must
  // neither rewrite the running copy's state file nor take commands that its short-lived session
  // would then abandon; a copy whose mailbox was refused must not touch it at all.
  static Mailbox mailboxForThisCopy(bool holdsClaim, Mailbox shared);

  // The single-instance rule: the copy of the app that takes the mailbox's claim serves it for the
  // life of the process, a copy that finds it taken quits. A mailbox that is not this user's alone is
  // refused with one log line; the app then runs on a scratch mailbox without serving it. The copy that
  // serves the mailbox clears the temporary files that killed writers left there and beside the AI clients'
  // configuration files.
  struct MailboxClaim {
    std::optional<platform::FileLock> lock;
    bool otherCopyRunning = false;
  };
  static MailboxClaim claimMailbox(const Mailbox& mailbox);

  // Another copy of the app ran at start-up, so this one quits after its first tick.
  bool quitsAsSecondCopy() const { return quitsAsSecondCopy_; }

  AwakeEngine& engine() { return *engine_; }
  const AwakeEngine& engine() const { return *engine_; }
  const AppLanguage& language() const { return system_.language; }
  Date now() const { return system_.clock(); }

  bool isAwake() const { return isAwake_; }
  const std::string& statusLine() const { return statusLine_; }
  const std::optional<std::string>& upcomingLine() const { return upcomingLine_; }
  const std::optional<std::string>& agentLine() const { return agentLine_; }
  // While nothing keeps the computer awake: how the last session or power action ended, as the
  // engine recorded it ("Last ended: 9:42 PM: battery low (8%) — stopped to save power").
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

  // Engine tick, then refresh.
  void tick();
  // Stops the timer, the inbox watch and the command signal's bus thread; the app calls it when it is about
  // to quit, so no thread of the model outlives the application object.
  void stopWatching();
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
  void beep() const { system_.beep(); }

 signals:
  // A published line, the login state or a setting changed.
  void changed();
  // The engine announced an action a minute or less away, or the announced one is no longer upcoming:
  // announcedWarning() says which. Sent only on a desktop.
  void warningChanged();
  // The first launch on a desktop, a second after the start: the user is to be welcomed.
  void welcomeDue();

 private:
  // On the first launch only: the welcome is due a second later.
  void scheduleWelcome();
  // The engine's one-minute warning: announced on a desktop, else written to the log.
  void announce(PowerAction action, Date at);
  // Ticks whenever a command file arrives in the engine's inbox, made here if missing.
  void watchInbox();
  // The lid and plugged-in settings against the power source read now.
  void applyPowerRules();

  std::unique_ptr<AwakeEngine> engine_;
  AwakeModelSystem system_;
  std::unique_ptr<PowerRules> powerRules_;
  bool quitsAsSecondCopy_ = false;
  bool isAwake_ = false;
  std::string statusLine_;
  std::optional<std::string> upcomingLine_;
  std::optional<std::string> agentLine_;
  std::optional<std::string> lastEndedLine_;
  std::string shownSymbol_;
  bool launchAtLogin_ = false;
  std::optional<PowerSchedule> announcedWarning_;
  QTimer timer_;
  std::unique_ptr<platform::SessionSignalWatch> observer_;
  std::optional<platform::FolderWatch> inboxWatch_;
  std::unique_ptr<QSocketNotifier> inboxNotifier_;
  bool nextTickQueued_ = false;
};

// The status sentence of a running session, e.g. "Keeping the computer awake until 9:30 PM (1h 05m left).",
// with the system's refusal added while the session holds nothing.
std::string sessionText(const AwakeSession& session, Date now,
                        const AppLanguage& language = AppLanguage::process());
// "Sleep at 9:30 PM (in 5m)": the upcoming power action.
std::string upcomingLine(const PowerSchedule& upcoming, Date now,
                         const AppLanguage& language = AppLanguage::process());
// The log's one-minute warning where no screen shows one: "The computer will sleep at 9:30 PM (in 1m).
// No screen shows this warning; solvane cancel_schedule cancels it." English, as the log is.
std::string warningLogLine(PowerAction action, Date at, Date now);
// Whether the warning that announced `announced` still stands at `now`: that action at that time is still
// the upcoming one and at most the warning's lead away.
bool warningStands(const PowerSchedule& announced, const std::optional<PowerSchedule>& upcoming, Date now);
// The menu-bar symbol for a published awake flag, the engine's session and whether an action is upcoming.
std::string menuSymbolFor(bool isAwake, const std::optional<AwakeSession>& session, bool hasUpcoming);
// Hands `notification` to the desktop's notification service on a worker thread: a service that does
// not answer costs only that worker its time-out, never the GUI thread.
void deliverInBackground(const platform::DesktopNotification& notification);
// Plain order of names: code points of the canonically composed forms (case-sensitive, not by locale).
bool precedesByName(const std::string& a, const std::string& b);

}  // namespace solvane

#endif  // SOLVANE_APP_AWAKE_MODEL_H_
