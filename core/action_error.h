// ActionError: the error that kit and engine code throws. Its message is a user-facing English
// sentence that every front end prints unchanged (what() is the message).
#ifndef SOLVANE_CORE_ACTION_ERROR_H_
#define SOLVANE_CORE_ACTION_ERROR_H_

#include <stdexcept>
#include <string>

namespace solvane {

class ActionError : public std::runtime_error {
 public:
  explicit ActionError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

}  // namespace solvane

#endif  // SOLVANE_CORE_ACTION_ERROR_H_
