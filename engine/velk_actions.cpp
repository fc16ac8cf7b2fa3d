// The six agent actions of the engine, their server instructions and the two local status answers;
// the argument checks are in velk_actions_validation.cpp.
#include "engine/velk_actions.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "battery/battery_reader.h"
#include "core/action_error.h"
#include "engine/agent_leases.h"
#include "engine/clock_texts.h"
#include "engine/time_texts.h"
#include "engine/velk_info.h"
#include "platform/process_signal.h"

namespace solvane {

namespace {

// The "then" property lists the power actions in declaration order; built once per process.
const JSONValue& thenSchema() {
  static const JSONValue schema = [] {
    std::vector<std::string> raw;
    // Built from allCases, so a power action added there shows up here by itself. The "then" list
    // in statusSchema is written out by hand and has to be extended with it, because sessionData
    // reports the raw value.
    for (PowerAction action : power_action::allCases) raw.emplace_back(power_action::rawValue(action));
    return Schema::string("What to do when the condition is met. Default none.", raw);
  }();
  return schema;
}

// No property is listed as required: a call without any condition stays awake until
// stop_keep_awake. The raw arguments are forwarded unchanged, so these property names are also the
// ones the app receives.
JSONValue keepAwakeSchema() {
  return Schema::object({
      {"duration", Schema::string("How long, e.g. \"90m\", \"2h\", \"1h30m\".")},
      {"until", Schema::string("Clock time to stop, e.g. \"23:30\", \"7am\", \"6:00 tomorrow\".")},
      {"while_app",
       Schema::string("Stay awake while this app runs (its name like \"Firefox\" or its desktop id like "
                      "\"org.gnome.Nautilus\").")},
      {"while_pid", Schema::integer("Stay awake while this process ID runs (e.g. a build or script).")},
      {"until_downloads_done",
       Schema::boolean("Stay awake until browser downloads in ~/Downloads finish (quiet for 60 s).")},
      {"while_agents",
       Schema::boolean(
           "Stay awake while AI coding agents (Claude Code, Codex, Aider, Gemini CLI\u2026) are "
           "actively working \u2014 including the builds and tests they run; stops after they have "
           "been idle for 3 minutes. Use this when you (the agent) start a long task.")},
      {"stop_below_battery",
       Schema::integer("On battery, stop keeping awake at this % (default 10; 0 = never).")},
      {"keep_display_on",
       Schema::boolean(
           "Also keep the display on. Default false (display may sleep, the computer stays awake).")},
      {"then", thenSchema()},
      {"reason", Schema::string("Short label shown in the system tray, e.g. \"Downloading Debian ISO\".")},
  });
}

// Unlike keep_awake, both properties are required, and the action has no "none". The time stays a
// free text for the schema; scheduleArgs looks at it before anything is sent.
JSONValue schedulePowerSchema() {
  return Schema::object(
      {
          {"action", Schema::string("sleep or shutdown.", std::vector<std::string>{"sleep", "shutdown"})},
          {"at", Schema::string("When: clock time (\"23:30\", \"1am\") or delay (\"45m\", \"2h\").")},
      },
      {"action", "at"});
}

// An empty optional becomes null rather than 0, so that an unknown value, such as a missing cycle
// count, cannot be taken for a real zero.
JSONValue optionalNumber(const std::optional<int64_t>& number) {
  return number ? JSONValue(static_cast<long long>(*number)) : JSONValue(nullptr);
}

// The data of the four actions the app answers: its answer, for clients that hand the model only the
// structured result.
JSONValue answerSchema() {
  return Schema::closedObject({{"message", Schema::string("The app's answer, as the text says it.")}},
                              {"message"});
}

// The app's text replaces the answer's data under "message", so the text and the structured result
// say the same. Actions that use this function must declare answerSchema as their output.
ActionResult forward(const VelkClient& client, std::string_view name, const JSONValue::Object& arguments) {
  ActionResult answer = client.send(std::string(name), arguments);
  answer.data = JSONValue::object({{"message", answer.text}});
  return answer;
}

// holderData builds the matching object. All four keys are required; a missing holder is a null
// value, not a missing key.
JSONValue holderSchema() {
  return Schema::closedObject(
      {
          {"pid", Schema::integer("The holding process; 0 when the system does not say.")},
          {"process", Schema::string("Its process name.")},
          {"holder", Schema::nullable(Schema::string("The name the holder gave itself (a logind lock's "
                                                     "\"who\", a session inhibitor's application id)."))},
          {"name", Schema::string("The reason the holder gave, as given; empty when none.")},
      },
      {"pid", "process", "holder", "name"});
}

// Describes what status returns, built from the inside out: the stop conditions go into the
// session, the session into the whole. Every property is also in the required list of its level,
// so an absent value is sent as null or an empty array. A new key needs an entry in both.
JSONValue statusSchema() {
  JSONValue stopWhen = Schema::closedObject(
      {
          {"until", Schema::nullable(Schema::string("When the session ends by the clock (ISO 8601); a "
                                                    "duration is counted from the start."))},
          {"seconds_left", Schema::nullable(Schema::integer("Seconds until then."))},
          {"while_app", Schema::nullable(Schema::string("Ends when this app quits."))},
          {"while_pid", Schema::nullable(Schema::integer("Ends when this process exits."))},
          {"until_downloads_done", Schema::boolean("Ends when the downloads finish.")},
          {"while_agents", Schema::boolean("Ends when the AI agents have stopped working.")},
          {"indefinite", Schema::boolean("No condition: runs until stop_keep_awake.")},
      },
      {"until", "seconds_left", "while_app", "while_pid", "until_downloads_done", "while_agents",
       "indefinite"});
  // "held" and "hold_refused" are two views of one field in sessionData: a refusal text makes the
  // first false and fills the second; without one they are true and null.
  JSONValue session = Schema::closedObject(
      {
          {"started", Schema::string("When it started (ISO 8601).")},
          {"reason", Schema::nullable(Schema::string("The reason given for it."))},
          {"stop_when", std::move(stopWhen)},
          {"then", Schema::string("What happens after it ends by its condition.",
                                  std::vector<std::string>{"none", "sleep", "shutdown"})},
          {"keep_display_on", Schema::boolean("The display is kept on too.")},
          {"stop_below_battery",
           Schema::nullable(Schema::integer("On battery, it stops at this percentage; null: never."))},
          {"held", Schema::boolean("The system holds the computer awake for it.")},
          {"hold_refused",
           Schema::nullable(Schema::string("Why the system refused to hold it; null while it is held."))},
          {"lid_held", Schema::boolean("Closing the lid does not suspend the computer meanwhile.")},
      },
      {"started", "reason", "stop_when", "then", "keep_display_on", "stop_below_battery", "held",
       "hold_refused", "lid_held"});
  // "session" is null while no session is active, whereas the three lists are present but empty
  // when there is nothing to list.
  return Schema::closedObject(
      {
          {"orvent_active", Schema::boolean("A Solvane session is running.")},
          {"until", Schema::nullable(Schema::string("When Solvane's session ends by the clock (ISO 8601)."))},
          {"scheduled", Schema::nullable(Schema::closedObject(
                            {{"action", Schema::string("sleep or shutdown.",
                                                       std::vector<std::string>{"sleep", "shutdown"})},
                             {"at", Schema::string("When (ISO 8601).")}},
                            {"action", "at"}))},
          {"blocking_sleep", Schema::array("Every hold that prevents system sleep.", holderSchema())},
          {"delaying_sleep",
           Schema::array("Every hold that only delays sleep for a moment; none prevents it.",
                         holderSchema())},
          {"session", Schema::nullable(std::move(session))},
          {"power_failed", Schema::nullable(Schema::string(
                               "Why the last sleep or shutdown did not happen; null when none failed."))},
          {"agents",
           Schema::array(
               "The AI agents whose hooks report them working; while any is listed, the computer "
               "is kept awake for them.",
               Schema::closedObject(
                   {
                       {"client", Schema::string("The AI client: claude-code, codex or gemini-cli.")},
                       {"name", Schema::string("The client's name, e.g. Claude Code.")},
                       {"project", Schema::string("The working folder of its latest event.")},
                       {"since", Schema::string("When it began working (ISO 8601).")},
                       {"releasing_at",
                        Schema::nullable(Schema::string("When its lease ends unless it works again (ISO "
                                                        "8601); null while it works."))},
                   },
                   {"client", "name", "project", "since", "releasing_at"}))},
      },
      {"orvent_active", "until", "scheduled", "blocking_sleep", "delaying_sleep", "session", "power_failed",
       "agents"});
}

// batteryStatus fills this. The last three numbers may be null, but percent is sent as a number
// even without a battery, so a reader has to look at has_battery first.
JSONValue batterySchema() {
  return Schema::closedObject(
      {
          {"has_battery", Schema::boolean("The computer has a battery.")},
          {"percent", Schema::integer("Charge, 0-100.")},
          {"charging", Schema::boolean("It is charging.")},
          {"plugged_in", Schema::boolean("It runs on mains power.")},
          {"minutes_remaining", Schema::nullable(Schema::integer("Minutes to empty, or to full while "
                                                                 "charging; null when unknown."))},
          {"cycle_count", Schema::nullable(Schema::integer("Charge cycles; null when unknown."))},
          {"health_percent",
           Schema::nullable(Schema::integer("Full capacity against design capacity; null when unknown."))},
      },
      {"has_battery", "percent", "charging", "plugged_in", "minutes_remaining", "cycle_count",
       "health_percent"});
}

JSONValue holderData(const PowerAssertionInfo& assertion) {
  // The name the holder gave itself goes first and the application id stands in when there is
  // none; with neither, the data carries null. When both are set, the application id does not
  // appear.
  const std::optional<std::string>& holder =
      assertion.holderName ? assertion.holderName : assertion.application;
  return JSONValue::object({{"pid", JSONValue(assertion.pid)},
                            {"process", assertion.process},
                            {"holder", holder ? JSONValue(*holder) : JSONValue(nullptr)},
                            {"name", assertion.name}});
}

JSONValue sessionData(const AwakeSession& session, Date now) {
  const KeepAwakeRequest& request = session.request;
  auto text = [](const std::optional<std::string>& value) {
    return value ? JSONValue(*value) : JSONValue(nullptr);
  };
  JSONValue secondsLeft(nullptr);
  if (request.until) {
    // The cast cuts fractions off, so an end 90.7 seconds away gives 90. An end in the past would
    // give a negative count and is held at 0; without an end the value stays null.
    secondsLeft = JSONValue(static_cast<long long>(std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::seconds>(*request.until - now).count())));
  }
  // Anything other than true in whileAgents is reported as false. A missing battery limit becomes
  // null, while a limit of 0 stays 0.
  return JSONValue::object({
      {"started", isoString(session.started)},
      {"reason", text(request.reason)},
      {"stop_when", JSONValue::object({
                        {"until", request.until ? JSONValue(isoString(*request.until)) : JSONValue(nullptr)},
                        {"seconds_left", secondsLeft},
                        {"while_app", text(request.whileApp)},
                        {"while_pid", request.whilePID ? JSONValue(*request.whilePID) : JSONValue(nullptr)},
                        {"until_downloads_done", request.untilDownloadsDone},
                        {"while_agents", request.whileAgents == true},
                        {"indefinite", request.isIndefinite()},
                    })},
      {"then", std::string(power_action::rawValue(request.then))},
      {"keep_display_on", request.keepDisplayOn},
      {"stop_below_battery", optionalNumber(request.minBattery)},
      {"held", !session.holdRefused.has_value()},
      {"hold_refused", text(session.holdRefused)},
      {"lid_held", session.lidHeld},
  });
}

JSONValue optionalString(const std::optional<Date>& date) {
  return date ? JSONValue(isoString(*date)) : JSONValue(nullptr);
}

}  // namespace

