// Showing a file to the user: the desktop's file manager opens a window with the file selected
// (org.freedesktop.FileManager1.ShowItems on the session bus); when no file manager answers, the
// folder holding the file is opened with the desktop's default handler (xdg-open) instead. The
// About tab's "Show Logs in File Manager" uses it.
//
// The call blocks up to the timeout while a file manager is started on demand, so callers on the
// GUI thread make it from a worker.
#ifndef SOLVANE_PLATFORM_FILE_MANAGER_H_
#define SOLVANE_PLATFORM_FILE_MANAGER_H_

#include <chrono>
#include <optional>
#include <string>

namespace solvane::platform {

struct RevealOptions {
  // A D-Bus address to use instead of the user's session bus.
  std::optional<std::string> busAddress;
  std::chrono::milliseconds timeout{10000};
  // Started detached with the folder as its one argument.
  std::string folderOpener = "/usr/bin/xdg-open";
};

enum class RevealResult { shownInFileManager, openedFolder, failed };

RevealResult revealInFileManager(const std::string& file, const RevealOptions& options = {});

// "file://" and the absolute path, every byte but unreserved characters and "/" percent-encoded.
std::string fileURI(const std::string& path);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_FILE_MANAGER_H_
