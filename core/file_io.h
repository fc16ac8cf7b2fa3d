// Whole-file reading and atomic whole-file writing for the files other programs read while we write
// them: the mailbox (read by the app and the tool at any moment) and the AI clients' configuration
// files. A reader sees either the old file or the new one, never a part.
#ifndef SOLVANE_CORE_FILE_IO_H_
#define SOLVANE_CORE_FILE_IO_H_

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace solvane {

// The whole file. Throws std::filesystem::filesystem_error.
std::string readWholeFile(const std::filesystem::path& file);

struct AtomicWriteMode {
  mode_t newFile = 0600;        // less the umask
  bool keepTargetMode = false;  // a replaced file keeps its permissions
};

// Writes a temporary file beside the target (a hidden name that never ends in ".json", so a reader
// that lists the folder for ".json" files skips it), flushes it to disk and renames it over the
// target. The parent folder must exist. Throws std::filesystem::filesystem_error; the temporary
// file is removed on failure.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, AtomicWriteMode mode);

// Removes the temporary files that writeFileAtomically left in `folder` when their writer was killed
// mid-write; the name carries the writer's process id, so a write still in progress is left alone.
// Never throws.
void removeStaleTemporaryFiles(const std::filesystem::path& folder) noexcept;

}  // namespace solvane

#endif  // SOLVANE_CORE_FILE_IO_H_
