#include "engine/clock_texts.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

namespace solvane {
namespace {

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
    std::string shortTime;
    std::string scheduleTime;
  };
  const Date at = *parseISODate("2025-06-19T03:30:00Z");
  const Case cases[] = {
      {"en_US", "America/New_York", "11:30 PM", "Jun 18, 2025, 11:30 PM"},
      {"en_US", "UTC", "3:30 AM", "Jun 19, 2025, 3:30 AM"},
      {"vi_VN", "Asia/Ho_Chi_Minh", "10:30", "Jun 19, 2025, 10:30 AM"},
      {"de_DE", "Europe/Berlin", "05:30", "Jun 19, 2025, 5:30 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.zone);
    ProcessClock clock(c.locale, c.zone);
    EXPECT_EQ(withPlainBlanks(ClockTexts::shortTime(at)), c.shortTime);
    EXPECT_EQ(withPlainBlanks(ClockTexts::scheduleTime(at)), c.scheduleTime);
  }
}

}  // namespace
}  // namespace solvane
