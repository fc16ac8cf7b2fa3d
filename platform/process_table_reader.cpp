#include "platform/process_table_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>

#include "platform/file_descriptor.h"

namespace solvane::platform {

namespace {

// The files of one walk of the table, closed in batches: close_range closes a run of consecutive
// descriptors in one system call, and a run made only of descriptors this walk opened and still holds
// cannot take anyone else's. A walk opens a file or two per process, thousands on a busy machine.
class WalkFiles {
 public:
  WalkFiles() = default;
  WalkFiles(const WalkFiles&) = delete;
  WalkFiles& operator=(const WalkFiles&) = delete;
  ~WalkFiles() { closeAll(); }

  // One read of a file below dirFd; the count read, or -1. The status and stat files the table needs
  // fit into one read, and a second read only to meet the end would cost a system call per file.
  ssize_t readOnce(int dirFd, const char* relativePath, char* buffer, size_t size) {
    int fd = ::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC);
    // The batch itself may be what filled the descriptor table.
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && count_ > 0) {
      closeAll();
      fd = ::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) return -1;
    ssize_t n;
    do {
      n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    held_[count_++] = fd;
    if (count_ == held_.size()) closeAll();
    return n;
  }

 private:
  void closeAll() {
    std::sort(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(count_));
    for (size_t first = 0; first < count_;) {
      size_t last = first;
      while (last + 1 < count_ && held_[last + 1] == held_[last] + 1) ++last;
      const auto low = static_cast<unsigned>(held_[first]);
      const auto high = static_cast<unsigned>(held_[last]);
      // A kernel or a sandbox without close_range refuses it and leaves the run open.
      if (last == first || ::close_range(low, high, 0) != 0) {
        for (size_t i = first; i <= last; ++i) ::close(held_[i]);
      }
      first = last + 1;
    }
    count_ = 0;
  }

