// Starting the Solvane app from the tool: finding the bundle the tool lies in and the installed
// desktop entry that stands in for starting an application by its identifier. The mailbox client
// uses these when no running app answers.
#ifndef SOLVANE_PLATFORM_APP_LAUNCH_H_
#define SOLVANE_PLATFORM_APP_LAUNCH_H_

#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

// The running program's executable with every symbolic link resolved; none when it cannot be read.
std::optional<std::string> ownExecutablePath();

// `path` made absolute against the working folder with every symbolic link resolved; none when some
// part of it does not exist.
std::optional<std::string> resolvedPath(const std::string& path);

// The command line of the first desktop entry "<desktopID>.desktop" found in `folders` (most
// important first): its Exec split into words as desktop entries quote them, field codes such as %U
// dropped, the program looked up in PATH when it has no "/". None when there is no such entry, it
// has no Exec or its program cannot be found.
std::optional<std::vector<std::string>> desktopEntryCommand(const std::string& desktopID,
                                                            const std::vector<std::string>& folders);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_APP_LAUNCH_H_
