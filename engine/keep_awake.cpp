/*
 * Puts requests, running sessions and their endings into English sentences, and converts power
 * actions to and from their stored words. The longer texts are built from the shorter ones: status
 * extends summary, and LastEnd::text embeds StopReason::text, so punctuation in one is relied on
 * by the other. Times of day come from ClockTexts, which gives them all the same hour clock.
 */
#include "engine/keep_awake.h"

#include <vector>

#include "engine/clock_texts.h"
#include "engine/time_texts.h"

namespace solvane {

namespace power_action {

// Matching is exact and case-sensitive: "sleep" is found, "Sleep" gives no value. Comparing
// against rawValue keeps both directions in step.
std::optional<PowerAction> fromRawValue(std::string_view raw) {
  for (PowerAction action : allCases) {
    if (rawValue(action) == raw) return action;
  }
  return std::nullopt;
}

std::string_view rawValue(PowerAction action) {
  switch (action) {
    case PowerAction::none:
      return "none";
    case PowerAction::sleep:
      return "sleep";
    case PowerAction::shutdown:
      return "shutdown";
  }
  // Reached only by a value outside the enumerators; without a default case, compilers can warn
  // when a new action is not handled.
  return "none";
}

}  // namespace power_action

// An unset whileAgents and a false one both mean no agent condition. The after-action plays no
// part. A new condition needs a phrase in summary as well, which would otherwise say
// "indefinitely".
bool KeepAwakeRequest::isIndefinite() const {
  return !until && !whileApp && !whilePID && !untilDownloadsDone && whileAgents != true;
}

AwakeSession::AwakeSession(std::string id, Date started, KeepAwakeRequest request)
    : id(std::move(id)), started(started), request(std::move(request)) {}

// Joins the phrases of the conditions set with "or". With whilePID 4242, untilDownloadsDone and
// the display kept on: "Keeping the computer and display awake while process 4242 runs or until
// downloads finish."
std::string AwakeSession::summary(Date now) const {
  std::vector<std::string> phrases;
  if (request.until) {
    phrases.push_back("until " + ClockTexts::shortTime(*request.until) + " (" +
                      TimeSpec::shortDuration(timeBetween(now, *request.until)) + " left)");
  }
  if (request.whileApp) phrases.push_back("while " + *request.whileApp + " is running");
  if (request.whilePID) phrases.push_back("while process " + std::to_string(*request.whilePID) + " runs");
  if (request.untilDownloadsDone) phrases.push_back("until downloads finish");
  if (request.whileAgents == true) phrases.push_back("while AI agents are working");

  std::string condition;
  for (const std::string& phrase : phrases) {
    if (!condition.empty()) condition += " or ";
    condition += phrase;
  }
  if (condition.empty()) condition = "indefinitely";

  std::string sentence = std::string("Keeping ") +
                         (request.keepDisplayOn ? "the computer and display" : "the computer") + " awake " +
                         condition;
  if (request.then != PowerAction::none) {
    sentence += std::string(", then ") + (request.then == PowerAction::shutdown ? "shutdown" : "sleep") +
                " (with a 1-minute warning you can cancel)";
  }
  if (request.reason && !request.reason->empty()) sentence += " \u2014 " + *request.reason;
  sentence += ".";
  return sentence;
}

// Relies on summary ending in exactly one full stop, which is removed so that the refusal can
// continue the sentence.
std::string AwakeSession::status(Date now) const {
  std::string sentence = summary(now);
  if (!holdRefused) return sentence;
  sentence.pop_back();  // the summary's full stop
  return sentence + ", but the system refused to hold it: " + *holdRefused + ".";
}

// Returns a fragment without a full stop, since LastEnd::text places it after a colon. The visitor
// needs an overload for each alternative of the variant, so a new reason without one does not
// compile.
std::string StopReason::text() const {
  struct Texts {
    std::string operator()(const AppQuit& r) const { return r.app + " quit"; }
    std::string operator()(const ProcessExited& r) const {
      return "process " + std::to_string(r.pid) + " exited";
    }
    std::string operator()(const LowBattery& r) const {
      return "battery low (" + std::to_string(r.percent) + "%) \u2014 stopped to save power";
    }
    std::string operator()(const TimeUp&) const { return "time is up"; }
    std::string operator()(const DownloadsDone&) const { return "downloads finished"; }
    std::string operator()(const UserStopped&) const { return "stopped"; }
    std::string operator()(const AgentsDone&) const { return "AI agents finished (idle for 3 minutes)"; }
    std::string operator()(const Unplugged&) const { return "running on battery"; }
    std::string operator()(const LeasesEnded&) const { return "the AI agents finished"; }
  };
  return std::visit(Texts{}, value);
}

std::string LastEnd::text() const {
  const std::string time = ClockTexts::shortTime(at);
  if (const auto* action = std::get_if<PowerAction>(&what)) {
    // Whatever is not a shutdown is worded as sleep, including none.
    return *action == PowerAction::shutdown ? "Solvane shut the computer down at " + time + "."
                                            : "Solvane put the computer to sleep at " + time + ".";
  }
  const StopReason& reason = std::get<StopReason>(what);
  // A user's stop gets its own sentence because its fragment, "stopped", would read badly after
  // the colon. Process 4242 exiting gives "The last session ended at 9:41 PM: process 4242
  // exited."
  if (std::holds_alternative<StopReason::UserStopped>(reason.value))
    return "The last session was stopped at " + time + ".";
  return "The last session ended at " + time + ": " + reason.text() + ".";
}

}  // namespace solvane
