// ActionError: the error that kit and engine code throws. Its message is a user-facing English
// sentence that every front end prints unchanged (what() is the message).
//
// Errors that libraries throw (a file-system error, a system error, a bus error) carry the
// library's own text, which is no sentence for an agent. Where such an error can leave the engine
// (the mailbox's command handling, the mailbox client, the agent actions), it is reworded here:
// what failed, in the caller's words, and why, in ours.
#ifndef SOLVANE_CORE_ACTION_ERROR_H_
#define SOLVANE_CORE_ACTION_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace solvane {

class ActionError : public std::runtime_error {
 public:
  explicit ActionError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// Why a system call failed, in a few plain words: "permission denied", "the disk is full".
std::string failureReason(const std::error_code& code);

// Why the exception being handled failed, so call it inside a catch block: "the disk is full" for a
// system error, an ActionError's own message without its full stop.
std::string currentFailureReason();

// The sentence for the exception being handled, so call it inside a catch block: an ActionError's
// own message; for anything else `failed` (what could not be done, e.g. "Solvane could not write the
// state file /x/state.json") and the reason: "<failed>: the disk is full."
std::string failureSentence(std::string_view failed);

// Inside a catch block: rethrows an ActionError (of any subclass) unchanged, and anything else as an
// ActionError with failureSentence(failed).
[[noreturn]] void rethrowAsActionError(std::string_view failed);

}  // namespace solvane

#endif  // SOLVANE_CORE_ACTION_ERROR_H_
