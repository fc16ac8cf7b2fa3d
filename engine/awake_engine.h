// AwakeEngine: the keep-awake state machine of the application, one per process, owned by the awake
// model. It starts and stops sessions and holds their power assertions, ends a session when a stop
// rule fires, arms the after-session sleep or shutdown a minute later, keeps the one scheduled power
// action, warns once shortly before a power action and then performs it, answers the commands that
// arrive through the mailbox and mirrors its state into the state file after every change.
//
// The engine has no timer and no thread: the application calls tick() from its timer, on every
// command notification and when the why window loads, and the menu and windows call start, stop,
// schedule and cancelSchedule. It is used from one thread only and takes no locks. Everything it
// needs from outside (mailbox, observations, executor, power holds, and the process's clock, id,
// session ids and log) is handed in, so tests drive it with fakes and fixed times.
#ifndef SOLVANE_ENGINE_AWAKE_ENGINE_H_
#define SOLVANE_ENGINE_AWAKE_ENGINE_H_

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/date.h"
#include "core/pallis_log.h"
#include "engine/agent_leases.h"
#include "engine/assertion_holder.h"
#include "engine/keep_awake.h"
#include "engine/mailbox.h"
#include "engine/power_executor.h"
#include "engine/velk_info.h"
#include "platform/power_holds.h"
#include "platform/process_signal.h"
#include "platform/uuid.h"

namespace solvane {

// What the engine takes from the process it runs in. The defaults are the process's own; tests
// replace any of them.
struct EngineServices {
  // Stamps the state file and decides at creation whether a stored schedule is still ahead; every
  // other operation takes its `now`.
  std::function<Date()> clock = currentDate;
  // Recorded in the state file: the tool counts the app as running while this process answers.
  int32_t processID = platform::ownProcessID();
  // A new session's id.
  std::function<std::string()> newID = platform::newUUIDString;
  // One line into the app's log: a power action that failed, a hold the system refused, a state file or
  // reply not written.
  std::function<void(const std::string&)> log = [](const std::string& line) {
    PallisLog::write(line, VelkInfo::appID);
  };
  // The state file was handed over a moment ago by the app that served the mailbox until then (see
  // handOverCommand): its session comes back with its holds, not only its schedule.
  bool restoreSession = false;
};

class AwakeEngine {
 public:
  // How far ahead of a power action the warning callback runs.
  static constexpr std::chrono::seconds warningLead{60};
  // How long after a shutdown was taken the app may still run before the shutdown counts as not
  // happened: a session manager ends the session first, and an app may hold it back.
  static constexpr std::chrono::minutes shutdownGrace{3};
  // The command with which a desktop app, started while an app without a desktop serves the mailbox,
  // asks that app to hand the mailbox over. Its arguments: "desktop" (true: only a desktop app is
  // handed the mailbox) and "pid", the asker's process. An engine with onHandOver set accepts it: it
  // writes its state, answers, takes no command and performs nothing more, and calls onHandOver once
  // the answer is written. Without onHandOver, the request is refused.
  static constexpr std::string_view handOverCommand = "handover";
  // How long the asker waits for the answer.
  static constexpr std::chrono::seconds handOverWait{5};
  // A request older than this is refused: a second short of the asker's wait, so that an app never
  // quits for an asker that has given up.
  static constexpr std::chrono::seconds handOverAcceptedWithin = handOverWait - std::chrono::seconds(1);

  // Records the process id, restores a stored schedule that still lies ahead of the services' clock
  // and writes the state file. Nothing else of a stored state survives a restart, except after a
  // handover (EngineServices::restoreSession), when the session and the last ending come back too.
  AwakeEngine(Mailbox mailbox, Observations env, std::unique_ptr<PowerExecutor> executor,
              platform::PowerHolds& holds = platform::defaultPowerHolds(), EngineServices services = {});
  AwakeEngine(const AwakeEngine&) = delete;
  AwakeEngine& operator=(const AwakeEngine&) = delete;

  const AwakeState& state() const { return state_; }
  // The session that ended last and why; none before the first. A session that another replaced did
  // not end.
  struct Ended {
    std::string id;
    StopReason reason;
  };
  const std::optional<Ended>& lastStop() const { return lastStop_; }
  bool isAwake() const { return state_.session.has_value(); }
  // The AI agents' leases, kept from the hook events that come as mailbox commands
  // (VelkCommandName::agentHook, answered with no reply file) and ended on each tick; the state's
  // `agents` mirrors them.
  const AgentLeases& agentLeases() const { return leases_; }
  // What ended last since this engine started: the state's lastEnded sentence, as parts.
  const std::optional<LastEnd>& lastEnd() const { return lastEnd_; }
  // The one power action that is warned about and performed next: the pending after-session
  // action, else the schedule.
  std::optional<PowerSchedule> upcoming() const;

