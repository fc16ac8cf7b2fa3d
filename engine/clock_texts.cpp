#include "engine/clock_texts.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>

namespace solvane::ClockTexts {

namespace {

// 0 until decided, then 1 + the HourClock.
std::atomic<int> chosenClock{0};

// The locale's best pattern for a skeleton ("Hmm": hours 0-23 and minutes); empty when ICU has none.
icu::UnicodeString bestPattern(const icu::Locale& locale, const char* skeleton) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(locale, status));
  if (U_FAILURE(status)) return {};
  icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
  if (U_FAILURE(status)) return {};
  return pattern;
}

// The formatter of a locale and skeleton, built on first use: the menu's texts ask on every tick, and
// building one reads the locale's data. None without locale data. One set per thread, as an ICU
// formatter is not to be shared between threads.
icu::SimpleDateFormat* formatter(const icu::Locale& locale, const char* skeleton) {
  thread_local std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>> made;
  const std::string key = std::string(locale.getName()) + " " + skeleton;
  auto it = made.find(key);
  if (it != made.end()) return it->second.get();
  std::unique_ptr<icu::SimpleDateFormat> built;
  const icu::UnicodeString pattern = bestPattern(locale, skeleton);
  UErrorCode status = U_ZERO_ERROR;
  if (!pattern.isEmpty()) {
    built = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
    if (U_FAILURE(status)) built.reset();
  }
  return made.emplace(key, std::move(built)).first->second.get();
}

std::string format(const icu::Locale& locale, const char* skeleton, Date date) {
  icu::SimpleDateFormat* made = formatter(locale, skeleton);
  // Without locale data there is still a readable, unambiguous time.
  if (made == nullptr) return isoString(date);
  // The process's zone as it is now, should it have been set since the formatter was built.
  const std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  if (made->getTimeZone() != *zone) made->setTimeZone(*zone);
  icu::UnicodeString text;
  made->format(std::chrono::duration<double, std::milli>(date.time_since_epoch()).count(), text);
  std::string utf8;
  return text.toUTF8String(utf8);
}

// "en_US.UTF-8@euro" -> "en_US".
std::string_view withoutCodeset(std::string_view locale) {
  return locale.substr(0, locale.find_first_of(".@"));
}

// Whether the locale's preferred hours ("j") count 1 to 12.
HourClock ownClock(const icu::Locale& locale) {
  const icu::UnicodeString pattern = bestPattern(locale, "jmm");
  return pattern.indexOf(u'h') >= 0 || pattern.indexOf(u'K') >= 0 ? HourClock::h12 : HourClock::h24;
}

}  // namespace

bool namesRegion(std::string_view locale) {
  const std::string_view name = withoutCodeset(locale);
  return name != "C" && name != "POSIX" && name.find('_') != std::string_view::npos;
}

std::string timeLocaleName() {
  for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

HourClock hourClockFor(std::string_view timeLocale, std::optional<HourClock> desktop) {
  const std::string name(withoutCodeset(timeLocale));
  const bool posix = name.empty() || name == "C" || name == "POSIX";
  if (namesRegion(name)) return ownClock(icu::Locale(name.c_str()));
  if (desktop) return *desktop;
  if (posix) return HourClock::h24;
  // A bare language: the clock of the region where it is most spoken ("en" counts 12 hours, "vi" 24).
  icu::Locale language(name.c_str());
  UErrorCode status = U_ZERO_ERROR;
  language.addLikelySubtags(status);
  return U_SUCCESS(status) ? ownClock(language) : HourClock::h24;
}

HourClock hourClock() {
  int chosen = chosenClock.load();
  if (chosen == 0) {
    chosen = 1 + static_cast<int>(hourClockFor(timeLocaleName()));
    int expected = 0;
    if (!chosenClock.compare_exchange_strong(expected, chosen)) chosen = expected;
  }
  return static_cast<HourClock>(chosen - 1);
}

void useHourClock(HourClock clock) { chosenClock.store(1 + static_cast<int>(clock)); }

std::string shortTime(Date date) {
  return format(icu::Locale::getDefault(), hourClock() == HourClock::h24 ? "Hmm" : "hmm", date);
}

std::string scheduleTime(Date date) {
  return format(icu::Locale("en", "US"), hourClock() == HourClock::h24 ? "yMMMdHmm" : "yMMMdhmm", date);
}

}  // namespace solvane::ClockTexts
