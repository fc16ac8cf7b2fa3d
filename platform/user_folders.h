// The user's folders and environment as Linux gives them (XDG base directories, user-dirs.dirs,
// locale variables). Every other subsystem asks here instead of reading the environment itself.
#ifndef SOLVANE_PLATFORM_USER_FOLDERS_H_
#define SOLVANE_PLATFORM_USER_FOLDERS_H_

#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

// The value of an environment variable; none when unset. An empty value is returned as empty.
std::optional<std::string> environment(const char* name);

// $HOME, else the password database's home directory.
std::string homeFolder();
// $XDG_DATA_HOME, else ~/.local/share (stands in for Application Support).
std::string dataHome();
// $XDG_STATE_HOME, else ~/.local/state (holds the log folder).
std::string stateHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::string configHome();
// XDG_DOWNLOAD_DIR from user-dirs.dirs, else ~/Downloads.
std::string downloadsFolder();

// The user's preferred languages, most preferred first, as locale identifiers ("vi_VN", "en"):
// LANGUAGE (colon-separated), then LC_ALL, LC_MESSAGES and LANG. "C" and "POSIX" are skipped.
std::vector<std::string> preferredLanguages();
// From now on preferredLanguages() answers languages in this process, whatever the environment says;
// the environment, and so child processes, keep the user's own. The English agent process uses it.
void overridePreferredLanguages(std::vector<std::string> languages);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_USER_FOLDERS_H_
