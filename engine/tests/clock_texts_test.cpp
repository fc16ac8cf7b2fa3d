#include "engine/clock_texts.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/testing/scoped_hour_clock.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

using ClockTexts::HourClock;
using test_support::ScopedHourClock;

// ICU puts a narrow no-break space before AM/PM; the texts are compared with plain blanks.
std::string withPlainBlanks(std::string text) {
  const std::string narrow = "\u202f";
  for (size_t at = text.find(narrow); at != std::string::npos; at = text.find(narrow, at)) {
    text.replace(at, narrow.size(), " ");
  }
  return text;
}

// Sets the process's locale and zone for one case and puts the previous ones back.
class ProcessClock {
 public:
  ProcessClock(const char* locale, const char* zone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    EXPECT_TRUE(U_SUCCESS(status));
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(zone));
  }
  ~ProcessClock() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previousLocale_, status);
    icu::TimeZone::adoptDefault(previousZone_.release());
  }
  ProcessClock(const ProcessClock&) = delete;
  ProcessClock& operator=(const ProcessClock&) = delete;

 private:
  icu::Locale previousLocale_ = icu::Locale::getDefault();
  std::unique_ptr<icu::TimeZone> previousZone_{icu::TimeZone::createDefault()};
};

// The time of day follows the user's locale; the schedule's date and time are always US English. Both
// are read in the process's zone.
TEST(ClockTextsTest, TheTimeOfDayIsTheUsersAndTheScheduleTimeIsUSEnglish) {
  struct Case {
    const char* locale;
    const char* zone;
    HourClock hours;
    std::string shortTime;
    std::string scheduleTime;
  };
  const Date at = *parseISODate("2025-06-19T03:30:00Z");
  const Case cases[] = {
      {"en_US", "America/New_York", HourClock::h12, "11:30 PM", "Jun 18, 2025, 11:30 PM"},
      {"en_US", "America/New_York", HourClock::h24, "23:30", "Jun 18, 2025, 23:30"},
      {"en_US", "UTC", HourClock::h12, "3:30 AM", "Jun 19, 2025, 3:30 AM"},
      {"vi_VN", "Asia/Ho_Chi_Minh", HourClock::h24, "10:30", "Jun 19, 2025, 10:30"},
      {"de_DE", "Europe/Berlin", HourClock::h24, "05:30", "Jun 19, 2025, 05:30"},
      {"de_DE", "Europe/Berlin", HourClock::h12, "5:30 AM", "Jun 19, 2025, 5:30 AM"},
      // What the process's locale is under LANG=C.UTF-8.
      {"en_US_POSIX", "Europe/Berlin", HourClock::h24, "05:30", "Jun 19, 2025, 05:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.zone + (c.hours == HourClock::h24 ? " 24h" : " 12h"));
    ProcessClock clock(c.locale, c.zone);
    ScopedHourClock hours(c.hours);
    EXPECT_EQ(withPlainBlanks(ClockTexts::shortTime(at)), c.shortTime);
    EXPECT_EQ(withPlainBlanks(ClockTexts::scheduleTime(at)), c.scheduleTime);
  }
}

// The user's clock: the region's own where LC_TIME names one, else the desktop's, else 24 hours for C.
TEST(ClockTextsTest, TheClockFollowsTheTimeLocaleThenTheDesktop) {
  struct Case {
    const char* timeLocale;
    std::optional<HourClock> desktop;
    HourClock hours;
  };
  const Case cases[] = {
      {"en_US.UTF-8", std::nullopt, HourClock::h12},
      {"en_US.UTF-8", HourClock::h24, HourClock::h12},  // the named region wins
      {"en_GB.UTF-8", std::nullopt, HourClock::h24},
      {"de_DE.UTF-8@euro", HourClock::h12, HourClock::h24},
      {"vi_VN", std::nullopt, HourClock::h24},
      {"en_AU.UTF-8", std::nullopt, HourClock::h12},
      {"C", std::nullopt, HourClock::h24},
      {"C.UTF-8", std::nullopt, HourClock::h24},
      {"POSIX", std::nullopt, HourClock::h24},
      {"", std::nullopt, HourClock::h24},
      {"C.UTF-8", HourClock::h12, HourClock::h12},
      {"C.UTF-8", HourClock::h24, HourClock::h24},
      {"en", std::nullopt, HourClock::h12},
      {"en.UTF-8", HourClock::h24, HourClock::h24},
      {"vi", std::nullopt, HourClock::h24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.timeLocale) +
                 (c.desktop ? (*c.desktop == HourClock::h24 ? ", desktop 24h" : ", desktop 12h") : ""));
    EXPECT_EQ(ClockTexts::hourClockFor(c.timeLocale, c.desktop), c.hours);
  }
}

// LC_ALL over LC_TIME over LANG, as the C library reads them; an empty one counts as unset.
TEST(ClockTextsTest, TheTimeLocaleIsReadLikeTheCLibraryDoes) {
  struct Case {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
    std::string name;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "en_US.UTF-8", "vi_VN.UTF-8", "de_DE.UTF-8"},
      {"", "en_US.UTF-8", "vi_VN.UTF-8", "en_US.UTF-8"},
      {nullptr, nullptr, "C.UTF-8", "C.UTF-8"},
      {nullptr, nullptr, nullptr, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ScopedEnvironment variables[] = {
        {"LC_ALL", c.lcAll},
        {"LC_TIME", c.lcTime},
        {"LANG", c.lang},
    };
    EXPECT_EQ(ClockTexts::timeLocaleName(), c.name);
  }
}

}  // namespace
}  // namespace solvane
