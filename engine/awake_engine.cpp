/*
 * Runs the keep-awake session, the scheduled power action and the mailbox commands that control
 * both. tick() drives it in a fixed order: retry an unsaved state, check on an accepted shutdown,
 * answer commands, expire agent leases, apply the stop rules, retry a refused hold, then warn of
 * or carry out a due action. A session that ends by itself may queue a follow-up in pendingAfter_,
 * which goes ahead of the user's schedule in upcoming(). Changes to state_ are followed by
 * persist(), which writes the state file and calls onChange. After a hand-over tick() does nothing
 * more.
 */
#include "engine/awake_engine.h"

#include <exception>
#include <utility>

#include "core/action_error.h"
#include "core/agent_action.h"
#include "engine/assertion_name.h"
#include "engine/clock_texts.h"
#include "engine/stop_rules.h"
#include "engine/time_texts.h"
#include "engine/velk_actions.h"
#include "engine/velk_info.h"

namespace solvane {

namespace {

// As often as the app's timer ticks.
constexpr std::chrono::seconds kHoldRetryInterval{5};

// Reads "sleep" for anything but shutdown, so callers must rule out PowerAction::none first.
std::string actionWord(PowerAction action) { return action == PowerAction::shutdown ? "shutdown" : "sleep"; }

}  // namespace

// state_ reads the clock from the `services` parameter, which is moved into services_ later.
// Members are initialised in the order of their declaration, so state_ must stay declared before
// services_.
AwakeEngine::AwakeEngine(Mailbox mailbox, Observations env, std::unique_ptr<PowerExecutor> executor,
                         platform::PowerHolds& holds, EngineServices services)
    : state_{.updated = services.clock()},
      mailbox_(std::move(mailbox)),
      env_(std::move(env)),
      executor_(std::move(executor)),
      holder_(holds),
      services_(std::move(services)) {
  state_.appPID = services_.processID;
  // Only a schedule still ahead comes back; a session never outlives its process, unless that process
  // handed it over.
  if (std::optional<AwakeState> stored = mailbox_.loadState()) {
    if (stored->schedule && stored->schedule->at > services_.clock()) state_.schedule = stored->schedule;
    if (services_.restoreSession) {
      state_.lastEnded = stored->lastEnded;
      leases_ = AgentLeases(stored->agents);
      if (stored->session) {
        state_.session = std::move(stored->session);
        // The assertions have to be taken anew, because the previous process's holds do not pass
        // to this one with the state file.
        hold(*state_.session);
      }
    }
  }
  persist();
}

// The name is built from the session's start, not from the present, so a later retry in
// holdAgain() gives the same name with the same duration.
void AwakeEngine::hold(AwakeSession& session) {
  holder_.hold(session.request.keepDisplayOn, assertionName(session.request, session.started));
  // The session runs all the same, and the hold is tried again on every tick.
  session.holdRefused = holder_.systemRefusal();
  if (session.holdRefused)
    services_.log("Solvane could not hold the computer awake: " + *session.holdRefused);
}

// A follow-up action hides the user's schedule but does not delete it; the schedule is next again
// once the follow-up is gone.
std::optional<PowerSchedule> AwakeEngine::upcoming() const {
  return pendingAfter_ ? pendingAfter_ : state_.schedule;
}

std::string AwakeEngine::start(const KeepAwakeRequest& request, Date now, PendingAfter pending) {
  AwakeSession session(services_.newID(), now, request);
  // A pid can be given to another process later, so the start time is kept beside it to tell the
  // two apart.
  if (request.whilePID && env_.processStartTime)
    session.whilePIDStartTime = env_.processStartTime(*request.whilePID);
  hold(session);
  state_.session = std::move(session);
  // Must follow both lines above: hold() gives back the lid hold of the session before, and
  // holdLid() works on state_.session.
  holdLid();
  state_.session->lidHeld = holder_.holdsLid();
  // Otherwise a follow-up queued by an earlier session stays due while the new session runs.
  if (pending == PendingAfter::drop) {
    pendingAfter_.reset();
    endedWithProcess_.reset();
  }
  persist();
  return state_.session->summary(now);
}

std::string AwakeEngine::stop(const StopReason& reason, Date now) {
  if (!state_.session) return "Solvane was not keeping the computer awake.";
  // Copied because the session is reset below while its `then` is still needed.
  const KeepAwakeRequest request = state_.session->request;
  holder_.release();
  lastStop_ = Ended{state_.session->id, reason};
  state_.session.reset();

  if (const auto* exited = std::get_if<StopReason::ProcessExited>(&reason.value)) {
    // Remembered so that a command_done arriving after the tick noticed the exit can still be
    // matched in commandDone().
    endedWithProcess_ = exited->pid;
  }
  const bool byUser = std::holds_alternative<StopReason::UserStopped>(reason.value);
  std::string message = byUser ? "Stopped keeping the computer awake."
                               : "Stopped keeping the computer awake: " + reason.text() + ".";
  // A stop by the user never triggers the follow-up. A session that ends by itself at 23:30:00
  // with `then` set to sleep queues the sleep for 23:31:00, leaving a minute to cancel.
  if (!byUser && request.then != PowerAction::none) {
    pendingAfter_ = PowerSchedule{request.then, now + std::chrono::seconds(60)};
    message += " The computer will " + actionWord(request.then) + " in 1 minute unless cancelled.";
  }
  recordEnd({.at = now, .what = reason});
  persist();
  return message;
}

// Handles both orders in which the end of a followed process can become known. If the session
// still follows `pid`, it is stopped here with `then` as its follow-up; if a tick stopped it
// already, only the follow-up is queued. Any other pid is refused, so a command whose session was
// replaced cannot put the computer to sleep.
std::string AwakeEngine::commandDone(int32_t pid, PowerAction then, Date now) {
  if (then == PowerAction::none) throw ActionError("Choose sleep or shutdown.");
  if (state_.session && state_.session->request.whilePID == pid) {
    state_.session->request.then = then;
    std::string message = stop(StopReason::processExited(pid), now);
    // stop() has just set this; clearing it keeps a second command_done for the same pid from
    // queuing the action again.
    endedWithProcess_.reset();
    return message;
  }
  if (endedWithProcess_ != pid) {
    throw ActionError("another keep-awake session replaced the one that followed process " +
                      std::to_string(pid) + ".");
  }
  endedWithProcess_.reset();
  pendingAfter_ = PowerSchedule{then, now + std::chrono::seconds(60)};
  persist();
  return "The computer will " + actionWord(then) + " in 1 minute unless cancelled.";
}

std::string AwakeEngine::schedule(PowerAction action, Date at, Date now) {
  if (action == PowerAction::none) throw ActionError("Choose sleep or shutdown.");
  if (!(at > now)) throw ActionError("That time is in the past.");
  state_.schedule = PowerSchedule{action, at};
  state_.powerFailed.reset();
  // warned_ holds the time last warned about, so without this a new schedule for that same time
  // would give no warning.
  warned_.reset();
  persist();
  return "Scheduled " + actionWord(action) + " at " + ClockTexts::scheduleTime(at) + " (in " +
         TimeSpec::shortDuration(timeBetween(now, at)) + "). You'll get a 1-minute warning.";
}

std::string AwakeEngine::cancelSchedule() {
  // Read before the resets, as the reply names the action that was next. Both sources are cleared
  // even when both were set.
  const std::optional<PowerSchedule> was = upcoming();
  state_.schedule.reset();
  pendingAfter_.reset();
  endedWithProcess_.reset();
  warned_.reset();
  persist();
  if (!was) return "Nothing was scheduled.";
  return "Cancelled the scheduled " + std::string(power_action::rawValue(was->action)) + ".";
}

void AwakeEngine::tick(Date now, bool lookInInbox) {
  // The app that takes over does all of it from here on.
  if (handedOver_) return;
  // A state file that could not be written (a full disk) is written as soon as it can be.
  if (unsavedBecause_) persist();
  // Still running: the session manager, an app or the user kept the session.
  if (shutdownTaken_ && timeBetween(*shutdownTaken_, now) >= shutdownGrace) {
    // Copied before the reset, because the message gives the time the shutdown was accepted, not
    // the present.
    const Date taken = *shutdownTaken_;
    shutdownTaken_.reset();
    // Nothing may say the computer was shut down.
    state_.lastEnded = endedBeforeShutdown_;
    lastEnd_ = lastEndBeforeShutdown_;
    powerFailed(PowerAction::shutdown, taken,
                "the computer was still on " + std::to_string(shutdownGrace.count()) +
                    " minutes later; an app or the user may have kept the session");
  }
  // The last test covers a clock set back: without it no sweep would run until the clock had
  // caught up again.
  if (!lastReplySweep_ || timeBetween(*lastReplySweep_, now) >= Mailbox::replyLifetime ||
      now < *lastReplySweep_) {
    lastReplySweep_ = now;
    mailbox_.removeUncollectedReplies();
  }
  // commandsWaiting_ carries on with a batch that was cut short, even on a tick that was not asked
  // to look in the inbox.
  if (lookInInbox || commandsWaiting_) {
    Mailbox::CommandBatch batch = mailbox_.takeCommands(now, &backlog_);
    for (const VelkCommand& command : batch.commands) {
      // handle() turns exceptions into failed replies, so one bad command does not keep the rest
      // of the batch from being answered.
      VelkReply answer = handle(command, now);
      // A hook does not wait for its answer; a failure is the log's.
      if (command.name == VelkCommandName::agentHook) {
        if (!answer.ok) services_.log(answer.text);
        continue;
      }
      reply(answer);
    }
    for (const std::string& id : batch.unreadable) reply({id, false, "Solvane could not read this command."});
    commandsWaiting_ = batch.moreWaiting;
  }
  // Checked after the whole batch, so the reply to the hand-over and to the commands taken with it
  // are written before onHandOver runs.
  if (handedOver_) {
    commandsWaiting_ = false;
    if (onHandOver) onHandOver();
    return;
  }

  // Comes before the stop rules, so that an expired lease no longer counts as an agent at work.
  if (leases_.expire(now, env_)) persist();
  if (state_.session) {
    // The rules work on a copy and may update it; the copy is stored and written only if it
    // differs, which spares a file write on an ordinary tick.
    AwakeSession checked = *state_.session;
    // A live lease is the stronger sign of an agent at work than the CPU its processes use.
    const Observations* env = &env_;
    // Declared outside the block below because `env` points to it until the check is done.
    Observations leased;
    if (checked.request.whileAgents == true && leases_.any()) {
      leased = env_;
      leased.agentsWorking = [] { return true; };
      env = &leased;
    }
    if (std::optional<StopReason> reason = StopRules::check(checked, now, *env)) {
      stop(*reason, now);
    } else if (checked != *state_.session) {
      state_.session = std::move(checked);
      persist();
    }
  }
  // Not on the extra ticks of a flood: on a hung bus each try waits for its time-out.
  if (state_.session && state_.session->holdRefused &&
      (!lastHoldTry_ || timeBetween(*lastHoldTry_, now) >= kHoldRetryInterval || now < *lastHoldTry_)) {
    // Set before the attempt, so a refused try also waits out the interval.
    lastHoldTry_ = now;
    holdAgain();
  }

  const std::optional<PowerSchedule> next = upcoming();
  if (!next) return;
  // A time that fell between two ticks is still carried out. `next` is a copy, so it stays usable
  // after its source is cleared.
  if (now >= next->at) {
    if (pendingAfter_) {
      pendingAfter_.reset();
    } else {
      state_.schedule.reset();
    }
    warned_.reset();
    carryOut(next->action, now, *executor_);
  } else if (next->at - now <= warningLead && warned_ != next->at) {
    warned_ = next->at;
    if (onWarning) onWarning(next->action, next->at);
  }
}

void AwakeEngine::recordEnd(LastEnd end) {
  // The text has to be taken before `end` is moved from.
  state_.lastEnded = end.text();
  lastEnd_ = std::move(end);
}

// The end is recorded before the action, as there may be no chance to write once the computer goes
// down. If the executor throws, the earlier end is put back and the failure reported. A shutdown
// that does not throw has only been accepted, so its time is kept for tick() to check after
// shutdownGrace.
void AwakeEngine::carryOut(PowerAction action, Date now, PowerExecutor& executor) {
  if (action == PowerAction::none) return;
  const std::optional<std::string> endedBefore = state_.lastEnded;
  const std::optional<LastEnd> lastEndBefore = lastEnd_;
  recordEnd({.at = now, .what = action});
  state_.powerFailed.reset();
  shutdownTaken_.reset();
  // The source is cleared and written first, so a failing action is never tried again.
  persist();
  try {
    executor.perform(action);
  } catch (...) {
    state_.lastEnded = endedBefore;
    lastEnd_ = lastEndBefore;
    powerFailed(action, now, currentFailureReason());
    return;
  }
  if (action == PowerAction::shutdown) {
    shutdownTaken_ = now;
    endedBeforeShutdown_ = endedBefore;
    lastEndBeforeShutdown_ = lastEndBefore;
  }
}

void AwakeEngine::powerFailed(PowerAction action, Date at, std::string why) {
  while (!why.empty() && why.back() == '.') why.pop_back();
  // The dots were stripped because the sentence adds its own: "Access denied." would otherwise end
  // in two.
  const std::string sentence =
      "The " + actionWord(action) + " at " + ClockTexts::shortTime(at) + " did not happen: " + why + ".";
  state_.powerFailed = sentence;
  services_.log(sentence);
  persist();
  if (onPowerFailed) onPowerFailed(sentence);
}

void AwakeEngine::keepAwakeWithLidClosed(bool on) {
  keepLidAwake_ = on;
  if (on) {
    holdLid();
  } else {
    holder_.releaseLid();
    // Forgets that this session was asked for, so switching the option on again makes a new
    // attempt.
    lidAskedFor_.reset();
  }
  if (state_.session && state_.session->lidHeld != holder_.holdsLid()) {
    state_.session->lidHeld = holder_.holdsLid();
    persist();
  }
}

// Asks once per session. The id is noted before the attempt, so a refusal is logged once and not
// tried again until the option is switched off and on or another session starts.
void AwakeEngine::holdLid() {
  if (!keepLidAwake_ || !state_.session || lidAskedFor_ == state_.session->id) return;
  lidAskedFor_ = state_.session->id;
  const AwakeSession& session = *state_.session;
  if (!holder_.holdLid(assertionName(session.request, session.started))) {
    const std::string& why = holder_.lidRefusal();
    services_.log("Solvane could not keep the computer awake with the lid closed: " +
                  (why.empty() ? std::string("no reason given") : why));
  }
}

// Needs a running session. An unchanged refusal returns early, so a lasting one neither fills the
// log nor rewrites the state file at each retry.
void AwakeEngine::holdAgain() {
  AwakeSession& session = *state_.session;
  holder_.holdSystemAgain(assertionName(session.request, session.started));
  const std::optional<std::string> refusal = holder_.systemRefusal();
  if (refusal == session.holdRefused) return;
  if (!refusal) services_.log("Solvane now holds the computer awake.");
  session.holdRefused = refusal;
  persist();
}

VelkReply AwakeEngine::handle(const VelkCommand& command, Date now) {
  VelkReply reply;
  reply.id = command.id;
  reply.ok = false;
  try {
    const std::string& name = command.name;
    if (name == VelkActionName::keepAwake) {
      reply.text = start(VelkActions::request(Arguments(command.arguments), now), now);
    } else if (name == VelkActionName::stopKeepAwake) {
      reply.text = stop(StopReason::userStopped(), now);
    } else if (name == VelkActionName::schedulePower) {
      const auto [action, at] = VelkActions::scheduleArgs(Arguments(command.arguments), now);
      reply.text = schedule(action, at, now);
    } else if (name == VelkActionName::cancelSchedule) {
      reply.text = cancelSchedule();
    } else if (name == VelkCommandName::commandDone) {
      const Arguments arguments(command.arguments);
      const std::optional<double> pid = arguments.numberIfPresent("while_pid");
      const std::optional<PowerAction> then =
          power_action::fromRawValue(arguments.optionalString("then").value_or(""));
      // Written as a negated range so that NaN is refused too. The bounds keep the cast below
      // within int32_t; a fraction is dropped, 12.7 becoming 12.
      if (!pid || !(*pid >= 1 && *pid < 2147483647.0) || !then) {
        throw ActionError("command_done needs while_pid and then.");
      }
      reply.text = commandDone(static_cast<int32_t>(*pid), *then, now);
    } else if (name == VelkCommandName::agentHook) {
      const std::optional<HookEvent> event = AgentHooks::fromCommandArguments(command.arguments);
      if (!event) throw ActionError("agent_hook needs an event and a session.");
      if (leases_.record(*event, now)) persist();
      reply.text = "ok";
    } else if (name == handOverCommand) {
      reply.text = handOver(command, now);
    } else if (name == "ping") {
      reply.text = "pong";
      reply.ok = true;
      // Returns early, so a ping's answer stays plain "pong" even while the state is unsaved.
      return reply;
    } else {
      reply.text = "Unknown command " + name + ".";
      return reply;
    }
    reply.ok = true;
    // The command took effect in memory, so it stays a success and only mentions the failed write.
    if (unsavedBecause_) reply.text += " (not saved: " + *unsavedBecause_ + ")";
  } catch (...) {
    reply.text = failureSentence("Solvane could not carry out " + command.name);
  }
  return reply;
}

// Refuses unless an onHandOver callback is set, no hand-over is under way, the asker has a desktop
// and the request is recent. Here the flag is only set and the state written; tick() calls
// onHandOver later.
std::string AwakeEngine::handOver(const VelkCommand& command, Date now) {
  if (!onHandOver) throw ActionError("Solvane keeps serving this mailbox: it runs with a desktop.");
  if (handedOver_) throw ActionError("Solvane is already handing over to another desktop app.");
  const Arguments arguments(command.arguments);
  if (!arguments.boolean("desktop", false))
    throw ActionError("Solvane hands this mailbox over only to an app that runs with a desktop.");
  if (timeBetween(command.sent, now) >= handOverAcceptedWithin)
    throw ActionError("Solvane did not hand over: the request came too late.");
  // Commands answered after this one in the same batch are in the state file the next app reads.
  handedOver_ = true;
  persist();
  const std::optional<double> asker = arguments.optionalNumber("pid");
  services_.log("Solvane hands the mailbox over to the desktop app" +
                (asker ? " (process " + std::to_string(static_cast<int64_t>(*asker)) + ")" : std::string()) +
                " and quits.");
  return "Handing over.";
}

void AwakeEngine::persist() {
  state_.updated = services_.clock();
  state_.agents = leases_.live();
  AwakeState written = state_;
  // The file has one place for a schedule, so a follow-up is written there and can come back after
  // a restart as an ordinary schedule. state_ itself keeps the user's schedule.
  if (pendingAfter_) written.schedule = pendingAfter_;
  try {
    mailbox_.saveState(written);
    unsavedBecause_.reset();
  } catch (...) {
    // Once per failure, not on every tick that tries again.
    if (!unsavedBecause_)
      services_.log(
          failureSentence("Solvane could not write the state file " + mailbox_.stateURL().string()));
    // Being set, this makes tick() try again and handle() add the reason to its replies.
    unsavedBecause_ = currentFailureReason();
  }
  // Called after a failed write too, since the state in memory has changed all the same.
  if (onChange) onChange();
}

void AwakeEngine::reply(const VelkReply& reply) {
  try {
    mailbox_.reply(reply);
  } catch (...) {
    // Logged and not passed on, so the rest of the tick still runs.
    services_.log(failureSentence("Solvane could not write the reply " + reply.id + " into " +
                                  mailbox_.outbox().string()));
  }
}

std::string AwakeEngine::assertionName(const KeepAwakeRequest& request, Date now) {
  return AssertionName::make(request, now);
}

}  // namespace solvane
