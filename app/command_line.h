// What the app answers on its command line without starting: "--help" and "--version" print and
// exit, before anything looks for a display, a tray or the mailbox.
#ifndef SOLVANE_APP_COMMAND_LINE_H_
#define SOLVANE_APP_COMMAND_LINE_H_

#include <optional>
#include <string>
#include <vector>

#include "app/app_language.h"

namespace solvane::CommandLine {

// The text to print on standard output for "--help" (or "-h") or "--version", whichever comes first
// after the program's name; none when the app is to start.
std::optional<std::string> answer(const std::vector<std::string>& arguments,
                                  const AppLanguage& language = AppLanguage::process());

}  // namespace solvane::CommandLine

#endif  // SOLVANE_APP_COMMAND_LINE_H_
