/*
 * Turns typed time texts into spans or points in time, and spans back into short texts. Input goes
 * from UTF-8 through ICU strings to UTF-32, so that an index below stands for one code point.
 * duration and deadline trim and lower-case the text first; deadline then tries it as a duration
 * and, if that gives nothing above zero, as a clock time. clockTime goes straight to the clock
 * rules. Nothing is kept between calls, and a text that does not fit the rules yields an empty
 * optional.
 */
#include "engine/time_texts.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ratio>

namespace solvane::TimeSpec {

namespace {

using Text = std::u32string;

// The widest span, in seconds, that a Date can take on either side of the epoch (its 64-bit tick
// count), kept a little short of the limit so that conversions from a float cannot overflow.
constexpr double kMaxSeconds = 9.2e9;
// At nanoseconds the span is 9.2e18 ticks, just under the 64-bit limit of about 9.223e18; a finer
// tick would overflow it.
static_assert(std::ratio_greater_equal_v<Date::period, std::nano>,
              "the span above assumes 64-bit nanoseconds");

struct Unit {
  std::u32string_view spelling;
  double factor;
};

// Longer spellings stand before their own prefixes: the first match wins.
constexpr Unit kUnits[] = {
    {U"hours", 3600}, {U"hour", 3600}, {U"hrs", 3600}, {U"hr", 3600}, {U"h", 3600},
    {U"minutes", 60}, {U"minute", 60}, {U"mins", 60},  {U"min", 60},  {U"m", 60},
    {U"seconds", 1},  {U"second", 1},  {U"secs", 1},   {U"sec", 1},   {U"s", 1},
};

struct DayWord {
  std::u32string_view word;
  int offset;
};

// offset counts days from today. When a text holds several of these words the later entry wins, so
// "tomorrow tonight" means today.
constexpr DayWord kDayWords[] = {{U"tomorrow", 1}, {U"today", 0}, {U"tonight", 0}};

struct NamedTime {
  std::u32string_view word;
  std::u32string_view clock;
};

constexpr NamedTime kNamedTimes[] = {{U"midnight", U"0:00"}, {U"noon", U"12:00"}, {U"midday", U"12:00"}};

Text codePoints(const icu::UnicodeString& text) {
  Text out;
  out.reserve(static_cast<size_t>(text.length()));
  for (int32_t i = 0; i < text.length();) {
    UChar32 c = text.char32At(i);
    out.push_back(static_cast<char32_t>(c));
    i += U16_LENGTH(c);
  }
  return out;
}

icu::UnicodeString unicode(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

// The root locale keeps the result independent of the user's language: under Turkish rules "MIN"
// would get a dotless i and match no unit.
Text lowered(Text text) {
  icu::UnicodeString u;
  for (char32_t c : text) u.append(static_cast<UChar32>(c));
  return codePoints(u.toLower(icu::Locale::getRoot()));
}

template <typename Pred>
Text trimmed(const Text& text, Pred isTrimmed) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isTrimmed(static_cast<UChar32>(text[begin]))) ++begin;
  while (end > begin && isTrimmed(static_cast<UChar32>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

// Tabs and space separators but not line breaks, so duration refuses "5m" followed by a newline,
// while deadline has already trimmed it.
bool isBlank(UChar32 c) { return u_isblank(c); }
bool isWhitespaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c); }

// Characters that carry a numeric value in any script ("5", "٥", "½").
bool isNumeric(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

// from must not be empty, or the search would never advance. Inserted text is not searched again.
void replaceAll(Text& text, std::u32string_view from, std::u32string_view to) {
  Text out;
  size_t pos = 0;
  while (true) {
    size_t hit = text.find(from, pos);
    if (hit == Text::npos) break;
    out.append(text, pos, hit - pos);
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text, pos);
  text = std::move(out);
}

bool isAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// A finite decimal float in ASCII: optional sign, digits with an optional fraction, optional
// exponent. No "inf", "nan" or hexadecimal forms.
std::optional<double> decimalNumber(std::u32string_view text) {
  size_t pos = 0;
  std::string ascii;
  // from_chars takes a minus but no plus, so a plus is dropped.
  if (pos < text.size() && (text[pos] == U'+' || text[pos] == U'-')) {
    if (text[pos] == U'-') ascii.push_back('-');
    ++pos;
  }
  size_t digits = 0;
  while (pos < text.size() && isAsciiDigit(text[pos])) {
    ascii.push_back(static_cast<char>(text[pos++]));
    ++digits;
  }
  if (pos < text.size() && text[pos] == U'.') {
    ascii.push_back('.');
    ++pos;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
      ascii.push_back(static_cast<char>(text[pos++]));
      ++digits;
    }
  }
  // Digits on either side of the point count: "5." and ".5" pass, "." does not.
  if (digits == 0) return std::nullopt;
  if (pos < text.size() && (text[pos] == U'e' || text[pos] == U'E')) {
    ascii.push_back('e');
    ++pos;
    if (pos < text.size() && (text[pos] == U'+' || text[pos] == U'-')) {
      ascii.push_back(static_cast<char>(text[pos++]));
    }
    size_t exponentDigits = 0;
    while (pos < text.size() && isAsciiDigit(text[pos])) {
      ascii.push_back(static_cast<char>(text[pos++]));
      ++exponentDigits;
    }
    if (exponentDigits == 0) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (error != std::errc() || end != ascii.data() + ascii.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// A whole number written in ASCII digits only, within the 64-bit range.
std::optional<int64_t> wholeNumber(std::u32string_view text) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char32_t c : text) {
    if (!isAsciiDigit(c)) return std::nullopt;
    int digit = static_cast<int>(c - U'0');
    // Tested before multiplying, so value never overflows: after 922337203685477580 a 7 still
    // fits, an 8 is refused.
    if (value > (std::numeric_limits<int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

bool withinDateSpan(double seconds) { return std::fabs(seconds) <= kMaxSeconds; }

UDate udate(Date date) { return std::chrono::duration<double, std::milli>(date.time_since_epoch()).count(); }

std::optional<Date> fromUDate(UDate millis) {
  // The range is checked first because converting an out-of-range double to an integer is
  // undefined.
  if (!std::isfinite(millis) || !withinDateSpan(millis / 1000)) return std::nullopt;
  return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(millis)));
}

// The duration rules on a text already trimmed of blanks and lower-cased.
std::optional<double> readDuration(Text text) {
  std::u32string_view rest = text;
  if (rest.starts_with(U"for ")) rest.remove_prefix(4);
  if (rest.starts_with(U"in ")) rest.remove_prefix(3);

  // A bare number is minutes: "7" gives 420. A sign is allowed, so "-5" gives -300, which duration
  // returns and deadline rejects.
  if (auto minutes = decimalNumber(rest)) {
    double seconds = *minutes * 60;
    if (!withinDateSpan(seconds)) return std::nullopt;
    return seconds;
  }

  double total = 0;
  bool sawPair = false;
  size_t pos = 0;
  while (true) {
    while (pos < rest.size() && (rest[pos] == U' ' || rest[pos] == U',')) ++pos;
    if (pos == rest.size()) return sawPair ? std::optional<double>(total) : std::nullopt;
    if (rest.substr(pos).starts_with(U"and ")) {
      pos += 4;
      continue;
    }
    size_t start = pos;
    while (pos < rest.size() && (isNumeric(rest[pos]) || rest[pos] == U'.')) ++pos;
    auto number = decimalNumber(rest.substr(start, pos - start));
    if (!number) return std::nullopt;
    while (pos < rest.size() && rest[pos] == U' ') ++pos;
    const Unit* unit = nullptr;
    for (const Unit& candidate : kUnits) {
      if (rest.substr(pos).starts_with(candidate.spelling)) {
        unit = &candidate;
        break;
      }
    }
    if (!unit) return std::nullopt;
    pos += unit->spelling.size();
    // Without this "1hand 30m" would pass, because the "and " after the "h" would be skipped as a
    // joining word.
    if (pos < rest.size() && isLetter(rest[pos])) return std::nullopt;
    // Pairs add up in any order and with repeats: "1h30m" is 3600 + 1800 = 5400.
    total += *number * unit->factor;
    if (!withinDateSpan(total)) return std::nullopt;
    sawPair = true;
  }
}

std::optional<Date> readClockTime(Text text, Date now, const icu::Calendar& calendar) {
  int dayOffset = 0;
  bool sawDayWord = false;
  for (const DayWord& day : kDayWords) {
    if (text.find(day.word) != Text::npos) {
      replaceAll(text, day.word, U" ");
      dayOffset = day.offset;
      sawDayWord = true;
    }
  }
  // These patterns need their trailing space, so they are replaced before the blanks are removed.
  replaceAll(text, U"at ", U" ");
  replaceAll(text, U"until ", U" ");
  std::erase_if(text, [](char32_t c) { return c == U' ' || c == U'\t'; });

  enum class Half { none, am, pm } half = Half::none;
  if (text.ends_with(U"pm")) {
    half = Half::pm;
  } else if (text.ends_with(U"am")) {
    half = Half::am;
  }
  if (half != Half::none) text.resize(text.size() - 2);

  std::u32string_view rest = text;
  size_t colon = rest.find(U':');
  std::u32string_view hourText = rest.substr(0, colon);
  std::optional<std::u32string_view> minuteText;
  if (colon != std::u32string_view::npos) {
    minuteText = rest.substr(colon + 1);
    if (minuteText->find(U':') != std::u32string_view::npos) return std::nullopt;
  }
  auto piece = [](std::u32string_view digits) -> std::optional<int64_t> {
    for (char32_t c : digits) {
      if (!isNumeric(c)) return std::nullopt;
    }
    return wholeNumber(digits);
  };
  auto hour = piece(hourText);
  if (!hour) return std::nullopt;
  int64_t minute = 0;
  if (minuteText) {
    auto m = piece(*minuteText);
    if (!m || *m > 59) return std::nullopt;
    minute = *m;
  } else if (half == Half::none) {
    // A bare "7" is refused: without minutes the hour needs am or pm.
    return std::nullopt;
  }
  // Brings the hour to the 24-hour clock: "12am" becomes 0, "12pm" stays 12, "7pm" becomes 19;
  // "0am" and "13pm" are refused.
  switch (half) {
    case Half::am:
      if (*hour < 1 || *hour > 12) return std::nullopt;
      if (*hour == 12) *hour = 0;
      break;
    case Half::pm:
      if (*hour < 1 || *hour > 12) return std::nullopt;
      if (*hour != 12) *hour += 12;
      break;
    case Half::none:
      if (*hour > 23) return std::nullopt;
      break;
  }

  // ICU setters change the calendar, so the work is done on a copy and the caller's stays as it
  // was.
  std::unique_ptr<icu::Calendar> cal(calendar.clone());
  if (!cal) return std::nullopt;
  // When clocks go back, a time that occurs twice means its first occurrence; when they go
  // forward, 2:30 in a gap from 2:00 to 3:00 becomes 3:00.
  cal->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
  cal->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  // ICU calls do nothing once status holds a failure, so the one check in onDay covers them all.
  UErrorCode status = U_ZERO_ERROR;
  cal->setTime(udate(now), status);
  auto setClock = [&](int32_t h, int32_t m) {
    cal->set(UCAL_HOUR_OF_DAY, h);
    cal->set(UCAL_MINUTE, m);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
  };
  setClock(0, 0);
  const UDate startOfDay = cal->getTime(status);
  // The clock time on the day `days` after today, resolved on that day itself so that a time that
  // falls into a daylight-saving gap today is still found at its own wall time tomorrow.
  auto onDay = [&](int32_t days) -> std::optional<Date> {
    // Starts again from the day's beginning, as an earlier call has moved the calendar. Adding a
    // calendar day rather than 24 hours keeps the wall time when a day is 23 or 25 hours long.
    cal->setTime(startOfDay, status);
    cal->add(UCAL_DATE, days, status);
    setClock(static_cast<int32_t>(*hour), static_cast<int32_t>(minute));
    UDate moment = cal->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(moment);
  };
  auto result = onDay(dayOffset);
  // At 22:00, "7am" gives today's 07:00, already past, and so is looked up again for tomorrow.
  // With a day word the moment stands even if past: "6:00 today" at noon gives this morning.
  if (result && !sawDayWord && *result <= now) result = onDay(dayOffset + 1);
  return result;
}

}  // namespace

std::string shortDuration(Seconds span) {
  const double seconds = span.count();
  int64_t total = 0;
  if (seconds > 0) {  // NaN and negatives stay at 0
    double rounded = std::round(seconds);
    // The largest 64-bit integer is not exact as a double, so the test is against 2^63, the first
    // value the cast could not hold.
    total = rounded >= 0x1p63 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(rounded);
  }
  if (total >= 3600) {
    // Leftover seconds are dropped and minutes padded: 3900 gives "1h 05m", 3659 gives "1h 00m".
    int64_t minutes = total % 3600 / 60;
    return std::to_string(total / 3600) + "h " + (minutes < 10 ? "0" : "") + std::to_string(minutes) + "m";
  }
  if (total >= 60) return std::to_string(total / 60) + "m";
  return std::to_string(total) + "s";
}

std::optional<Seconds> duration(std::string_view text) {
  const std::optional<double> seconds = readDuration(lowered(trimmed(codePoints(unicode(text)), isBlank)));
  if (!seconds) return std::nullopt;
  return Seconds(*seconds);
}

std::optional<Date> deadline(std::string_view text, Date now, const icu::Calendar& calendar) {
  Text spec = lowered(trimmed(codePoints(unicode(text)), isWhitespaceOrNewline));
  if (spec.empty()) return std::nullopt;
  // Durations go first, so "7" is seven minutes. "0" and "-5" fall through to the clock rules,
  // which refuse them.
  if (auto seconds = readDuration(trimmed(spec, isBlank)); seconds && *seconds > 0) {
    return laterBy(now, Seconds(*seconds));
  }
  for (const NamedTime& named : kNamedTimes) {
    // The word must be the whole text or be followed by a space: "noon tomorrow" becomes "12:00
    // tomorrow".
    if (spec == named.word || spec.starts_with(Text(named.word) + U" ")) {
      spec = Text(named.clock) + spec.substr(named.word.size());
    }
  }
  return readClockTime(std::move(spec), now, calendar);
}

std::optional<Date> clockTime(std::string_view text, Date now, const icu::Calendar& calendar) {
  return readClockTime(codePoints(unicode(text)), now, calendar);
}

std::unique_ptr<icu::Calendar> currentCalendar() {
  UErrorCode status = U_ZERO_ERROR;
  // The calendar takes ownership of the zone that createDefault allocates.
  return std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), icu::Locale::getDefault(),
                                                  status);
}

}  // namespace solvane::TimeSpec
