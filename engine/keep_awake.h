// The values the keep-awake engine, its stop rules, the agent actions and the app exchange: what a
// session waits for, a running session, a one-off sleep or shutdown, why a session ended, the body
// of state.json, and the injected view of the system that the stop rules read.
//
// All are plain values compared field by field; the engine relies on that to notice whether a
// stop-rule check changed a session. Their English texts are meant for agents and the state file.
#ifndef SOLVANE_ENGINE_KEEP_AWAKE_H_
#define SOLVANE_ENGINE_KEEP_AWAKE_H_

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"

namespace solvane {

enum class PowerAction { none, sleep, shutdown };

namespace power_action {
// Exact, case-sensitive: "Sleep" gives none.
std::optional<PowerAction> fromRawValue(std::string_view raw);
std::string_view rawValue(PowerAction action);
inline constexpr std::array<PowerAction, 3> allCases{PowerAction::none, PowerAction::sleep,
                                                     PowerAction::shutdown};
}  // namespace power_action

struct KeepAwakeRequest {
  std::optional<Date> until;
  std::optional<std::string> whileApp;  // as the requester typed it
  std::optional<int32_t> whilePID;
  bool untilDownloadsDone = false;
  bool keepDisplayOn = false;
  PowerAction then = PowerAction::none;
  std::optional<std::string> reason;
  std::optional<bool> whileAgents;  // only true adds a condition
  std::optional<int64_t> minBattery = 10;

  // No condition that can end the session by itself; a battery floor does not count.
  bool isIndefinite() const;

  friend bool operator==(const KeepAwakeRequest&, const KeepAwakeRequest&) = default;
};

struct AwakeSession {
  std::string id;  // canonical upper-case UUID
  Date started;
  KeepAwakeRequest request;
  std::optional<Date> downloadsQuietSince;
  bool sawDownloadActivity = false;
  std::optional<Date> agentsQuietSince;
  // Why the system refused the session's hold; none while the computer is held awake.
  std::optional<std::string> holdRefused;
  // When the process of whilePID started (clock ticks after boot), read as the session began: the
  // session follows that process, and ends when its pid is given to another. None when it could not
  // be read, or in a state file written before it was recorded; then the pid alone decides.
  std::optional<int64_t> whilePIDStartTime;
  // Closing the lid does not suspend the computer while this session runs.
  bool lidHeld = false;

  AwakeSession() = default;
  AwakeSession(std::string id, Date started, KeepAwakeRequest request);

  // The English sentence describing the session, e.g. "Keeping the computer awake indefinitely."
  std::string summary(Date now) const;
  // The summary, plus the system's refusal while nothing holds the computer awake: "Keeping the
  // computer awake indefinitely, but the system refused to hold it: <why>."
  std::string status(Date now) const;

  friend bool operator==(const AwakeSession&, const AwakeSession&) = default;
};

struct PowerSchedule {
  PowerAction action = PowerAction::none;
  Date at;

  friend bool operator==(const PowerSchedule&, const PowerSchedule&) = default;
};

// An AI agent's claim to keep the computer awake while it works, kept by the engine (see
// engine/agent_leases.h).
struct AgentLease {
  std::string client;     // the client's id: "claude-code", "codex", "gemini-cli"
  std::string sessionID;  // the client's session id
  std::string project;    // the working folder of its latest event
  std::optional<int32_t> pid;
  std::optional<int64_t> pidStartTime;  // clock ticks after boot, as for whilePIDStartTime
  Date since;
  Date lastEvent;
  // The end of a turn or session was heard: the lease ends at this time unless work comes first.
  std::optional<Date> releaseAt;