// Built on first use and kept, so the returned reference stays valid. The 10% battery default also
// stands in keepAwakeSchema and the 1-minute warning in the action descriptions; a change has to
// be made in each place.
const std::string& VelkActions::instructions() {
  static const std::string text =
      "Solvane keeps this computer awake (prevents idle sleep) for as long as a task needs, then "
      "optionally puts it to sleep or shuts it down. Use keep_awake before long jobs (downloads, builds, "
      "renders, agent runs) with a stop condition: a duration, a clock time, an app quitting, a process ID "
      "exiting, downloads finishing, or AI agents (like you) finishing their work (while_agents). On battery "
      "it stops at 10% by default. awake_status explains what is currently keeping the computer awake. "
      "Shutdown/sleep always gives the user a 1-minute warning they can cancel. Waking a sleeping computer "
      "at a time is not supported yet.";
  return text;
}

// Each forwarding action holds its own copy of client, so the caller's may go away. battery_status
// keeps a reference to sources instead, which therefore has to outlive the returned actions.
// Nothing is sent or read until a run function is called.
std::vector<AgentAction> VelkActions::all(const VelkClient& client, const platform::PowerSources& sources) {
  std::vector<AgentAction> actions;
  // Not idempotent, since a repeated call replaces the session and a duration is counted again
  // from the new start: "90m" sent twice, ten minutes apart, ends ten minutes later than the first
  // call asked.
  actions.push_back({
      .name = std::string(VelkActionName::keepAwake),
      .title = "Keep Computer Awake",
      .description =
          "Prevent this computer from idle-sleeping until a condition is met (whichever comes first): "
          "duration, a clock time, an app quitting, a process exiting, or downloads in ~/Downloads "
          "finishing. With no condition it stays awake until stop_keep_awake. Optionally sleep or shut down "
          "afterwards (1-minute cancellable warning). Replaces any current keep-awake session.",
      .inputSchema = keepAwakeSchema(),
      .outputSchema = answerSchema(),
      .readOnly = false,
      // "then": "shutdown" shuts the computer down.
      .destructive = true,
      .idempotent = false,
      .run =
          [client](const Arguments& args) {
            // Called for its checks alone: its result is dropped, and an exception leaves the
            // lambda before anything reaches the app. The time is read on each call, not once when
            // the list is built.
            request(args, currentDate());
            return forward(client, VelkActionName::keepAwake, args.raw());
          },
  });
  actions.push_back({
      .name = std::string(VelkActionName::stopKeepAwake),
      .title = "Stop Keeping Awake",
      .description = "Stop the current Solvane keep-awake session; the computer sleeps normally again. "
                     "Does not sleep the computer and does not cancel a scheduled sleep/shutdown.",
      .inputSchema = Schema::object({}),
      .outputSchema = answerSchema(),
      .readOnly = false,
      .destructive = false,
      .idempotent = true,
      .run = [client](const Arguments&) { return forward(client, VelkActionName::stopKeepAwake, {}); },
  });
  // Answered in this process and not through client: run captures nothing, reads the state from
  // the mailbox and sends no message. It therefore also works while the app is not running, and
  // then says that the computer is not being kept awake by it.
  actions.push_back({
      .name = std::string(VelkActionName::awakeStatus),
      .title = "Awake Status",
      .description =
          "What is keeping this computer awake right now: Solvane's session (and time left), any "
          "scheduled sleep/shutdown, and every other app or process preventing sleep (e.g. a video call, "
          "systemd-inhibit). Read-only.",
      .inputSchema = Schema::object({}),
      .outputSchema = statusSchema(),
      .readOnly = true,
      .destructive = false,
      .idempotent = true,
      // Always the default mailbox: the status describes the app the user runs.
      .run = [](const Arguments&) { return status(Mailbox{Mailbox::defaultBase()}, currentDate()); },
  });
  // Not idempotent because "at" may be a delay: "45m" sent a second time moves the moment. The
  // hints belong to the action as a whole and not to a single call, so they cover sleep and
  // shutdown alike.
  actions.push_back({
      .name = std::string(VelkActionName::schedulePower),
      .title = "Schedule Sleep or Shutdown",
      .description =
          "Put the computer to sleep or shut it down at a time, independent of keep-awake. The user gets "
          "a 1-minute warning and can cancel. On shutdown, where a desktop session manager runs, apps are "
          "asked to save documents first. Only one schedule at a time (replaces the previous one).",
      .inputSchema = schedulePowerSchema(),
      .outputSchema = answerSchema(),
      .readOnly = false,
      .destructive = true,
      .idempotent = false,
      .run =
          [client](const Arguments& args) {
            scheduleArgs(args, currentDate());
            return forward(client, VelkActionName::schedulePower, args.raw());
          },
  });
  actions.push_back({
      .name = std::string(VelkActionName::batteryStatus),
      .title = "Battery Status",
      .description = "Battery charge %, charging / plugged-in state, time left (or to full), cycle count and "
                     "health. Check "
                     "before starting a long job on battery. Read-only.",
      .inputSchema = Schema::object({}),
      .outputSchema = batterySchema(),
      .readOnly = true,
      .destructive = false,
      .idempotent = true,
      .run = [&sources](const Arguments&) { return batteryStatus(sources); },
  });
  actions.push_back({
      .name = std::string(VelkActionName::cancelSchedule),
      .title = "Cancel Scheduled Sleep/Shutdown",
      .description =
          "Cancel a scheduled sleep or shutdown, including the 1-minute countdown after a keep-awake session "
          "ends.",
      .inputSchema = Schema::object({}),
      .outputSchema = answerSchema(),
      .readOnly = false,
      .destructive = false,
      .idempotent = true,
      .run = [client](const Arguments&) { return forward(client, VelkActionName::cancelSchedule, {}); },
  });
  // Wraps every action added above in one place, so an action added before this loop gets the same
  // error handling without code of its own.
  for (AgentAction& action : actions) {
    // The name is copied and the old function moved into the wrapper before the assignment
    // replaces action.run. The wrapper owns both and does not depend on the vector's elements.
    action.run = [name = action.name, run = std::move(action.run)](const Arguments& args) {
      try {
        return run(args);
      } catch (...) {
        // Called inside the handler, where the current exception is still available to be
        // rethrown. The handler returns no value, so this call has to end in an exception.
        rethrowAsActionError("Solvane could not run " + name);
      }
    };
  }
  return actions;
}

