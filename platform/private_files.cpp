#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_descriptor.h"

namespace solvane::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kPrivateFolder = 0700;

[[noreturn]] void fail(const char* what, const fs::path& path, int error) {
  throw fs::filesystem_error(what, path, std::error_code(error, std::generic_category()));
}

std::string describe(const fs::path& path, PathProblem problem) {
  switch (problem) {
    case PathProblem::otherOwner: return path.string() + " belongs to another user";
    case PathProblem::othersCanWrite: return path.string() + " can be written by other users";
    case PathProblem::link: return path.string() + " is a symbolic link";
    case PathProblem::notRegularFile: return path.string() + " is not a regular file";
    case PathProblem::tooLarge: return path.string() + " is too large";
  }
  return path.string();
}

}  // namespace

void createPrivateFolders(const fs::path& folder) {
  fs::path current;
  for (const auto& part : fs::absolute(folder).lexically_normal()) {
    current /= part;
    if (part.empty() || current == current.root_path()) continue;
    if (::mkdir(current.c_str(), kPrivateFolder) == 0) {
      // mkdir gives the mode less the umask; the folder must end up exactly private either way.
      if (::chmod(current.c_str(), kPrivateFolder) != 0) fail("cannot set folder permissions", current, errno);
      continue;
    }
    int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(current.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    fail("cannot create folder", current, error == EEXIST ? ENOTDIR : error);
  }
}

UntrustedPath::UntrustedPath(fs::path path, PathProblem problem)
    : std::runtime_error(describe(path, problem)), path_(std::move(path)), problem_(problem) {}

bool securePrivateFolder(const fs::path& folder, FolderLink links, bool create) {
  struct stat info {};
  auto look = [&] {
    return links == FolderLink::refuse ? ::lstat(folder.c_str(), &info) : ::stat(folder.c_str(), &info);
  };
  if (look() != 0) {
    if (errno != ENOENT) fail("cannot look at folder", folder, errno);
    if (!create) return false;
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
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) fail("cannot look at file", file, errno);
  if (!S_ISREG(info.st_mode)) throw UntrustedPath(file, PathProblem::notRegularFile);
  if (info.st_uid != ::geteuid()) throw UntrustedPath(file, PathProblem::otherOwner);
  if ((info.st_mode & 022) != 0) throw UntrustedPath(file, PathProblem::othersCanWrite);
  if (static_cast<std::size_t>(info.st_size) > maxBytes) throw UntrustedPath(file, PathProblem::tooLarge);

  // The size may change while we read: one byte more than the bound tells a file that grew.
  std::string bytes;
  char buffer[16384];
  while (bytes.size() <= maxBytes) {
    ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      fail("cannot read file", file, errno);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  if (bytes.size() > maxBytes) throw UntrustedPath(file, PathProblem::tooLarge);
  return bytes;
}

void makeNewFilesPrivate() { ::umask(077); }

}  // namespace solvane::platform
