#include "engine/process_table.h"

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

#include "platform/ascii_text.h"

namespace solvane {

namespace {

// Enough bytes for 600 characters of any ordinary argument line.
constexpr size_t kArgumentBytes = 16 * 1024;

constexpr std::array<std::string_view, 5> kInterpreters{"node", "python", "python3", "bun", "deno"};

// The first `limit` user-perceived characters of UTF-8 text; invalid bytes become U+FFFD.
std::string firstCharacters(const std::string& bytes, size_t limit) {
  // Plain ASCII without carriage returns has one character per byte; most argument lines are so.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c > 0 && c < 0x7F && c != '\r'; })) {
    return bytes.substr(0, limit);
  }
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(bytes);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = text.length();
  if (U_SUCCESS(status)) {
    characters->setText(text);
    int32_t boundary = characters->first();
    for (size_t count = 0; count < limit && boundary != icu::BreakIterator::DONE; ++count) {
      boundary = characters->next();
    }
    if (boundary != icu::BreakIterator::DONE) end = boundary;
  }
  std::string out;
  text.tempSubString(0, end).toUTF8String(out);
  return out;
}

}  // namespace

namespace ProcessTable {

bool isInterpreter(const std::string& name) {
  // Upper-case letters outside ASCII never lower-case to these names, so ASCII folding is exact. Asked
  // for every process of each walk, so without a lower-cased copy.
  return std::any_of(kInterpreters.begin(), kInterpreters.end(), [&](std::string_view interpreter) {
    return platform::asciiLowerEquals(name, interpreter);
  });
}

std::vector<ProcInfo> snapshot() { return snapshot(platform::ProcessTableReader::current()); }

namespace {

void fill(const platform::ProcessTableReader& reader, std::vector<platform::ProcessEntry>& entries,
          std::vector<ProcInfo>& table) {
  reader.processes(entries);
  table.clear();
  table.reserve(entries.size());
  for (auto& process : entries) {
    ProcInfo& info = table.emplace_back();
    info.pid = process.pid;
    info.ppid = process.ppid;
    info.cpu = process.cpuTime;
    if (isInterpreter(process.name)) info.args = argv(reader, process.pid);
    info.name = std::move(process.name);
  }
}

}  // namespace

std::vector<ProcInfo> snapshot(const platform::ProcessTableReader& reader) {
  std::vector<platform::ProcessEntry> entries;
  std::vector<ProcInfo> table;
  fill(reader, entries, table);
  return table;
}

const std::vector<ProcInfo>& Snapshots::take(const platform::ProcessTableReader& reader) {
  fill(reader, entries_, table_);
  return table_;
}

std::string argv(int32_t pid) { return argv(platform::ProcessTableReader::current(), pid); }

std::string argv(const platform::ProcessTableReader& reader, int32_t pid) {
  std::string line = reader.commandLine(pid, kArgumentBytes);
  if (line.empty()) return "";
  return firstCharacters(line, kArgumentLimit);
}

}  // namespace ProcessTable

}  // namespace solvane
