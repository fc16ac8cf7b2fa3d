// Whether a download is still coming in: the check behind sessions that last until downloads are
// done. Only the top level of the watched folder is listed; the deep walk runs only for entries that
// look like unfinished downloads, so a large folder of finished files costs one listing per check.
#ifndef SOLVANE_ENGINE_DOWNLOAD_WATCH_H_
#define SOLVANE_ENGINE_DOWNLOAD_WATCH_H_

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/date.h"

namespace solvane {

namespace DownloadWatch {
// Extensions of unfinished downloads, compared lower-cased.
inline constexpr std::array<std::string_view, 6> partialExtensions{"download", "crdownload", "part",
                                                                   "partial",  "opdownload", "tmp"};
// A partial download untouched for this long no longer counts as active.
inline constexpr std::chrono::minutes staleAfter{10};

// ORVENT_DOWNLOADS when set and not empty (used verbatim), else the user's Downloads folder.
// Read again on every call.
std::filesystem::path defaultFolder();

// Whether a visible top-level entry with a partial extension changed less than staleAfter before
// now (a date ahead of now counts too). An unreadable folder is not busy.
bool busy(const std::filesystem::path& folder, Date now);

// The newest modification date of the location and everything below it, hidden items included.
std::optional<Date> latestModification(const std::filesystem::path& location);

}  // namespace DownloadWatch

}  // namespace solvane

#endif  // SOLVANE_ENGINE_DOWNLOAD_WATCH_H_
