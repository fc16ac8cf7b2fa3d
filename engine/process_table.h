// The current user's processes as the AI-agent watcher sees them: one ProcInfo per process, with
// the argument line read only for the script interpreters that agents run under. The agent logic
// works on plain lists of ProcInfo; only ProcessTable touches the system.
#ifndef SOLVANE_ENGINE_PROCESS_TABLE_H_
#define SOLVANE_ENGINE_PROCESS_TABLE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/date.h"
#include "platform/process_table_reader.h"

namespace solvane {

struct ProcInfo {
  int32_t pid = 0;
  int32_t ppid = 0;
  std::string name;  // as the kernel reports it, case kept
  std::string args;  // the argument line; empty unless the process is a script interpreter
  Seconds cpu{};     // user + system CPU time so far

  friend bool operator==(const ProcInfo&, const ProcInfo&) = default;
};

namespace ProcessTable {
// Arguments are cut to this many characters.
inline constexpr size_t kArgumentLimit = 600;

// The user's processes in the order the kernel lists them.
std::vector<ProcInfo> snapshot();
std::vector<ProcInfo> snapshot(const platform::ProcessTableReader& reader);

// Takes snapshot after snapshot into the same buffers: a table of thousands of processes, taken every
// few seconds, then costs no fresh memory (and its page faults) each time. One thread at a time.
class Snapshots {
 public:
  // Valid until the next take.
  const std::vector<ProcInfo>& take(const platform::ProcessTableReader& reader);

 private:
  std::vector<platform::ProcessEntry> entries_;
  std::vector<ProcInfo> table_;
};

// The argument line of one process, decoded as UTF-8 (invalid bytes become U+FFFD) and cut to
// 600 characters; empty on any failure.
std::string argv(int32_t pid);
std::string argv(const platform::ProcessTableReader& reader, int32_t pid);

// Whether the lower-cased name is exactly one of the interpreters whose arguments are read.
bool isInterpreter(const std::string& name);

}  // namespace ProcessTable

}  // namespace solvane

#endif  // SOLVANE_ENGINE_PROCESS_TABLE_H_
