/*
 * Follows parent process ids upwards from a given process, reading one stat file per step and
 * taking from it the name, parent and start time. Each step is a separate read, so the chain is no
 * snapshot: processes may end in between.
 */
#include "platform/process_ancestry.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "platform/private_files.h"

namespace solvane::platform {

namespace {

std::optional<AncestorProcess> readStat(int32_t pid, const std::string& procRoot) {
  std::string text;
  try {
    text = readWholeFile(procRoot + "/" + std::to_string(pid) + "/stat");
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // "<pid> (<comm>) <state> <ppid> ...": the name may itself hold ") ", so the last one ends it.
  const std::size_t open = text.find('(');
  // For "42 (a) b) S 7 ..." the name is "a) b" and the parent 7.
  const std::size_t close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  AncestorProcess process{.pid = pid, .name = text.substr(open + 1, close - open - 1)};
  // Fields from the state on: state is field 3, ppid 4, starttime 22.
  std::string_view rest(text);
  rest.remove_prefix(close + 1);
  // The name was field 2, so the first word after the parenthesis counts as 3.
  int field = 2;
  while (!rest.empty() && field < 22) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    const std::size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view value = rest.substr(0, end);
    ++field;
    if (field == 4) std::from_chars(value.data(), value.data() + value.size(), process.ppid);
    if (field == 22) {
      if (std::from_chars(value.data(), value.data() + value.size(), process.startTime).ec != std::errc())
        return std::nullopt;
    }
    rest.remove_prefix(end);
  }
  // A line that ends before the start time is rejected whole.
  if (field < 22) return std::nullopt;
  return process;
}

}  // namespace

std::vector<AncestorProcess> processAncestry(int32_t pid, std::size_t limit, const std::string& procRoot) {
  std::vector<AncestorProcess> chain;
  // Stops before process 1, which is never listed; the limit also bounds the walk should the ids
  // form a loop.
  while (pid > 1 && chain.size() < limit) {
    std::optional<AncestorProcess> process = readStat(pid, procRoot);
    // An unreadable process ends the chain but keeps the descendants already found.
    if (!process) break;
    pid = process->ppid;
    chain.push_back(std::move(*process));
  }
  return chain;
}

}  // namespace solvane::platform
