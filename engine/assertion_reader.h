// What keeps the machine awake: the power assertions every process holds, as records with three
// judgements, the parser for `pmset -g assertions` output and a plain English explanation for AI
// agents. The status action answers with explain(current()); the why window builds its own text
// from current() and the judgements. Nothing is cached: each current() asks the system again.
#ifndef SOLVANE_ENGINE_ASSERTION_READER_H_
#define SOLVANE_ENGINE_ASSERTION_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/inhibitor_list.h"

namespace solvane {

struct PowerAssertionInfo {
  int32_t pid = 0;
  std::string process;
  std::string type;  // e.g. "PreventUserIdleSystemSleep"
  std::string name;  // as the holder named it; empty when none
  std::string age;   // as printed, e.g. "00:03:41"
  // The application the hold was taken for, where the system names it (a GNOME session
  // inhibitor's application id). Most holds are taken for none, so it comes last.
  std::optional<std::string> application;
  // The name the holder gave itself where the system keeps one apart from the process (logind's
  // "who": `systemd-inhibit --who="Nightly backup"`); none elsewhere.
  std::optional<std::string> holderName = std::nullopt;

  bool blocksSystemSleep() const;
  bool blocksDisplaySleep() const;
  // Keeps closing the lid from suspending (a logind "handle-lid-switch" lock); idle sleep is not
  // blocked by it.
  bool blocksLidSleep() const;
  // Holds sleep back for a moment when it comes, to let its holder get ready; prevents nothing (a
  // logind "delay" lock).
  bool delaysSleep() const;
  // The identifier of the application the hold was taken for: `application`, else for
  // runningboardd's assertions the bundle identifier in their name.
  std::optional<std::string> onBehalfOf() const;

  friend bool operator==(const PowerAssertionInfo&, const PowerAssertionInfo&) = default;
};

namespace AssertionReader {
// Every assertion held now, read from the inhibitors Linux keeps; empty when none can be read.
std::vector<PowerAssertionInfo> current();
// The records of the inhibitors, one per lock and judgement: a blocking logind "idle" lock is
// "PreventUserIdleSystemSleep", a blocking "sleep" lock (with or without "idle")
// "PreventSystemSleep", a blocking "handle-lid-switch" lock "PreventLidSleep", a delaying "sleep"
// lock "DelaySystemSleep", a GNOME idle inhibitor "PreventUserIdleDisplaySleep" taken for its
// application id.
std::vector<PowerAssertionInfo> fromInhibitors(const std::vector<platform::Inhibitor>& inhibitors);
// The records of `pmset -g assertions` text; lines that are not assertions are passed over.
std::vector<PowerAssertionInfo> parse(std::string_view output);
// One English text listing what prevents system sleep, what keeps the display on, what keeps the
// computer awake with the lid closed and, apart, what only delays sleep. Each holder is named as it
// named itself; `ownPID`'s holds are Solvane's.
std::string explain(const std::vector<PowerAssertionInfo>& assertions,
                    std::optional<int32_t> ownPID = std::nullopt);

}  // namespace AssertionReader

}  // namespace solvane

#endif  // SOLVANE_ENGINE_ASSERTION_READER_H_
