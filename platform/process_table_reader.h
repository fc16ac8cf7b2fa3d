// The processes of one user as /proc shows them: the engine's process table and the running-
// applications list read them here. The /proc root is a parameter so tests and benchmarks can use a
// fixture tree; the default reader looks at the real /proc for the calling user.
#ifndef SOLVANE_PLATFORM_PROCESS_TABLE_READER_H_
#define SOLVANE_PLATFORM_PROCESS_TABLE_READER_H_

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace solvane::platform {

struct ProcessEntry {
  int32_t pid = 0;
  int32_t ppid = 0;
  std::string name;                         // the kernel's command name (at most 15 bytes), case kept
  std::chrono::duration<double> cpuTime{};  // user + system time so far
};

class ProcessTableReader {
 public:
  // How the walk learns whose a process is. On procfs the owner of /proc/<pid> is the process's
  // effective user (root while it is not dumpable), one stat away and known before any of its files is
  // read; the real uid of its status file costs the kernel a page of text per process. Elsewhere (a
  // fixture tree) the entries belong to whoever wrote them, so there the status file says (byTree),
  // unless the fixture was laid out with owners.
  enum class Users { byTree, byEntryOwner, byStatusFile };

  ProcessTableReader(std::string procRoot, uid_t uid, Users users = Users::byTree);

  // The real /proc, for the calling process's real user.
  static ProcessTableReader current();

  // The user's processes in ascending pid order. Processes that vanish or cannot be read while the
  // table is walked are left out; nothing is reported.
  std::vector<ProcessEntry> processes() const;
  // The same into `into`, whose capacity a walk repeated every few seconds keeps.
  void processes(std::vector<ProcessEntry>& into) const;

  // The argument vector on one line: the NUL separators of /proc/<pid>/cmdline become spaces, at
  // most maxBytes bytes are read. Empty when the process is gone or unreadable.
  std::string commandLine(int32_t pid, size_t maxBytes = 4096) const;

  // argv[0] as the process set it; empty when it cannot be read.
  std::string firstArgument(int32_t pid) const;

  // The resolved path of the process's executable; empty when it cannot be read.
  std::string executablePath(int32_t pid) const;

  // When the process started, in clock ticks after the system booted (field 22 of /proc/<pid>/stat).
  // Together with the pid it names one process: a pid given out again belongs to a process that
  // started later. None when the process is gone or its stat file cannot be read.
  std::optional<uint64_t> startTime(int32_t pid) const;
  // The same on the wall clock, to within a second (the boot time of /proc/stat is whole seconds).
  std::optional<std::chrono::system_clock::time_point> startDate(int32_t pid) const;

  const std::string& procRoot() const { return procRoot_; }
  uid_t uid() const { return uid_; }

 private:
  std::string procRoot_;
  uid_t uid_;
  Users users_;
};

// Clock ticks per second of the times in /proc/<pid>/stat, read once.
long clockTicksPerSecond();

// kill(pid, 0): alive when it succeeds or is refused with EPERM (the process exists but belongs to
// someone else). Pids of 0 or less are never alive: the null signal would address a process group.
bool processAlive(int32_t pid);

// ProcessTableReader::startTime on the real /proc.
std::optional<uint64_t> processStartTime(int32_t pid);

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_PROCESS_TABLE_READER_H_
