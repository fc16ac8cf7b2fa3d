// The user's running applications as the desktop sees them: each of the user's processes whose
// executable matches an installed desktop entry (*.desktop in the XDG data folders) is one running
// application, with the desktop file id as its bundle identifier. Solvane's own app is recognised by
// its bundle executable path. The engine's application lookup reads this list.
#ifndef SOLVANE_PLATFORM_RUNNING_APPS_H_
#define SOLVANE_PLATFORM_RUNNING_APPS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_table_reader.h"

namespace solvane::platform {

struct RunningApplication {
  int32_t pid = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;
  bool regular = false;  // a visible application, as opposed to a background or accessory one
};

struct DesktopEntry {
  std::string id;       // the desktop file id without ".desktop", e.g. "org.gnome.Nautilus"
  std::string program;  // basename of the first word of Exec
  std::optional<std::string> localizedName;
  bool visible = false;  // neither NoDisplay nor Hidden
};

// The folders that hold desktop entries, most important first: $XDG_DATA_HOME/applications, then
// each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with /applications appended.
std::vector<std::string> applicationFolders();

// The Application entries of the given folders (searched recursively, a subfolder adding "<sub>-" to
// the id); when two folders hold the same id, the earlier folder's entry wins. Names are taken from
// Name[<language>] for the first language that has one ("pt_BR" also tries "pt"), else Name.
std::vector<DesktopEntry> desktopEntries(const std::vector<std::string>& folders,
                                         const std::vector<std::string>& languages);

// The processes of the table that match an entry, in the table's order. A process matches an entry
// when the basename of its executable, or else of its first argument, equals the entry's program.
std::vector<RunningApplication> runningApplications(const std::vector<DesktopEntry>& entries,
                                                    const ProcessTableReader& processes);

// The running applications of the calling user, from the installed entries and the real /proc.
std::vector<RunningApplication> runningApplications();

// The display name of the installed application whose desktop file id (without ".desktop") is `id`:
// its entry's localised name. None when no entry has that id.
std::optional<std::string> installedApplicationName(const std::vector<DesktopEntry>& entries,
                                                    const std::string& id);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_RUNNING_APPS_H_
