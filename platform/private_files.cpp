#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <system_error>

#include "platform/file_descriptor.h"
#include "platform/process_signal.h"
#include "platform/process_table_reader.h"

namespace solvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolder = 0700;

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

constexpr std::string_view kTemporarySuffix = ".tmp";

// ".<target>.<pid>-<counter>-<random>.tmp"
std::string temporaryName(const fs::path& target) {
  static std::atomic<unsigned> counter{0};
  thread_local std::mt19937_64 random{std::random_device{}()};
  return "." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000000) +
         std::string(kTemporarySuffix);
}

// The writer's process id of a name temporaryName made; none for any other name.
std::optional<int32_t> temporaryWriter(std::string_view name) {
  if (name.size() < 2 || name.front() != '.' || !name.ends_with(kTemporarySuffix)) return std::nullopt;
  name.remove_suffix(kTemporarySuffix.size());
  const size_t dot = name.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) return std::nullopt;
  std::string_view stamp = name.substr(dot + 1);
  int32_t pid = 0;
  int groups = 0;
  for (size_t start = 0; start <= stamp.size(); ++groups) {
    size_t end = std::min(stamp.find('-', start), stamp.size());
    std::string_view digits = stamp.substr(start, end - start);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    if (groups == 0) {
      auto [ptr, status] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
      if (status != std::errc() || pid <= 0) return std::nullopt;
    }
    start = end + 1;
  }
  if (groups != 3) return std::nullopt;
  return pid;
}

std::string describe(const fs::path& path, PathProblem problem) {
  switch (problem) {
    case PathProblem::otherOwner:
      return path.string() + " belongs to another user";
    case PathProblem::othersCanWrite:
      return path.string() + " can be written by other users";
    case PathProblem::link:
      return path.string() + " is a symbolic link";
    case PathProblem::notRegularFile:
      return path.string() + " is not a regular file";
    case PathProblem::tooLarge:
      return path.string() + " is too large";
  }
  return path.string();
}

// Reads to the end of the file, or until it has more than `limit` bytes.
std::string readUpTo(const FileDescriptor& fd, const fs::path& file, std::size_t limit) {
  std::string bytes;
  char buffer[16384];
  while (bytes.size() <= limit) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("cannot read file", file, errno);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  return bytes;
}

}  // namespace

void createPrivateFolders(const fs::path& folder) {
  fs::path current;
  for (const auto& part : fs::absolute(folder).lexically_normal()) {
    current /= part;
    if (part.empty() || current == current.root_path()) continue;
    if (::mkdir(current.c_str(), kPrivateFolder) == 0) {
      // mkdir gives the mode less the umask; the folder must end up exactly private either way.
      if (::chmod(current.c_str(), kPrivateFolder) != 0)
        fail("cannot set folder permissions", current, errno);
      continue;
    }
    int error = errno;
    struct stat info{};
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    fail("cannot create folder", current, error == EEXIST ? ENOTDIR : error);
  }
}

UntrustedPath::UntrustedPath(fs::path path, PathProblem problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(problem) {}

bool securePrivateFolder(const fs::path& folder, FolderLink links, MissingFolder missing) {
  struct stat info{};
  auto look = [&] {
    return links == FolderLink::refuse ? ::lstat(folder.c_str(), &info) : ::stat(folder.c_str(), &info);
  };
  if (look() != 0) {
    if (errno != ENOENT) fail("cannot look at folder", folder, errno);
    if (missing == MissingFolder::leave) return false;
    createPrivateFolders(folder);
    if (look() != 0) fail("cannot look at folder", folder, errno);
  }
  if (S_ISLNK(info.st_mode)) throw UntrustedPath(folder, PathProblem::link);
  if (!S_ISDIR(info.st_mode)) fail("not a folder", folder, ENOTDIR);
  if (info.st_uid != ::geteuid()) throw UntrustedPath(folder, PathProblem::otherOwner);
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), kPrivateFolder) != 0) {
    fail("cannot set folder permissions", folder, errno);
  }
  return true;
}

std::optional<std::string> readPrivateFile(const fs::path& file, std::size_t maxBytes) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer that never comes.
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;
    if (errno == ELOOP) throw UntrustedPath(file, PathProblem::link);
    fail("cannot open file", file, errno);
  }
  struct stat info{};
  if (::fstat(fd.get(), &info) != 0) fail("cannot look at file", file, errno);
  if (!S_ISREG(info.st_mode)) throw UntrustedPath(file, PathProblem::notRegularFile);
  if (info.st_uid != ::geteuid()) throw UntrustedPath(file, PathProblem::otherOwner);
  if ((info.st_mode & 022) != 0) throw UntrustedPath(file, PathProblem::othersCanWrite);
  if (static_cast<std::size_t>(info.st_size) > maxBytes) throw UntrustedPath(file, PathProblem::tooLarge);

  // The size may change while we read: one byte more than the bound tells a file that grew.
  std::string bytes = readUpTo(fd, file, maxBytes);
  if (bytes.size() > maxBytes) throw UntrustedPath(file, PathProblem::tooLarge);
  return bytes;
}

std::string readWholeFile(const fs::path& file) {
  FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open file", file, errno);
  return readUpTo(fd, file, std::numeric_limits<std::size_t>::max());
}

