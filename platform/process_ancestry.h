// A process and its chain of parents as /proc/<pid>/stat gives them, read one file a process: how
// `solvane hook` finds the AI agent that ran it, without walking the whole process table.
#ifndef SOLVANE_PLATFORM_PROCESS_ANCESTRY_H_
#define SOLVANE_PLATFORM_PROCESS_ANCESTRY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace solvane::platform {

struct AncestorProcess {
  int32_t pid = 0;
  int32_t ppid = 0;
  std::string name;        // the kernel's command name, case kept
  uint64_t startTime = 0;  // clock ticks after boot

  friend bool operator==(const AncestorProcess&, const AncestorProcess&) = default;
};

// `pid` and its parents, nearest first, at most `limit` of them; the chain stops before pid 1 (init
// or a subreaper's parent is nobody's agent) and at a process that cannot be read.
std::vector<AncestorProcess> processAncestry(int32_t pid, std::size_t limit,
                                             const std::string& procRoot = "/proc");

}  // namespace solvane::platform

#endif  // SOLVANE_PLATFORM_PROCESS_ANCESTRY_H_
