// The file code of the whole system, and the files and folders that belong to this user alone: the
// mailbox (a command channel into the app) and everything else the app and the tool create. Another
// user who can plant or change a file there could make the app act, so a folder or file that is not
// this user's, or that others can write, is refused rather than used; a link or a file that is not a
// regular one (a FIFO, a device) is never followed or read, and reads stop at a bound so a huge file
// cannot eat the memory of the reader.
//
// "This user" is the effective user. For root that means files owned by root: a folder another user
// prepared is refused even though root could use it.
//
// Files that other programs read while we write them (the mailbox's files, the AI clients'
// configuration files) are written whole and atomically: a reader sees either the old file or the
// new one, never a part. The log is appended to one line at a time.
#ifndef SOLVANE_PLATFORM_PRIVATE_FILES_H_
#define SOLVANE_PLATFORM_PRIVATE_FILES_H_

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace solvane::platform {

// Why a file or folder is not used.
enum class PathProblem {
  otherOwner,      // it belongs to another user
  othersCanWrite,  // group or others may write it
  link,            // it is a symbolic link where none is allowed
  notRegularFile,  // a FIFO, socket, device or folder where a file was expected
  tooLarge,        // more bytes than the reader accepts
};

class UntrustedPath : public std::runtime_error {
 public:
  UntrustedPath(std::filesystem::path path, PathProblem problem);
  const std::filesystem::path& path() const { return path_; }
  PathProblem problem() const { return problem_; }

 private:
  std::filesystem::path path_;
  PathProblem problem_;
};

// Creates `folder` and its missing parents 0700 whatever the umask; folders that exist already are
// left as they are. Throws std::filesystem::filesystem_error, also when a component exists but is
// not a folder.
void createPrivateFolders(const std::filesystem::path& folder);

// Whether the last component of a folder may be a link (its parents always may).
enum class FolderLink { follow, refuse };
// What becomes of a folder that is not there yet.
enum class MissingFolder { leave, create };

// Makes sure `folder` is a folder of this user that nobody else can reach: with MissingFolder::create,
// a missing folder and its missing parents are made 0700 whatever the umask; an existing folder of
// this user with wider permissions is tightened to 0700. Returns false when the folder is missing and
// not created. Throws UntrustedPath (otherOwner, link) and std::filesystem::filesystem_error when it
// cannot be looked at, created or tightened, or is not a folder.
bool securePrivateFolder(const std::filesystem::path& folder, FolderLink links, MissingFolder missing);

// The bytes of a regular file of this user that others cannot write, opened without following a
// link and without waiting on a FIFO, at most `maxBytes` of them. None when the file does not exist.
// Throws UntrustedPath for every PathProblem, std::filesystem::filesystem_error when it cannot be
// opened or read.
std::optional<std::string> readPrivateFile(const std::filesystem::path& file, std::size_t maxBytes);

// The whole file. Throws std::filesystem::filesystem_error.
std::string readWholeFile(const std::filesystem::path& file);

// The text of a file the system or the user keeps (a desktop entry, os-release, a /proc or /sys
// file), links followed: none when it is missing, not a regular file (a FIFO is never waited on),
// larger than `maxBytes` or unreadable. Never throws.
std::optional<std::string> readTextFile(const std::filesystem::path& file, std::size_t maxBytes) noexcept;

struct AtomicWriteMode {
  mode_t newFile = 0600;        // less the umask
  bool keepTargetMode = false;  // a replaced file keeps its permissions
  // Flushed to disk before the rename, to survive a crash. A file only meant for a program running
  // now (a command, a reply) needs no flush: the rename alone keeps readers from seeing a part.
  bool durable = true;
};

// Writes a temporary file beside the target (a hidden name that never ends in ".json", so a reader
// that lists the folder for ".json" files skips it), flushes it to disk when durable and renames it over the
// target. The parent folder must exist. Throws std::filesystem::filesystem_error; the temporary
// file is removed on failure.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes, AtomicWriteMode mode);

// Removes the temporary files that writeFileAtomically left in `folder` when their writer was killed
// mid-write; the name carries the writer's process id, so a write still in progress is left alone. A
// process that has that id now but started after the file was written is not its writer.
// Never throws.
void removeStaleTemporaryFiles(const std::filesystem::path& folder) noexcept;

// The name of a scratch folder of this process, for mkdtemp or QTemporaryDir:
// "<prefix>-<pid>-XXXXXX". The process id lets removeStaleScratchFolders tell a killed owner's folder
// from a live one.
std::string scratchFolderTemplate(std::string_view prefix);

// Removes the folders in `folder` (the temporary folder) that scratchFolderTemplate(prefix) named for
// a process that has ended: a killed process never removes its own. Only this user's folders are
// removed, never through a link; a folder whose process id now belongs to a live process is kept.
// Never throws.
void removeStaleScratchFolders(const std::filesystem::path& folder, std::string_view prefix) noexcept;

// Appends `bytes` to `file` in one write, creating the file 0600 and its missing folders 0700, so
// that concurrent writers, in this process or another, never interleave. A link, a FIFO or anything
// else that is not a regular file of this user is never written to, nor is a file whose folder is a
// link or another user's. With `rotateAt`, a file that has
// reached that many bytes is first renamed to "<file>.1" (replacing the previous one) and a new one
// begun. False when the folder or the file cannot be made or written; never throws.
bool appendToFile(const std::filesystem::path& file, std::string_view bytes,
                  std::size_t rotateAt = 0) noexcept;

// Checks a file the program owns before a library opens it by name: a file that is missing is fine;
// one that is a link, not a regular file, not this user's, writable by others or larger than
// `maxBytes` throws UntrustedPath. Returns whether the file exists. Never waits on a FIFO.
bool checkOwnFile(const std::filesystem::path& file, std::size_t maxBytes);

// From now on every file and folder this process creates is private (umask 077): a file opened with
// 0666 becomes 0600, a folder made with 0777 becomes 0700, whatever the user's umask. It covers what
// the libraries create on our behalf (the settings file, the log) as well as our own files. The
// programs call it first thing in main; child processes inherit it.
void makeNewFilesPrivate();

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_PRIVATE_FILES_H_