  friend bool operator==(const AgentLease&, const AgentLease&) = default;
};

// The body of state.json.
struct AwakeState {
  std::optional<AwakeSession> session;
  std::optional<PowerSchedule> schedule;
  std::optional<std::string> lastEnded;
  // The last sleep or shutdown that did not happen, in a sentence: "The shutdown at 9:30 PM did not
  // happen: <why>."
  std::optional<std::string> powerFailed;
  std::optional<int32_t> appPID;
  // The AI agents' live leases, oldest first.
  std::vector<AgentLease> agents;
  Date updated = currentDate();

  friend bool operator==(const AwakeState&, const AwakeState&) = default;
};

// Why a session ended.
struct StopReason {
  struct AppQuit {
    std::string app;
    friend bool operator==(const AppQuit&, const AppQuit&) = default;
  };
  struct ProcessExited {
    int32_t pid;
    friend bool operator==(const ProcessExited&, const ProcessExited&) = default;
  };
  struct LowBattery {
    int64_t percent;
    friend bool operator==(const LowBattery&, const LowBattery&) = default;
  };
  struct TimeUp {
    friend bool operator==(const TimeUp&, const TimeUp&) = default;
  };
  struct DownloadsDone {
    friend bool operator==(const DownloadsDone&, const DownloadsDone&) = default;
  };
  struct UserStopped {
    friend bool operator==(const UserStopped&, const UserStopped&) = default;
  };
  struct AgentsDone {
    friend bool operator==(const AgentsDone&, const AgentsDone&) = default;
  };
  // The power cable came out, ending the session that being plugged in started.
  struct Unplugged {
    friend bool operator==(const Unplugged&, const Unplugged&) = default;
  };

  // The last AI agent's lease ended, ending the session that the leases started.
  struct LeasesEnded {
    friend bool operator==(const LeasesEnded&, const LeasesEnded&) = default;
  };

  std::variant<AppQuit, ProcessExited, LowBattery, TimeUp, DownloadsDone, UserStopped, AgentsDone, Unplugged,
               LeasesEnded>
      value;

  static StopReason appQuit(std::string app) { return {AppQuit{std::move(app)}}; }
  static StopReason processExited(int32_t pid) { return {ProcessExited{pid}}; }
  static StopReason lowBattery(int64_t percent) { return {LowBattery{percent}}; }
  static StopReason timeUp() { return {TimeUp{}}; }
  static StopReason downloadsDone() { return {DownloadsDone{}}; }
  static StopReason userStopped() { return {UserStopped{}}; }
  static StopReason agentsDone() { return {AgentsDone{}}; }
  static StopReason unplugged() { return {Unplugged{}}; }
  static StopReason leasesEnded() { return {LeasesEnded{}}; }

  // The fixed English text, e.g. "battery low (8%) — stopped to save power".
  std::string text() const;

  friend bool operator==(const StopReason&, const StopReason&) = default;
};

// What ended last: a session (and why) or a sleep or shutdown Solvane performed, and when. The app
// words it in the user's language; text() is the English sentence kept in the state file.
struct LastEnd {
  Date at;
  std::variant<StopReason, PowerAction> what;

  // "The last session ended at 8:02 PM: time is up.", "The last session was stopped at 8:02 PM.",
  // "Solvane put the computer to sleep at 8:07 PM."
  std::string text() const;

  friend bool operator==(const LastEnd&, const LastEnd&) = default;
};

struct BatteryReading {
  int64_t percent = 0;
  bool onBattery = false;
};

// The injected view of the system that the stop rules read. Each operation can be replaced on its
// own and may be called from any thread.
struct Observations {
  std::function<bool(const std::string& app)> isAppRunning;
  std::function<bool(int32_t pid)> isProcessAlive;
  // The process's start time in clock ticks after boot; none when it is gone or cannot be read.
  std::function<std::optional<int64_t>(int32_t pid)> processStartTime;
  std::function<bool()> downloadsBusy;
  std::function<bool()> agentsWorking;
  std::function<std::optional<BatteryReading>()> battery;
};

}  // namespace solvane

#endif  // SOLVANE_ENGINE_KEEP_AWAKE_H_
