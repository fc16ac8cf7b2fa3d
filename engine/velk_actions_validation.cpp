// The argument checks of the agent actions: raw arguments into engine values, with the messages
// agents read.
#include <charconv>
#include <cmath>

#include "engine/app_match.h"
#include "engine/time_texts.h"
#include "engine/velk_actions.h"
#include "platform/ascii_text.h"
#include "platform/process_table_reader.h"

namespace solvane::VelkActions {

namespace {

std::optional<Date> readDeadline(const std::string& text, Date now) {
  auto calendar = TimeSpec::currentCalendar();
  if (!calendar) return std::nullopt;
  return TimeSpec::deadline(text, now, *calendar);
}

// A number as the minutes of a duration text: the shortest decimal form, ".0" for whole numbers
// (90 gives "90.0", 1e16 gives "1e+16").
std::string minutesText(double minutes) {
  if (std::isnan(minutes)) return "nan";
  if (std::isinf(minutes)) return minutes < 0 ? "-inf" : "inf";
  char buffer[64];
  double magnitude = std::fabs(minutes);
  // Whole-number precision ends at 2^53; beyond it, and for tiny values, the exponent form is shorter.
  bool plain = magnitude == 0.0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, minutes,
                                    plain ? std::chars_format::fixed : std::chars_format::scientific);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (plain && text.find('.') == std::string::npos) text += ".0";
  return text;
}

// Every text an agent passes ends up in replies, the log or the state file, which must stay readable.
std::string checkedLength(std::string_view key, std::string text) {
  checkActionTextLength(key, text);
  return text;
}

std::optional<std::string> optionalText(const Arguments& arguments, std::string_view key) {
  std::optional<std::string> text = arguments.optionalString(key);
  if (text) return checkedLength(key, std::move(*text));
  return text;
}

}  // namespace

KeepAwakeRequest request(const Arguments& arguments, Date now) {
  KeepAwakeRequest request;

  std::optional<double> minutes = arguments.numberIfPresent("minutes");
  std::optional<std::string> durationText = optionalText(arguments, "duration");
  if (!durationText && minutes) durationText = minutesText(*minutes) + "m";
  if (durationText) {
    std::optional<Seconds> span = TimeSpec::duration(*durationText);
    // A duration that ends past the last time a Date holds is refused, not cut short there.
    std::optional<Date> until = span && *span > Seconds::zero() ? laterBy(now, *span) : std::nullopt;
    if (!until) {
      throw ActionError("Could not read duration '" + *durationText + "'. Use e.g. 90m, 2h, 1h30m.");
    }
    request.until = until;
  }

  if (auto untilText = optionalText(arguments, "until")) {
    std::optional<Date> deadline = readDeadline(*untilText, now);
    if (!deadline) {
      throw ActionError("Could not read time '" + *untilText + "'. Use e.g. 23:30, 6:00 tomorrow, 7am.");
    }
    request.until = request.until ? std::min(*request.until, *deadline) : *deadline;
  }

  if (auto app = optionalText(arguments, "while_app"); app && !app->empty()) {
    if (!AppMatch::running(*app)) {
      throw ActionError("No running app matches '" + *app +
                        "'. Use its name as shown in the application menu or its desktop id.");
    }
    request.whileApp = *app;
  }

  if (auto number = arguments.numberIfPresent("while_pid")) {
    if (!(*number >= 1 && *number < 2147483647.0)) throw ActionError("while_pid must be a process ID.");
    auto pid = static_cast<int32_t>(std::trunc(*number));
    if (!platform::processAlive(pid)) {
      throw ActionError("No process with ID " + std::to_string(pid) + " is running.");
    }
    request.whilePID = pid;
  }

  request.untilDownloadsDone = arguments.boolean("until_downloads_done", false);
  if (arguments.boolean("while_agents", false)) request.whileAgents = true;

  if (auto floor = arguments.numberIfPresent("stop_below_battery")) {
    if (!(*floor >= 0 && *floor <= 95)) {
      throw ActionError("stop_below_battery must be 0–95 (0 turns the battery guard off).");
    }
    if (*floor == 0) {
      request.minBattery.reset();
    } else {
      request.minBattery = static_cast<int64_t>(std::trunc(*floor));
    }
  }

  request.keepDisplayOn = arguments.boolean("keep_display_on", false);

  if (auto then = optionalText(arguments, "then")) {
    // The words compared here hold no letter that a non-ASCII capital lower-cases into.
    std::string word = platform::asciiLower(*then);
    if (word == "none") {
      request.then = PowerAction::none;
    } else if (word == "sleep" || word == "shutdown") {
      if (request.isIndefinite()) {
        throw ActionError("'then: " + word +
                          "' needs a stop condition (duration, until, while_app, while_pid or "
                          "until_downloads_done).");
      }
      request.then = word == "sleep" ? PowerAction::sleep : PowerAction::shutdown;
    } else {
      throw ActionError("'then' must be none, sleep or shutdown.");
    }
  }

  request.reason = optionalText(arguments, "reason");
  return request;
}

std::pair<PowerAction, Date> scheduleArgs(const Arguments& arguments, Date now) {
  std::string action = platform::asciiLower(checkedLength("action", arguments.string("action")));
  PowerAction powerAction;
  if (action == "wake") {
    throw ActionError("Scheduled wake needs Solvane's helper, which is not available in this version.");
  } else if (action == "sleep") {
    powerAction = PowerAction::sleep;
  } else if (action == "shutdown") {
    powerAction = PowerAction::shutdown;
  } else {
    throw ActionError("action must be sleep or shutdown.");
  }

  std::string at = checkedLength("at", arguments.string("at"));
  std::optional<Date> when = readDeadline(at, now);
  if (!when) throw ActionError("Could not read time '" + at + "'. Use e.g. 23:30, in 45m, 2h.");
  return {powerAction, *when};
}

}  // namespace solvane::VelkActions