  std::array<int, 64> held_{};
  size_t count_ = 0;
};

// Reads up to size bytes of a file below dirFd; the count read, or -1.
ssize_t readAt(int dirFd, const char* relativePath, char* buffer, size_t size) {
  FileDescriptor file(::openat(dirFd, relativePath, O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return -1;
  size_t total = 0;
  while (total < size) {
    ssize_t n = ::read(file.get(), buffer + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(total);
}

template <typename Number>
bool parseNumber(std::string_view text, Number& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

// The real uid from the "Uid:" line of /proc/<pid>/status.
bool readRealUid(std::string_view status, uid_t& uid) {
  size_t at = status.find("\nUid:");
  if (at == std::string_view::npos) return false;
  at += 5;
  while (at < status.size() && (status[at] == '\t' || status[at] == ' ')) ++at;
  size_t end = at;
  while (end < status.size() && status[end] >= '0' && status[end] <= '9') ++end;
  return parseNumber(status.substr(at, end - at), uid);
}

// /proc/<pid>/stat: "pid (comm) state ppid ... utime stime ...". The name may hold spaces and
// parentheses, so it runs to the last ")".
bool parseStat(std::string_view stat, ProcessEntry& entry) {
  size_t open = stat.find('(');
  size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return false;
  entry.name.assign(stat.substr(open + 1, close - open - 1));
  std::string_view rest = stat.substr(close + 1);
  // Fields after the name: 0 state, 1 ppid, ..., 11 utime, 12 stime.
  unsigned long long utime = 0, stime = 0;
  int field = -1;
  size_t at = 0;
  while (at < rest.size() && field < 12) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    size_t end = rest.find(' ', at);
    if (end == std::string_view::npos) end = rest.size();
    std::string_view token = rest.substr(at, end - at);
    ++field;
    if (field == 1 && !parseNumber(token, entry.ppid)) return false;
    if (field == 11 && !parseNumber(token, utime)) return false;
    if (field == 12 && !parseNumber(token, stime)) return false;
    at = end;
  }
  if (field < 12) return false;
  entry.cpuTime = std::chrono::duration<double>(static_cast<double>(utime + stime) /
                                                static_cast<double>(clockTicksPerSecond()));
  return true;
}

// Field 22 of a stat line, the 20th after the name: the start time in clock ticks after boot.
std::optional<uint64_t> parseStartTime(std::string_view stat) {
  size_t close = stat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::string_view rest = stat.substr(close + 1);
  size_t at = 0;
  for (int field = 0;; ++field) {
    while (at < rest.size() && rest[at] == ' ') ++at;
    if (at >= rest.size()) return std::nullopt;
    size_t end = rest.find_first_of(" \n", at);
    if (end == std::string_view::npos) end = rest.size();
    if (field == 19) {
      uint64_t ticks = 0;
      if (!parseNumber(rest.substr(at, end - at), ticks)) return std::nullopt;
      return ticks;
    }
    at = end;
  }
}

// "btime" of /proc/stat: when the system booted, in seconds since the epoch.
std::optional<int64_t> bootTime(const std::string& procRoot) {
  std::string path = procRoot + "/stat";
  std::string text(16384, '\0');
  ssize_t n = readAt(AT_FDCWD, path.c_str(), text.data(), text.size());
  if (n <= 0) return std::nullopt;
  text.resize(static_cast<size_t>(n));
  size_t at = text.find("\nbtime ");
  if (at == std::string::npos) return std::nullopt;
  at += 7;
  size_t end = text.find('\n', at);
  int64_t seconds = 0;
  if (!parseNumber(std::string_view(text).substr(at, end == std::string::npos ? std::string::npos : end - at),
                   seconds)) {
    return std::nullopt;
  }
  return seconds;
}

// "<pid>" or "<pid>/<file>" into `out`, without the formatting machinery of printf: the walk names
// two files per process.
const char* pidPath(char (&out)[32], int32_t pid, std::string_view file = {}) {
  char* end = std::to_chars(out, out + 16, pid).ptr;
  if (!file.empty()) {
    *end++ = '/';
    end = std::copy(file.begin(), file.end(), end);
  }
  *end = '\0';
  return out;
}

}  // namespace

ProcessTableReader::ProcessTableReader(std::string procRoot, uid_t uid, Users users)
    : procRoot_(std::move(procRoot)), uid_(uid), users_(users) {}

ProcessTableReader ProcessTableReader::current() { return ProcessTableReader("/proc", ::getuid()); }

std::vector<ProcessEntry> ProcessTableReader::processes() const {
  std::vector<ProcessEntry> entries;
  processes(entries);
  return entries;
}

void ProcessTableReader::processes(std::vector<ProcessEntry>& entries) const {
  entries.clear();
  DIR* dir = ::opendir(procRoot_.c_str());
  if (dir == nullptr) return;
  std::vector<int32_t> pids;
  pids.reserve(1024);
  while (const dirent* item = ::readdir(dir)) {
    // Most entries of /proc that are not processes start with a letter.
    if (item->d_name[0] < '0' || item->d_name[0] > '9') continue;
    int32_t pid = 0;
    if (parseNumber(std::string_view(item->d_name), pid) && pid > 0) pids.push_back(pid);
  }
  // procfs lists pids in ascending order already; a fixture tree need not.
  if (!std::is_sorted(pids.begin(), pids.end())) std::sort(pids.begin(), pids.end());
  const int rootFd = ::dirfd(dir);

  struct statfs tree{};
  const bool byOwner =
      users_ == Users::byEntryOwner ||
      (users_ == Users::byTree && ::fstatfs(rootFd, &tree) == 0 && tree.f_type == PROC_SUPER_MAGIC);

  entries.reserve(pids.size());
  WalkFiles files;
  char path[32];
  char buffer[4096];
  for (int32_t pid : pids) {
    if (byOwner) {
      struct stat entry{};
      if (::fstatat(rootFd, pidPath(path, pid), &entry, 0) != 0 || entry.st_uid != uid_) continue;
    } else {
      ssize_t n = files.readOnce(rootFd, pidPath(path, pid, "status"), buffer, sizeof buffer);
      uid_t uid = 0;
      if (n <= 0 || !readRealUid(std::string_view(buffer, static_cast<size_t>(n)), uid) || uid != uid_) {
        continue;
      }
    }
    ssize_t n = files.readOnce(rootFd, pidPath(path, pid, "stat"), buffer, sizeof buffer);
    ProcessEntry& entry = entries.emplace_back();
    entry.pid = pid;
    // Gone since the listing, or unreadable: left out.
    if (n <= 0 || !parseStat(std::string_view(buffer, static_cast<size_t>(n)), entry)) entries.pop_back();
  }
  ::closedir(dir);
}

std::string ProcessTableReader::commandLine(int32_t pid, size_t maxBytes) const {
  std::string path = procRoot_ + "/" + std::to_string(pid) + "/cmdline";
  std::string text(maxBytes, '\0');
  ssize_t n = readAt(AT_FDCWD, path.c_str(), text.data(), text.size());
  if (n <= 0) return "";
  text.resize(static_cast<size_t>(n));
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

std::string ProcessTableReader::firstArgument(int32_t pid) const {
  std::string path = procRoot_ + "/" + std::to_string(pid) + "/cmdline";
  std::string text(1024, '\0');
  ssize_t n = readAt(AT_FDCWD, path.c_str(), text.data(), text.size());
  if (n <= 0) return "";
  text.resize(static_cast<size_t>(n));
  return text.substr(0, text.find('\0'));
}

std::string ProcessTableReader::executablePath(int32_t pid) const {
  std::string link = procRoot_ + "/" + std::to_string(pid) + "/exe";
  char target[4096];
  ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return "";
  std::string path(target, static_cast<size_t>(n));
  constexpr std::string_view deleted = " (deleted)";
  if (path.size() > deleted.size() && path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path;
}

std::optional<uint64_t> ProcessTableReader::startTime(int32_t pid) const {
  if (pid <= 0) return std::nullopt;
  std::string path = procRoot_ + "/" + std::to_string(pid) + "/stat";
  char buffer[4096];
  ssize_t n = readAt(AT_FDCWD, path.c_str(), buffer, sizeof buffer);
  if (n <= 0) return std::nullopt;
  return parseStartTime(std::string_view(buffer, static_cast<size_t>(n)));
}

std::optional<std::chrono::system_clock::time_point> ProcessTableReader::startDate(int32_t pid) const {
  std::optional<uint64_t> ticks = startTime(pid);
  std::optional<int64_t> boot = bootTime(procRoot_);
  if (!ticks || !boot) return std::nullopt;
  const auto sinceBoot =
      std::chrono::duration<double>(static_cast<double>(*ticks) / static_cast<double>(clockTicksPerSecond()));
  return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceBoot);
}

long clockTicksPerSecond() {
  static const long ticks = [] {
    long value = ::sysconf(_SC_CLK_TCK);
    return value > 0 ? value : 100;
  }();
  return ticks;
}

bool processAlive(int32_t pid) {
  if (pid <= 0) return false;
  if (::kill(pid, 0) == 0) return true;
  return errno == EPERM;
}

std::optional<uint64_t> processStartTime(int32_t pid) { return ProcessTableReader::current().startTime(pid); }

}  // namespace solvane::platform
