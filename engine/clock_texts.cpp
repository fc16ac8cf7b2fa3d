#include "engine/clock_texts.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>

namespace solvane::ClockTexts {

namespace {

std::string format(icu::DateFormat* formatter, Date date) {
  // Without locale data there is still a readable, unambiguous time.
  if (formatter == nullptr) return isoString(date);
  icu::UnicodeString text;
  formatter->format(std::chrono::duration<double, std::milli>(date.time_since_epoch()).count(), text);
  std::string utf8;
  return text.toUTF8String(utf8);
}

}  // namespace

std::string shortTime(Date date) {
  std::unique_ptr<icu::DateFormat> formatter(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icu::Locale::getDefault()));
  return format(formatter.get(), date);
}

std::string scheduleTime(Date date) {
  std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createDateTimeInstance(
      icu::DateFormat::kMedium, icu::DateFormat::kShort, icu::Locale("en", "US")));
  return format(formatter.get(), date);
}

}  // namespace solvane::ClockTexts
