// MailboxServer: what agents and the desktop actions talk to, shared by the desktop and the headless
// app. It holds the mailbox's claim (the single-instance rule: the copy that takes it serves the mailbox
// for the life of the process, a copy that finds it taken quits after its first tick), owns the
// process's AwakeEngine on the claimed mailbox and drives it: on a 5-second timer, on every command
// signal from the tool and on every command file arriving in the inbox, working a flood of commands off
// in batches with the event loop running in between. Each tick also applies the lid and plugged-in
// settings. Where no screen shows the one-minute warning, it goes to the log.
//
// Qt core only, on the main thread; it knows no model or view: they follow its signals.
#ifndef SOLVANE_APP_MAILBOX_SERVER_H_
#define SOLVANE_APP_MAILBOX_SERVER_H_

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "engine/agent_lease_rule.h"
#include "engine/awake_engine.h"
#include "engine/keep_awake.h"
#include "engine/mailbox.h"
#include "engine/power_rules.h"
#include "platform/desktop_notifications.h"
#include "platform/file_lock.h"
#include "platform/folder_watch.h"

class QSocketNotifier;

namespace solvane {

namespace platform {
class SessionSignalWatch;
}

struct MailboxServerSystem {
  std::function<Date()> clock = currentDate;
  std::function<void()> quit;
  // The timer, the command signal and the inbox's arrivals; tests tick by hand.
  bool watchCommands = true;
  // The timer's period; a test sets it beyond its own length to see what else wakes the server.
  std::chrono::milliseconds tickInterval{std::chrono::seconds(5)};
  // The lid and plugged-in rules: whether the machine has a lid, the internal battery read on every
  // tick (none without one), the settings read on every tick, and the notification that the lid hold
  // was given back at the battery floor or that a sleep or shutdown did not happen (none: only the
  // log says it).
  bool hasLid = false;
  std::function<std::optional<BatteryReading>()> powerSource;
  std::function<PowerRuleSettings()> powerSettings;
  std::function<void(const platform::DesktopNotification&)> notify;
  bool vietnamese = false;
  // No screen shows the one-minute warning: it is a line in the log instead of warningAnnounced.
  bool warningsToLog = false;
  // An app without a desktop: a desktop app's request to take the mailbox over is granted, and the app
  // quits once it has answered it (see AwakeEngine::handOverCommand).
  bool handsOverToDesktop = false;
};

class MailboxServer : public QObject {
  Q_OBJECT

 public:
  // The mailbox's claim. A mailbox that is not this user's alone is refused with one log line; the app
  // then runs on a scratch mailbox without serving it. The copy that serves the mailbox clears the
  // temporary files that killed writers left there and beside the AI clients' configuration files.
  struct Claim {
    std::optional<platform::FileLock> lock;
    bool otherCopyRunning = false;
    // The app without a desktop that held the claim handed it over: its session is this copy's now.
    bool handedOver = false;
    // Why this copy quits although the copy that holds the claim runs without a desktop, for one line on
    // standard error (the log has it already): that copy did not answer, or did not quit.
    std::optional<std::string> notHandedOver;
  };
  static Claim claim(const Mailbox& mailbox);
  // A desktop app's claim. Where another copy holds it, that copy is asked to hand the mailbox over:
  // one without a desktop writes its state, answers and quits, and the claim is taken as soon as it is
  // free (within `quitWait`); a desktop copy refuses, and this copy quits as a second copy does. A copy
  // that does not answer within AwakeEngine::handOverWait is left alone, and notHandedOver says so.
  static Claim claimForDesktop(const Mailbox& mailbox,
                               std::chrono::milliseconds quitWait = std::chrono::seconds(10));
  // The mailbox this copy's engine works on: the shared one only for the copy that holds its claim.
  // Any other copy gets a private scratch folder: a second copy only starts up and quits, and must
  // neither rewrite the running copy's state file nor take commands that its short-lived session would
  // then abandon; a copy whose mailbox was refused must not touch it at all.
  static Mailbox mailboxForThisCopy(bool holdsClaim, Mailbox shared);
  // The prefix of that scratch folder's name in the temporary folder.
  static constexpr std::string_view kUnclaimedScratch = "solvane-unclaimed";

  // `engine` works on mailboxForThisCopy(claim). Nothing runs until start().
  MailboxServer(Claim claim, std::unique_ptr<AwakeEngine> engine, MailboxServerSystem system,
                QObject* parent = nullptr);
  ~MailboxServer() override;

  // Starts the timer, the command signal and the inbox watch, and ticks once; a second copy quits on the
  // next turn of the event loop. Whoever follows the signals connects before.
  void start();
  // Another copy of the app ran at start-up, so this one quits after its first tick.
  bool quitsAsSecondCopy() const { return claim_.otherCopyRunning; }
  // The last warning that went to the log (warningsToLog), for whoever follows the warnings from later
  // on, the server's first tick having warned already; see warningStands for whether it still stands.
  const std::optional<PowerSchedule>& loggedWarning() const { return loggedWarning_; }
  // See Claim::notHandedOver.
  const std::optional<std::string>& notHandedOver() const { return claim_.notHandedOver; }

  AwakeEngine& engine() { return *engine_; }
  const AwakeEngine& engine() const { return *engine_; }

  // Engine tick, the AI agents' leases, the lid and plugged-in settings, then ticked().
  void tick();
  // The lid and plugged-in settings against the power source read now.
  void applyPowerRules();
  // Stops the timer, the inbox watch and the command signal's bus thread; called when the app is about to
  // quit, so no thread of the server outlives the application object.
  void stopWatching();

 signals:
  // The engine's state changed.
  void engineChanged();
  // A tick is done.
  void ticked();
  // The engine announced `action` at `at`, a minute or less away (unless warningsToLog).
  void warningAnnounced(PowerAction action, Date at);
  // The same where the warning went to the log (warningsToLog): a notification may say it as well.
  void warningLogged(PowerAction action, Date at);

 private:
  // Ticks whenever a command file arrives in the engine's inbox, made here if missing.
  void watchInbox();
  // A tick; the timer's own leaves the inbox unlisted while its watch reports every arrival.
  void tick(bool lookInInbox);

  Claim claim_;
  std::unique_ptr<AwakeEngine> engine_;
  MailboxServerSystem system_;
  std::unique_ptr<PowerRules> powerRules_;
  // Keeps the computer awake while AI agents hold leases, beside the one session.
  std::unique_ptr<AgentLeaseRule> leaseRule_;
  QTimer timer_;
  std::unique_ptr<platform::SessionSignalWatch> observer_;
  std::optional<platform::FolderWatch> inboxWatch_;
  std::unique_ptr<QSocketNotifier> inboxNotifier_;
  bool nextTickQueued_ = false;
  std::optional<PowerSchedule> loggedWarning_;
};

// The log's one-minute warning where no screen shows one: "The computer will sleep at 9:30 PM (in 1m).
// No screen shows this warning; solvane cancel_schedule cancels it." English, as the log is.
std::string warningLogLine(PowerAction action, Date at, Date now);

}  // namespace solvane

#endif  // SOLVANE_APP_MAILBOX_SERVER_H_
