/*
 * Turns the system's inhibitors, or `pmset` text, into PowerAssertionInfo records and explains
 * them in English. fromInhibitors() and parse() are two ways in to the same record: the first
 * translates lock kinds into the type names that the second reads straight from the text. The
 * judgement methods compare those type names, so a name written by fromInhibitors() must be one
 * that a judgement knows. explain() sorts the records into sections by these judgements and lets
 * lineFor() word each holder. No state is kept between calls.
 */
#include "engine/assertion_reader.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <memory>

#include "engine/assertion_name.h"
#include "engine/velk_info.h"
#include "platform/ascii_text.h"

namespace solvane {

namespace {

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Decimal with an optional sign and nothing else; no blanks are trimmed.
std::optional<int32_t> readPID(std::string_view text) {
  // std::from_chars accepts a minus but no plus, so the plus is removed here. Without the second
  // test "+-5" would be read as -5.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  int32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Left-over characters and overflow both give none: "12 " stops before the blank, and 3000000000
  // does not fit an int32_t.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Every user-perceived character (grapheme) is a number character, judged by its first code point,
// so "1", "٣" and "½" all count.
bool isNumeric(std::string_view piece) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(piece.data(), static_cast<int32_t>(piece.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator the piece counts as text, so onBehalfOf() keeps it in the identifier.
  if (U_FAILURE(status)) return false;
  characters->setText(text);
  for (int32_t start = characters->first(); start != icu::BreakIterator::DONE && start < text.length();
       start = characters->next()) {
    if (u_getIntPropertyValue(text.char32At(start), UCHAR_NUMERIC_TYPE) == U_NT_NONE) return false;
  }
  return true;
}

// "a::b" with ':' gives "a" and "b". The pieces are views into `text`, which must outlive them.
std::vector<std::string_view> splitDropEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return pieces;
}

// Reads one line such as: pid 88(backupd): [0x1] 00:03:41 PreventSystemSleep named: "Nightly".
// That gives pid 88, process backupd, age 00:03:41, the type, and the name Nightly. A line that
// lacks a part before the name gives none, which is how parse() passes over headings and other
// text.
std::optional<PowerAssertionInfo> parseLine(std::string_view line) {
  line = platform::trimmed(line);
  if (line.empty()) return std::nullopt;

  if (!line.starts_with("pid ")) return std::nullopt;
  size_t open = line.find('(');
  size_t close = line.find(')');
  if (open == std::string_view::npos || close == std::string_view::npos || open > close) return std::nullopt;
  // The line starts with the four characters "pid ", so `open` is at least 4 and the length cannot
  // wrap around. readPID() trims nothing, so a blank before the parenthesis rejects the line.
  auto pid = readPID(line.substr(4, open - 4));
  if (!pid) return std::nullopt;

  size_t bracket = line.find("] ");
  if (bracket == std::string_view::npos) return std::nullopt;
  // Age and type are the first two words after the bracket; the name is searched for in the same
  // tail, so a match earlier in the line does not count.
  std::string_view tail = line.substr(bracket + 2);
  std::vector<std::string_view> words = splitDropEmpty(tail, ' ');
  if (words.size() < 2) return std::nullopt;

  PowerAssertionInfo info;
  info.pid = *pid;
  info.process = std::string(line.substr(open + 1, close - open - 1));
  info.age = std::string(words[0]);
  info.type = std::string(words[1]);
  constexpr std::string_view kMarker = "named: \"";
  if (size_t marker = tail.find(kMarker); marker != std::string_view::npos) {
    std::string_view name = tail.substr(marker + kMarker.size());
    // The last quote ends the name, so quotes inside it survive. With no closing quote the rest of
    // the line is the name.
    if (size_t quote = name.rfind('"'); quote != std::string_view::npos) name = name.substr(0, quote);
    info.name = std::string(name);
  }
  return info;
}

// Words one holder, trying the most telling form first: the application behind a runningboardd
// hold, then our own process, then the holder's own name with its process, and last the process
// alone. The first form returns early and leaves out the assertion's name, from which the
// application was read.
std::string lineFor(const PowerAssertionInfo& info, std::optional<int32_t> ownPID) {
  // Only runningboardd's holds are named by their application here; any other names its process.
  if (auto app = info.process == "runningboardd" ? info.onBehalfOf() : std::nullopt) {
    return "- " + (*app == VelkInfo::appID ? std::string(VelkInfo::appName) : *app) + " (via runningboardd)";
  }
  const bool own = ownPID && *ownPID == info.pid;
  std::string line;
  if (own) {
    line = "- " + std::string(VelkInfo::appName) + " (pid " + std::to_string(info.pid) + ")";
  } else if (info.holderName && !info.holderName->empty() && *info.holderName != info.process) {
    // The name the holder gave itself, and the process that runs it.
    line = "- " + *info.holderName + " (" + info.process + ", pid " + std::to_string(info.pid) + ")";
  } else {
    line = "- " + info.process + " (pid " + std::to_string(info.pid) + ")";
  }
  // Our own name already says whose hold it is.
  const std::string_view name = own ? AssertionName::withoutProduct(info.name) : std::string_view(info.name);
  if (!name.empty()) line += ": " + std::string(name);
  return line;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
  return joined;
}

}  // namespace

// The powerd exception has to come before the type comparison, because that hold carries a type
// which would otherwise match.
bool PowerAssertionInfo::blocksSystemSleep() const {
  constexpr std::array<std::string_view, 4> kTypes{"PreventUserIdleSystemSleep", "PreventSystemSleep",
                                                   "NoIdleSleepAssertion", "NoIdleSleep"};
  // powerd's own hold while the display is on says nothing about what keeps the machine awake.
  if (process == "powerd" && contains(name, "while display is on")) return false;
  for (std::string_view known : kTypes) {
    if (type == known) return true;
  }
  return false;
}

// Shares no type name with the other judgements, so explain() lists a record in at most one
// section.
bool PowerAssertionInfo::blocksDisplaySleep() const {
  return type == "PreventUserIdleDisplaySleep" || type == "NoDisplaySleepAssertion" ||
         type == "NoDisplaySleep";
}

bool PowerAssertionInfo::blocksLidSleep() const { return type == "PreventLidSleep"; }

bool PowerAssertionInfo::delaysSleep() const { return type == "DelaySystemSleep"; }

// An `application` already in the record wins whatever the process is. Otherwise a runningboardd
// name such as "application.com.example.editor.123.456(501)" is cut at the parenthesis and read
// piece by piece up to the first numeric one, giving "com.example.editor".
std::optional<std::string> PowerAssertionInfo::onBehalfOf() const {
  if (application) return application;
  if (process != "runningboardd") return std::nullopt;
  constexpr std::string_view kPrefix = "application.";
  size_t start = name.find(kPrefix);
  if (start == std::string::npos) return std::nullopt;
  start += kPrefix.size();
  size_t open = name.find('(', start);
  if (open == std::string::npos) return std::nullopt;

  std::string identifier;
  for (std::string_view piece : splitDropEmpty(std::string_view(name).substr(start, open - start), '.')) {
    if (isNumeric(piece)) break;
    identifier += (identifier.empty() ? "" : ".") + std::string(piece);
  }
  // A numeric first piece leaves nothing to identify the application by.
  if (identifier.empty()) return std::nullopt;
  return identifier;
}

namespace AssertionReader {

std::vector<PowerAssertionInfo> current() { return fromInhibitors(platform::listInhibitors()); }

// Writes no record, one or two for an inhibitor. A blocking "sleep:handle-lid-switch" lock gives
// both PreventSystemSleep and PreventLidSleep, since each stops a different way of going to sleep.
std::vector<PowerAssertionInfo> fromInhibitors(const std::vector<platform::Inhibitor>& inhibitors) {
  std::vector<PowerAssertionInfo> records;
  for (const platform::Inhibitor& inhibitor : inhibitors) {
    auto record = [&](const char* type) {
      PowerAssertionInfo info;
      info.pid = static_cast<int32_t>(inhibitor.pid);
      // When the process name is missing, `who` stands in for it. lineFor() then finds the
      // holder's name equal to the process and prints it once.
      info.process = inhibitor.processName.value_or(inhibitor.who);
      info.type = type;
      info.name = inhibitor.why;
      if (inhibitor.source == platform::Inhibitor::Source::gnomeSession && !inhibitor.who.empty()) {
        info.application = inhibitor.who;
      } else if (!inhibitor.who.empty()) {
        info.holderName = inhibitor.who;
      }
      records.push_back(std::move(info));
    };
    // GNOME inhibitors are judged by their flags alone, so they leave the loop before the logind
    // kinds and modes are looked at.
    if (inhibitor.source == platform::Inhibitor::Source::gnomeSession) {
      if (inhibitor.flags & platform::kGnomeInhibitIdle) record("PreventUserIdleDisplaySleep");
      continue;
    }
    // Split into whole kinds so that has() compares complete words; a plain text search for "idle"
    // could also hit part of a longer kind.
    const std::vector<std::string_view> kinds = splitDropEmpty(inhibitor.what, ':');
    auto has = [&](std::string_view kind) {
      return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
    };
    if (inhibitor.mode == "delay") {
      // Sleep waits for it a moment, then comes all the same.
      if (has("sleep")) record("DelaySystemSleep");
      continue;
    }
    // "block", or "block-weak", which only privileged callers may override.
    if (!inhibitor.mode.starts_with("block")) continue;
    // A sleep lock covers idle sleep too: one lock, one line.
    if (has("sleep"))
      record("PreventSystemSleep");
    else if (has("idle"))
      record("PreventUserIdleSystemSleep");
    // A desktop's power manager blocks every key and the lid together to handle them itself, so
    // only a lid lock taken alone keeps the computer awake with the lid closed.
    const bool handlesKeys = std::count_if(kinds.begin(), kinds.end(), [](std::string_view kind) {
                               return kind.starts_with("handle-");
                             }) > 1;
    // "handle-lid-switch" alone counts one handle- kind and is recorded;
    // "handle-power-key:handle-lid-switch" counts two and is not.
    if (has("handle-lid-switch") && !handlesKeys) record("PreventLidSleep");
  }
  return records;
}

std::vector<PowerAssertionInfo> parse(std::string_view output) {
  std::vector<PowerAssertionInfo> records;
  for (std::string_view line : splitDropEmpty(output, '\n')) {
    if (auto info = parseLine(line)) records.push_back(std::move(*info));
  }
  return records;
}

// Sections appear in a fixed order and empty ones are left out. The text has no line break at its
// end.
std::string explain(const std::vector<PowerAssertionInfo>& assertions, std::optional<int32_t> ownPID) {
  std::vector<std::string> system;
  std::vector<std::string> display;
  std::vector<std::string> lid;
  std::vector<std::string> delay;
  for (const PowerAssertionInfo& info : assertions) {
    if (info.blocksSystemSleep()) system.push_back(lineFor(info, ownPID));
    if (info.blocksDisplaySleep()) display.push_back(lineFor(info, ownPID));
    if (info.blocksLidSleep()) lid.push_back(lineFor(info, ownPID));
    if (info.delaysSleep()) delay.push_back(lineFor(info, ownPID));
  }
  std::string text;
  auto section = [&text](const char* heading, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    if (!text.empty()) text += "\n";
    text += heading + std::string("\n") + joinLines(lines);
  };
  // Delays are left out of this test on purpose: with only a delaying lock the text says that
  // nothing prevents sleep and then lists the lock under its own heading. The sentence must be set
  // before section() runs, which appends to it.
  if (system.empty() && display.empty() && lid.empty()) {
    text = "Nothing is preventing sleep. The computer will sleep normally when idle.";
  }
  section("Preventing system sleep:", system);
  section("Keeping the display on:", display);
  section("Keeping the computer awake with the lid closed:", lid);
  section("Delaying sleep briefly (not preventing it):", delay);
  return text;
}

}  // namespace AssertionReader

}  // namespace solvane
