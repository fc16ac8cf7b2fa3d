// The sleep and idle inhibitors that processes hold right now: systemd-logind's inhibitor locks on
// the system bus and, where the session bus offers org.gnome.SessionManager, GNOME's session
// inhibitors. The power-assertion reader turns them into assertion records for the status action
// and the why window.
//
// Every bus call is bounded by one overall time budget; a missing bus or service contributes nothing.
#ifndef SOLVANE_PLATFORM_INHIBITOR_LIST_H_
#define SOLVANE_PLATFORM_INHIBITOR_LIST_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

struct Inhibitor {
  enum class Source { logind, gnomeSession };

  Source source = Source::logind;
  std::string what;    // logind: colon-separated lock kinds, e.g. "sleep:idle"
  uint32_t flags = 0;  // GNOME session: 1 logout, 2 switch user, 4 suspend, 8 idle
  std::string who;     // logind: the holder's own name; GNOME: its application id
  std::string why;     // the reason the holder gave
  std::string mode;    // logind: "block" or "delay"
  uint32_t uid = 0;
  uint32_t pid = 0;                        // 0 when the bus does not say
  std::optional<std::string> processName;  // from /proc; none when the process cannot be read

  friend bool operator==(const Inhibitor&, const Inhibitor&) = default;
};

// GNOME inhibitor flag for "do not treat the session as idle".
inline constexpr uint32_t kGnomeInhibitIdle = 8;

// logind's locks first, in its order, then GNOME's. Empty when neither bus answers.
std::vector<Inhibitor> listInhibitors(std::chrono::milliseconds budget = std::chrono::milliseconds(2000));

// The short process name of pid (/proc/<pid>/comm); none when the process is gone or unreadable.
std::optional<std::string> processName(uint32_t pid);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_INHIBITOR_LIST_H_