std::optional<std::string> readTextFile(const fs::path& file, std::size_t maxBytes) noexcept {
  try {
    FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info{};
    if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string bytes = readUpTo(fd, file, maxBytes);
    if (bytes.size() > maxBytes) return std::nullopt;
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void writeFileAtomically(const fs::path& target, std::string_view bytes, AtomicWriteMode mode) {
  fs::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = target.parent_path() / temporaryName(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode.newFile);
    if (fd < 0 && errno != EEXIST) fail("cannot create temporary file", temporary, errno);
  }
  if (fd < 0) fail("cannot create temporary file", temporary, EEXIST);
  FileDescriptor file(fd);
  auto abandon = [&](const char* what, int error) {
    ::unlink(temporary.c_str());
    fail(what, target, error);
  };

  if (mode.keepTargetMode) {
    struct stat info;
    if (::stat(target.c_str(), &info) == 0 && ::fchmod(fd, info.st_mode & 07777) != 0) {
      abandon("cannot set permissions", errno);
    }
  }
  size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      if (errno == EINTR) continue;
      abandon("cannot write file", errno);
    }
    written += static_cast<size_t>(count);
  }
  if (mode.durable && ::fsync(fd) != 0) abandon("cannot flush file", errno);
  if (file.close() != 0) abandon("cannot write file", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) abandon("cannot replace file", errno);
}

namespace {

// Whether the process that has the pid `writer` now may still be writing a temporary file last
// written at `written`: it runs and it started before then. One started later got the pid after the
// writer died (a pid given out again, or an app restarted in a sandbox that always gets the same pid).
bool stillWriting(int32_t writer, fs::file_time_type written) {
  if (!nullSignalSucceeds(writer)) return false;
  const std::optional<std::chrono::system_clock::time_point> started =
      ProcessTableReader::current().startDate(writer);
  if (!started) return true;
  // The start is known to the second (the boot time is whole seconds); the margin covers that.
  return *started <= std::chrono::file_clock::to_sys(written) + std::chrono::seconds(2);
}

}  // namespace

void removeStaleTemporaryFiles(const fs::path& folder) noexcept {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::optional<int32_t> writer = temporaryWriter(it->path().filename().string());
    if (!writer) continue;
    std::error_code unknown;
    const fs::file_time_type written = it->last_write_time(unknown);
    if (unknown || stillWriting(*writer, written)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

std::string scratchFolderTemplate(std::string_view prefix) {
  return std::string(prefix) + "-" + std::to_string(::getpid()) + "-XXXXXX";
}

void removeStaleScratchFolders(const fs::path& folder, std::string_view prefix) noexcept {
  const std::string start = std::string(prefix) + "-";
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(start)) continue;
    const std::string_view rest = std::string_view(name).substr(start.size());
    const size_t dash = rest.find('-');
    int32_t pid = 0;
    const auto [last, failed] = std::from_chars(rest.data(), rest.data() + dash, pid);
    if (dash == std::string_view::npos || failed != std::errc() || last != rest.data() + dash || pid <= 0 ||
        nullSignalSucceeds(pid)) {
      continue;
    }
    struct stat info{};
    if (::lstat(it->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
      continue;
    std::error_code ignored;
    fs::remove_all(it->path(), ignored);
  }
}

namespace {

// The log's own file in the folder `dir`, opened for appending; invalid when it is not a regular file
// of this user.
FileDescriptor openForAppending(int dir, const std::string& name) {
  // O_NONBLOCK: a FIFO with no reader then fails at once instead of waiting for one.
  FileDescriptor fd(::openat(dir, name.c_str(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                             0600));
  struct stat info{};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
    return FileDescriptor();
  return fd;
}

}  // namespace

bool appendToFile(const fs::path& file, std::string_view bytes, std::size_t rotateAt) noexcept {
  // The file's own folder is refused like the mailbox's: never a link (a line written through one
  // lands wherever its maker chose) and never another user's; its parents may be links. Opened without
  // following a link, so one put in its place after a look is not followed either.
  const fs::path folder = file.parent_path();
  auto openFolder = [&] {
    return FileDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  };
  FileDescriptor dir = openFolder();
  if (!dir.valid() && errno == ENOENT) {
    try {
      createPrivateFolders(folder);
    } catch (const std::exception&) {
      return false;
    }
    dir = openFolder();
  }
  struct stat folderInfo{};
  if (!dir.valid() || ::fstat(dir.get(), &folderInfo) != 0 || folderInfo.st_uid != ::geteuid()) return false;
  const std::string name = file.filename().string();
  FileDescriptor fd = openForAppending(dir.get(), name);
  if (!fd.valid()) return false;
  struct stat info{};
  if (rotateAt > 0 && ::fstat(fd.get(), &info) == 0 && static_cast<std::size_t>(info.st_size) >= rotateAt) {
    const std::string previous = name + ".1";
    // Another writer may have rotated first; whichever file the name leads to now gets the line.
    if (::renameat(dir.get(), name.c_str(), dir.get(), previous.c_str()) == 0 || errno == ENOENT)
      fd = openForAppending(dir.get(), name);
    if (!fd.valid()) return false;
  }
  // One write with O_APPEND: the bytes land whole at the end even with other writers.
  const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
  return written == static_cast<ssize_t>(bytes.size()) && fd.close() == 0;
}

bool checkOwnFile(const fs::path& file, std::size_t maxBytes) {
  struct stat info{};
  if (::lstat(file.c_str(), &info) != 0) {
    if (errno == ENOENT) return false;
    fail("cannot look at file", file, errno);
  }
  if (S_ISLNK(info.st_mode)) throw UntrustedPath(file, PathProblem::link);
  if (!S_ISREG(info.st_mode)) throw UntrustedPath(file, PathProblem::notRegularFile);
  if (info.st_uid != ::geteuid()) throw UntrustedPath(file, PathProblem::otherOwner);
  if ((info.st_mode & 022) != 0) throw UntrustedPath(file, PathProblem::othersCanWrite);
  if (static_cast<std::size_t>(info.st_size) > maxBytes) throw UntrustedPath(file, PathProblem::tooLarge);
  return true;
}

void makeNewFilesPrivate() { ::umask(077); }

}  // namespace solvane::platform
