// Finds the running application that a typed text names: the check behind sessions that last while
// an app runs ("while_app"), both when an agent asks for one and on every engine tick.
#ifndef SOLVANE_ENGINE_APP_MATCH_H_
#define SOLVANE_ENGINE_APP_MATCH_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/running_apps.h"

namespace solvane {

namespace AppMatch {
// Trims blanks (not line breaks) at both ends, lower-cases, then drops one final ".app".
std::string normalized(std::string_view text);

// In the listing's order: an exact bundle identifier, else an exact name, else a regular app whose
// name starts with the text. None when no running application answers to the text.
std::optional<platform::RunningApplication> running(std::string_view text);
std::optional<platform::RunningApplication> running(std::string_view text,
                                                    const std::vector<platform::RunningApplication>& apps);

}  // namespace AppMatch

}  // namespace solvane

#endif  // SOLVANE_ENGINE_APP_MATCH_H_
