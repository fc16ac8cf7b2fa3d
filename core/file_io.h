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

// Creates the folder and its missing parents with the given mode (less the umask); an existing
// folder is left as it is. Throws std::filesystem::filesystem_error, also when a component exists
// but is not a folder.
void createFolders(const std::filesystem::path& folder, mode_t mode);

struct AtomicWriteMode {
  mode_t newFile = 0600;        // less the umask
  bool keepTargetMode = false;  // a replaced file keeps its permissions
};

// Writes a temporary file beside the target (a hidden name that never ends in ".json", so a reader
// that lists the folder for ".json" files skips it), flushes it to disk and renames it over the
// target. The parent folder must exist. Throws std::filesystem::filesystem_error; the temporary
// file is removed on failure.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, AtomicWriteMode mode);

}  // namespace solvane

#endif  // SOLVANE_CORE_FILE_IO_H_
