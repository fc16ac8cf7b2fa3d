/*
 * Tells an unfinished download from a stale leftover, first by file extension and then by
 * modification time. busy lists the folder and passes only entries with a matching name to
 * latestModification, which walks the entry if it is a directory. File system failures arrive as
 * error codes and turn into a missing date or an early end of the walk.
 */
#include "engine/download_watch.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/ascii_text.h"
#include "platform/user_folders.h"

namespace solvane {

namespace {

namespace fs = std::filesystem;

// The file clock's epoch is its own, so the time is converted to the system clock before it can be
// compared with a Date.
std::optional<Date> modificationDate(const fs::path& path) {
  std::error_code error;
  fs::file_time_type time = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<Date::duration>(std::chrono::file_clock::to_sys(time));
}

std::optional<Date> modificationDate(const fs::directory_entry& entry) {
  std::error_code error;
  fs::file_time_type time = entry.last_write_time(error);
  if (error) return std::nullopt;
  return std::chrono::time_point_cast<Date::duration>(std::chrono::file_clock::to_sys(time));
}

bool isPartialExtension(const fs::path& name) {
  const std::string dotted = name.extension().string();
  // Rejects a name without an extension and one that ends in a bare dot, whose extension is just
  // ".".
  if (dotted.size() < 2) return false;
  const std::string extension = platform::asciiLower(std::string_view(dotted).substr(1));
  return std::find(DownloadWatch::partialExtensions.begin(), DownloadWatch::partialExtensions.end(),
                   extension) != DownloadWatch::partialExtensions.end();
}

}  // namespace

namespace DownloadWatch {

fs::path defaultFolder() {
  if (auto configured = platform::environment("ORVENT_DOWNLOADS"); configured && !configured->empty()) {
    return fs::path(*configured);
  }
  return fs::path(platform::downloadsFolder());
}

bool busy(const fs::path& folder, Date now) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return false;
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    const fs::path name = it->path().filename();
    if (name.string().starts_with('.') || !isPartialExtension(name)) continue;
    auto latest = latestModification(it->path());
    // An entry last changed 9 minutes ago counts, one changed exactly 10 minutes ago does not; an
    // entry without a readable date is passed over.
    if (latest && timeBetween(*latest, now) < staleAfter) return true;
  }
  return false;
}

std::optional<Date> latestModification(const fs::path& location) {
  // A directory's own date does not move when a file inside it merely grows, hence the walk below.
  std::optional<Date> latest = modificationDate(location);
  std::error_code error;
  if (!fs::is_directory(location, error)) return latest;
  fs::recursive_directory_iterator it(location, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    auto date = modificationDate(*it);
    if (date && (!latest || *date > *latest)) latest = date;
  }
  return latest;
}

}  // namespace DownloadWatch

}  // namespace solvane