ActionRegistry VelkActions::registry() {
  // Wires the actions to the default mailbox, the same one awake_status reads. The client is a
  // temporary, which is enough because the forwarding actions keep copies.
  return ActionRegistry(all(VelkClient(Mailbox{Mailbox::defaultBase()}, VelkClient::defaultTimeout)));
}

// Takes the current list of holds and leaves the rest to the overload below, which can also be
// given a fixed list.
ActionResult VelkActions::status(const Mailbox& mailbox, Date now) {
  return status(mailbox, now, AssertionReader::current());
}

ActionResult VelkActions::status(const Mailbox& mailbox, Date now,
                                 const std::vector<PowerAssertionInfo>& assertions) {
  const std::optional<AwakeState> state = mailbox.readState();
  // A stored state counts as running only while the process it names still exists, because it may
  // stem from an app that has since gone. A null signal tests for the process without disturbing
  // it. Without a state or a PID the chain stops early, so state may be used freely once running
  // is true.
  const bool running = state && state->appPID && platform::nullSignalSucceeds(*state->appPID);
  // Implies running and a session, so state->session may be read without a further test wherever
  // this is true.
  const bool active = running && state->session;

  std::string text = active ? state->session->status(now) : "Solvane is not keeping the computer awake.";
  // Only a schedule still ahead is put into words, so that the remaining time is a real one: 3900
  // seconds away reads "in 1h 05m".
  if (running && state->schedule && state->schedule->at > now) {
    text += " Scheduled " + std::string(power_action::rawValue(state->schedule->action)) + " at " +
            ClockTexts::scheduleTime(state->schedule->at) + " (in " +
            TimeSpec::shortDuration(timeBetween(now, state->schedule->at)) + ").";
  }
  JSONValue::Array agents;
  // Without a running app the leases are left out, and "agents" stays an empty list rather than
  // null.
  if (running && !state->agents.empty()) {
    text += " Working agents: " + AgentLeases::names(state->agents) + ".";
    for (const AgentLease& lease : state->agents) {
      agents.push_back(JSONValue::object({
          {"client", lease.client},
          {"name", AgentHooks::displayName(lease.client)},
          {"project", lease.project},
          {"since", isoString(lease.since)},
          {"releasing_at", lease.releaseAt ? JSONValue(isoString(*lease.releaseAt)) : JSONValue(nullptr)},
      }));
    }
  }
  // These two do not ask for a running app: how the last session ended and why a sleep or shutdown
  // failed are still told after the app has gone.
  if (state && state->lastEnded) text += " " + *state->lastEnded;
  if (state && state->powerFailed) text += " " + *state->powerFailed;
  // The PID is passed on only while a live process answers to it; a stale one is withheld.
  text += "\n" + AssertionReader::explain(assertions, running ? state->appPID : std::nullopt);

  JSONValue::Array blocking;
  JSONValue::Array delaying;
  for (const PowerAssertionInfo& assertion : assertions) {
    // Two separate tests, not an either-or: a hold goes into each list whose test it meets, and
    // into neither if it meets none.
    if (assertion.blocksSystemSleep()) blocking.push_back(holderData(assertion));
    if (assertion.delaysSleep()) delaying.push_back(holderData(assertion));
  }
  JSONValue scheduled(nullptr);
  if (running && state->schedule) {
    scheduled = JSONValue::object({{"action", std::string(power_action::rawValue(state->schedule->action))},
                                   {"at", isoString(state->schedule->at)}});
  }
  // The keys have to match statusSchema, where all eight are required. The session is dereferenced
  // only when active, which ensures that it exists.
  JSONValue data = JSONValue::object({
      {"orvent_active", JSONValue(static_cast<bool>(active))},
      {"until", optionalString(state && state->session ? state->session->request.until : std::nullopt)},
      {"scheduled", scheduled},
      {"blocking_sleep", JSONValue(std::move(blocking))},
      {"power_failed", state && state->powerFailed ? JSONValue(*state->powerFailed) : JSONValue(nullptr)},
      {"delaying_sleep", JSONValue(std::move(delaying))},
      {"session", active ? sessionData(*state->session, now) : JSONValue(nullptr)},
      {"agents", JSONValue(std::move(agents))},
  });
  return ActionResult(std::move(text), std::move(data));
}

ActionResult VelkActions::batteryStatus(const platform::PowerSources& sources) {
  // One snapshot feeds both the data and the summary, so the two describe the same reading.
  const BatterySnapshot snapshot = BatteryReader::current(sources);
  // Minutes, cycles and health pass through optionalNumber and become null when unknown.
  // minutesRemaining is a duration, so its count is taken first, and only if it is set.
  JSONValue data = JSONValue::object({
      {"has_battery", snapshot.hasBattery},
      {"percent", static_cast<long long>(snapshot.percent)},
      {"charging", snapshot.isCharging},
      {"plugged_in", snapshot.isPluggedIn},
      {"minutes_remaining",
       optionalNumber(snapshot.minutesRemaining ? std::optional<int64_t>(snapshot.minutesRemaining->count())
                                                : std::nullopt)},
      {"cycle_count", optionalNumber(snapshot.cycleCount)},
      {"health_percent", optionalNumber(snapshot.healthPercent())},
  });
  return ActionResult(snapshot.summary(), std::move(data));
}

}  // namespace solvane
