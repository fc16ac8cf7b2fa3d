// Opening the app at login: an XDG autostart entry, "<config home>/autostart/<app id>.desktop", that
// the desktop session starts when the user logs in. The awake model registers and unregisters it
// from the welcome panel and the settings; the folder is a parameter so tests use their own.
#ifndef SOLVANE_PLATFORM_AUTOSTART_ENTRY_H_
#define SOLVANE_PLATFORM_AUTOSTART_ENTRY_H_

#include <filesystem>
#include <optional>
#include <string>

namespace solvane::platform {

class AutostartEntry {
 public:
  // `folder` holds the autostart entries; `appID` names the file.
  AutostartEntry(std::filesystem::path folder, std::string appID);
  // The user's own: $XDG_CONFIG_HOME/autostart (default ~/.config/autostart).
  static AutostartEntry forUser(std::string appID);

  std::filesystem::path file() const { return folder_ / (appID_ + ".desktop"); }

  // The entry exists and neither hides itself nor is switched off for the session.
  bool enabled() const;
  // Writes the entry that starts `program` (an absolute path) under the name `name`. Throws
  // std::filesystem::filesystem_error when the folder or the file cannot be written.
  void enable(const std::string& program, const std::string& name) const;
  // Removes the entry; a missing one is fine. Throws std::filesystem::filesystem_error otherwise.
  void disable() const;
  // The program the entry starts, as enable() writes it; none without an entry or for an Exec that is
  // not one quoted program.
  std::optional<std::string> program() const;
  // When the entry is on but the program it starts is gone (an upgrade moved the programs: the bundle
  // under /opt became /usr/lib/solvane), it is written again to start `program`. Throws as enable().
  void followMovedProgram(const std::string& program, const std::string& name) const;

  // The Exec value that runs `program` with no arguments: always quoted, with the characters that
  // desktop entries reserve inside quotes escaped and "%" doubled, then escaped again as a string value.
  static std::string execValue(const std::string& program);

 private:
  std::filesystem::path folder_;
  std::string appID_;
};

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_AUTOSTART_ENTRY_H_