  // What a new session does to a pending after-action: a session the user or an agent starts drops
  // it; one that a power rule starts again when another ends keeps it.
  enum class PendingAfter { drop, keep };
  // Starts a session, replacing a running one. Returns the new session's summary. The session runs
  // even when its assertions could not be taken; a system hold that was refused is logged, recorded in
  // the session and tried again on the ticks that follow, at most every five seconds.
  std::string start(const KeepAwakeRequest& request, Date now, PendingAfter pending = PendingAfter::drop);
  // Ends the running session; a reason other than the user's arms the request's after-action one
  // minute after `now`. Returns what happened.
  std::string stop(const StopReason& reason, Date now);
  // Whether sessions also keep closing the lid from suspending: takes or gives back the running
  // session's lid hold at once, and a session started later takes it with its other holds. A lid hold
  // the system refuses is logged and not asked for again during that session.
  void keepAwakeWithLidClosed(bool on);
  bool holdsLid() const { return holder_.holdsLid(); }
  // The command that `solvane run` ran as process `pid` ended so that its after-action is due: the
  // session that follows the process ends as the process's exit ends it, with `then` as its
  // after-action. When the exit already ended it (a tick saw it first), `then` is armed all the same,
  // unless a session of the user's or an agent's has started or the upcoming action was cancelled
  // since. Throws ActionError when no session of that process is left to end, or for `none`.
  std::string commandDone(int32_t pid, PowerAction then, Date now);
  // Sets the one schedule. Throws ActionError for `none` or a time not after `now`.
  std::string schedule(PowerAction action, Date at, Date now);
  // Drops the schedule and the pending after-action.
  std::string cancelSchedule();

  // Answers the waiting commands (a bounded batch, oldest first; a command file that cannot be read
  // gets a failed reply), applies the stop rules, then warns about or performs the upcoming power
  // action. About once a minute it also removes the replies nobody collected. A shutdown taken
  // shutdownGrace ago while this process still runs did not happen. Without `lookInInbox` the inbox is
  // not listed: its watcher knows that nothing arrived since the last look.
  void tick(Date now, bool lookInInbox = true);
  // Performs `action` now with `executor` (the engine's own, or the warning panel's for its button).
  // One that fails, and a shutdown that has not happened shutdownGrace later, is never reported as
  // done: the state's powerFailed says so, the log has the sentence and onPowerFailed is called.
  void carryOut(PowerAction action, Date now, PowerExecutor& executor);
  // What the stop rules read of the machine.
  const Observations& observations() const { return env_; }
  // The mailbox whose commands it answers.
  const Mailbox& mailbox() const { return mailbox_; }
  // The last tick left commands in the mailbox for the next one.
  bool commandsWaiting() const { return commandsWaiting_; }
  // Answers one command; never throws. A failure becomes a reply with ok false and its message; an
  // error a library threw is told in the engine's own words.
  VelkReply handle(const VelkCommand& command, Date now);

  // Writes the state file, with the upcoming action as its schedule, and calls onChange. A state
  // file that cannot be written leaves one line in the log, is written again on every tick until it
  // succeeds, and until then each reply to a change says "(not saved: <why>)".
  void persist();

  // Called after every write of the state file.
  std::function<void()> onChange;
  // Called once per power-action time, when that time is at most warningLead away.
  std::function<void(PowerAction, Date)> onWarning;
  // Called with the sentence of a sleep or shutdown that did not happen.
  std::function<void(const std::string&)> onPowerFailed;
  // Set where this engine's app hands the mailbox over to a desktop app: called once a handover was
  // accepted and answered (the app then quits).
  std::function<void()> onHandOver;
  // A handover was accepted: the engine is at rest until its app quits.
  bool handedOver() const { return handedOver_; }

  // The name of a session's power assertions.
  static std::string assertionName(const KeepAwakeRequest& request, Date now);

 private:
  // Writes a reply into the outbox; one that cannot be written leaves one line in the log.
  void reply(const VelkReply& reply);
  // Takes the session's display and system holds, noting a system refusal in it and in the log.
  void hold(AwakeSession& session);
  // Tries again to take the running session's hold that the system refused.
  void holdAgain();
  // Accepts or refuses a handover request.
  std::string handOver(const VelkCommand& command, Date now);
  // Takes the running session's lid hold once per session, as the lid setting asks.
  void recordEnd(LastEnd end);
  void holdLid();
  // Records that the `action` due at `at` did not happen, and why.
  void powerFailed(PowerAction action, Date at, std::string why);

  AwakeState state_;
  AgentLeases leases_;
  Mailbox mailbox_;
  Observations env_;
  std::unique_ptr<PowerExecutor> executor_;
  AssertionHolder holder_;
  EngineServices services_;
  std::optional<PowerSchedule> pendingAfter_;
  std::optional<LastEnd> lastEnd_;
  // The process whose exit ended the last session, for as long as an after-action armed then would
  // still be pending: `solvane run` tells afterwards whether its command's session has one.
  std::optional<int32_t> endedWithProcess_;
  std::optional<Ended> lastStop_;
  std::optional<Date> warned_;
  bool commandsWaiting_ = false;
  bool handedOver_ = false;
  // Why the last write of the state file failed; none once it is written.
  std::optional<std::string> unsavedBecause_;
  // When a refused system hold was last tried again.
  std::optional<Date> lastHoldTry_;
  bool keepLidAwake_ = false;
  // The session whose lid hold was asked for, so a refused one is asked for once.
  std::optional<std::string> lidAskedFor_;
  // Command files listed but not yet taken.
  Mailbox::Backlog backlog_;
  // When the outbox was last cleared of replies nobody collected.
  std::optional<Date> lastReplySweep_;
  // When a shutdown was last taken; cleared once it counts as not happened.
  std::optional<Date> shutdownTaken_;
  // What had ended last before that shutdown, put back when it did not happen.
  std::optional<std::string> endedBeforeShutdown_;
  std::optional<LastEnd> lastEndBeforeShutdown_;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_AWAKE_ENGINE_H_
