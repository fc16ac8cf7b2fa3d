/*
 * Pins down the JSON text that requests, sessions, states, commands and replies take on their way
 * through encode and decode. Tables of raw texts show what decode accepts. It gives an empty
 * optional for a bad text and never a half-filled record. Other tests go the opposite way and
 * compare encode's output character by character, since the spelling of numbers, slashes and dates
 * is part of the format. A last group sends records through both and compares them with what went
 * in.
 */
#include "engine/mailbox_coder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace solvane {
namespace {

using mailbox_coder::decode;
using mailbox_coder::encode;

// Dereferences the parse result unchecked, so pass only literals that are known to parse.
Date at(std::string_view iso) { return *parseISODate(iso); }

TEST(MailboxCoderTest, PlainRequestKeepsItsBatteryFloorThroughTheFile) {
  KeepAwakeRequest plain;
  std::string text = encode(plain);
  // The floor of 10 comes from the struct's own default and still has to be written out. Decoding
  // a text without minBattery gives no floor at all, so leaving out the default would lose it.
  // Keys come in alphabetical order and unset optionals are left out.
  EXPECT_EQ(text, R"({"keepDisplayOn":false,"minBattery":10,"then":"none","untilDownloadsDone":false})");
  auto back = decode<KeepAwakeRequest>(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, plain);
  EXPECT_EQ(back->minBattery, 10);
}

// The three keys untilDownloadsDone, keepDisplayOn and then must be present with the right type.
// The others may be missing or null, but a present value of the wrong type fails the whole
// request.
TEST(MailboxCoderTest, RequestDecodingFollowsPresenceAndTypeRules) {
  struct Case {
    const char* name;
    const char* text;
    bool decodes;
  };
  // The cases start from the same three valid keys and mostly change one thing, so a failure
  // points at one rule. The pid cases sit on the edges of a signed 32-bit number: 2147483648 is
  // one above the largest value and fails, while -2147483648 is the smallest and decodes. Nothing
  // is converted: 0 is not taken for false, nor "77" for 77.
  const Case cases[] = {
      {.name = "only required keys",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none"})",
       .decodes = true},
      {.name = "unknown keys ignored",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","x":[1]})",
       .decodes = true},
      {.name = "optional nulls",
       .text =
           R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","minBattery":null,"until":null})",
       .decodes = true},
      {.name = "then missing",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false})",
       .decodes = false},
      {.name = "then null",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":null})",
       .decodes = false},
      {.name = "then not a raw text",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"Sleep"})",
       .decodes = false},
      {.name = "bool as number",
       .text = R"({"untilDownloadsDone":0,"keepDisplayOn":false,"then":"none"})",
       .decodes = false},
      {.name = "optional of wrong type",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","whileAgents":1})",
       .decodes = false},
      {.name = "pid as text",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","whilePID":"77"})",
       .decodes = false},
      {.name = "pid with a fraction",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","whilePID":77.5})",
       .decodes = false},
      {.name = "pid beyond 32 bits",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","whilePID":2147483648})",
       .decodes = false},
      {.name = "pid at 32-bit limit",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","whilePID":-2147483648})",
       .decodes = true},
      {.name = "until not ISO 8601",
       .text = R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","until":1750239000})",
       .decodes = false},
      {.name = "until bad text",
       .text =
           R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none","until":"2025-06-18 09:30"})",
       .decodes = false},
      {.name = "array",
       .text = R"([{"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none"}])",
       .decodes = false},
      {.name = "broken", .text = R"({"untilDownloadsDone":false,)", .decodes = false},
  };
  for (const auto& c : cases) {
    // Adds the case's name to a failure message, which would otherwise show only two differing
    // bools.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode<KeepAwakeRequest>(c.text).has_value(), c.decodes);
  }
}

TEST(MailboxCoderTest, RequestWithOnlyRequiredKeysIsIndefiniteWithoutFloor) {
  auto request =
      decode<KeepAwakeRequest>(R"({"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none"})");
  ASSERT_TRUE(request);
  // A new KeepAwakeRequest starts with a floor of 10, so decoding must clear that default when the
  // key is absent.
  EXPECT_EQ(request->minBattery, std::nullopt);
  EXPECT_EQ(request->then, PowerAction::none);
  // An optional used as a condition tells only whether a value is present, so whileAgents set to
  // false would fail here too.
  EXPECT_FALSE(request->until || request->whileApp || request->whilePID || request->whileAgents);
}

// A damaged session or schedule is not dropped to save the rest: decode refuses the entire state.
TEST(MailboxCoderTest, StateDecodingFailsWholeWhenANestedRecordFails) {
  struct Case {
    const char* name;
    const char* text;
    bool decodes;
  };
  // Null counts as absent for session, yet a session that is present must be complete down to its
  // request. In the last case 11:30:00.250+02:00 is 09:30:00.250 in UTC. The table checks that
  // this form is accepted, not which instant comes out.
  const Case cases[] = {
      {.name = "only updated", .text = R"({"updated":"2025-06-18T09:30:00Z"})", .decodes = true},
      {.name = "updated missing", .text = R"({"appPID":1})", .decodes = false},
      {.name = "updated as number", .text = R"({"updated":1750239000})", .decodes = false},
      {.name = "session request without then",
       .text =
           R"({"updated":"2025-06-18T09:30:00Z","session":{"id":"A","started":"2025-06-18T09:30:00Z",)"
           R"("sawDownloadActivity":false,"request":{"untilDownloadsDone":false,"keepDisplayOn":false}}})",
       .decodes = false},
      {.name = "session without sawDownloadActivity",
       .text = R"({"updated":"2025-06-18T09:30:00Z","session":{"id":"A","started":"2025-06-18T09:30:00Z",)"
               R"("request":{"untilDownloadsDone":false,"keepDisplayOn":false,"then":"none"}}})",
       .decodes = false},
      {.name = "schedule with unknown action",
       .text =
           R"({"updated":"2025-06-18T09:30:00Z","schedule":{"action":"reboot","at":"2025-06-18T09:30:00Z"}})",
       .decodes = false},
      {.name = "schedule without at",
       .text = R"({"updated":"2025-06-18T09:30:00Z","schedule":{"action":"sleep"}})",
       .decodes = false},
      {.name = "session null",
       .text = R"({"updated":"2025-06-18T09:30:00Z","session":null})",
       .decodes = true},
      {.name = "offset and fraction accepted",
       .text = R"({"updated":"2025-06-18T11:30:00.250+02:00"})",
       .decodes = true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode<AwakeState>(c.text).has_value(), c.decodes);
  }
}

TEST(MailboxCoderTest, StateWithOnlyUpdatedIsEmpty) {
  auto state = decode<AwakeState>(R"({"updated":"2025-06-18T09:30:00Z"})");
  ASSERT_TRUE(state);
  // The members not named in the initializer keep their defaults, so the comparison also catches a
  // stray value in a field this test does not mention.
  EXPECT_EQ(*state, AwakeState{.updated = at("2025-06-18T09:30:00Z")});
  EXPECT_FALSE(state->lastEnded || state->appPID);
}

// Unlike requests and states, these two records have no optional keys, so a missing key or a null
// refuses them.
TEST(MailboxCoderTest, CommandAndReplyRequireEveryKey) {
  struct Case {
    const char* name;
    const char* text;
    bool decodes;
  };
  // An empty object is a valid set of arguments but an empty array is not, so the reader must tell
  // the two empties apart.
  const Case commands[] = {
      {.name = "complete",
       .text = R"({"arguments":{},"id":"A","name":"ping","sent":"2025-06-18T09:30:00Z"})",
       .decodes = true},
      {.name = "arguments missing",
       .text = R"({"id":"A","name":"ping","sent":"2025-06-18T09:30:00Z"})",
       .decodes = false},
      {.name = "arguments an array",
       .text = R"({"arguments":[],"id":"A","name":"ping","sent":"2025-06-18T09:30:00Z"})",
       .decodes = false},
      {.name = "sent in seconds",
       .text = R"({"arguments":{},"id":"A","name":"ping","sent":1750239000})",
       .decodes = false},
      {.name = "name a number",
       .text = R"({"arguments":{},"id":"A","name":7,"sent":"2025-06-18T09:30:00Z"})",
       .decodes = false},
      {.name = "id null",
       .text = R"({"arguments":{},"id":null,"name":"ping","sent":"2025-06-18T09:30:00Z"})",
       .decodes = false},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode<VelkCommand>(c.text).has_value(), c.decodes);
  }
  // The text "true" is not turned into a bool, and a successful reply still needs its text.
  const Case replies[] = {
      {.name = "complete", .text = R"({"id":"A","ok":false,"text":"no"})", .decodes = true},
      {.name = "ok as text", .text = R"({"id":"A","ok":"true","text":"no"})", .decodes = false},
      {.name = "text missing", .text = R"({"id":"A","ok":true})", .decodes = false},
  };
  for (const auto& c : replies) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decode<VelkReply>(c.text).has_value(), c.decodes);
  }
}

TEST(MailboxCoderTest, EmptyArgumentsDecodeToAnEmptyObject) {
  auto command =
      decode<VelkCommand>(R"({"arguments":{},"id":"A","name":"ping","sent":"2025-06-18T09:30:00Z"})");
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->arguments.empty());
}

TEST(MailboxCoderTest, ReadersAcceptBothFormsOfTheSlash) {
  // In a raw string the backslash reaches the decoder as it stands. JSON allows a slash with or
  // without it, and encode writes the escaped form, so both must read as the same text.
  auto escaped = decode<VelkReply>(R"({"id":"A","ok":true,"text":"a\/b"})");
  auto plain = decode<VelkReply>(R"({"id":"A","ok":true,"text":"a/b"})");
  ASSERT_TRUE(escaped && plain);
  EXPECT_EQ(escaped->text, "a/b");
  EXPECT_EQ(plain->text, "a/b");
}

TEST(MailboxCoderTest, ArgumentValuesAreWrittenByTheSharedNumberAndStringRules) {
  struct Case {
    JSONValue value;
    const char* text;
  };
  // Whole numbers below 1e15 are written as plain digits and 1e15 itself switches to an exponent.
  // Negative zero loses its sign. Control characters are escaped, other valid UTF-8 is kept as it
  // is, and a byte that is not UTF-8 becomes U+FFFD. Object keys are sorted. 9007199254740993 is
  // 2^53 + 1, which a double cannot hold, so it comes out as 9007199254740992.
  const Case cases[] = {
      {.value = 2.0, .text = "2"},
      {.value = -0.0, .text = "0"},
      {.value = -42.0, .text = "-42"},
      {.value = 999999999999999.0, .text = "999999999999999"},
      {.value = 1e15, .text = "1e+15"},
      {.value = 0.1, .text = "0.1"},
      {.value = "a/b", .text = R"("a\/b")"},
      {.value = "tab\there\nquote\" back\\", .text = R"("tab\there\nquote\" back\\")"},
      {.value = std::string("\x01"), .text = R"("\u0001")"},
      {.value = "Tải xuống — ok", .text = "\"Tải xuống — ok\""},
      {.value = "broken \xff byte", .text = "\"broken \ufffd byte\""},
      {.value = JSONValue::object({{"b", 1}, {"a", JSONValue::array({nullptr, false})}}),
       .text = R"({"a":[null,false],"b":1})"},
      // Arguments an agent sent are spelled by the same rules, whatever their spelling was.
      {.value = JSONValue::parse(R"({"minutes": 90.0, "while_pid": 9007199254740993, "x": [1E2, -0]})"),
       .text = R"({"minutes":90,"while_pid":9007199254740992,"x":[100,0]})"},
  };
  for (const auto& c : cases) {
    // These cases have no name, so the expected text serves as the label.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(encode(c.value), c.text);
  }
}

TEST(MailboxCoderTest, NonFiniteArgumentCannotBeWritten) {
  // JSON has no spelling for NaN or infinity. The NaN sits inside an array to show that nested
  // values are checked as well, not just the arguments themselves.
  VelkCommand command{"A", "ping", {{"x", JSONValue::array({std::nan("")})}}, at("2025-06-18T09:30:00Z")};
  EXPECT_THROW(encode(command), MailboxEncodeError);
  // Infinity is tried directly as an argument's value, on the same otherwise valid command.
  command.arguments = {{"x", std::numeric_limits<double>::infinity()}};
  EXPECT_THROW(encode(command), MailboxEncodeError);
}

// A date is refused rather than moved to the clock's first or last second.
TEST(MailboxCoderTest, DatesTheClockCannotHoldAreRefused) {
  struct Case {
    const char* sent;
    bool decodes;
  };
  // The two accepted times are the first and last whole seconds that fit in a signed 64-bit count
  // of nanoseconds from 1970. The range really begins within second 00:12:43, so 00:12:44 is the
  // first second that fits whole.
  const Case cases[] = {
      {.sent = "0001-01-01T00:00:00Z", .decodes = false}, {.sent = "1600-01-01T00:00:00Z", .decodes = false},
      {.sent = "1677-09-21T00:12:44Z", .decodes = true},  {.sent = "2262-04-11T23:47:16Z", .decodes = true},
      {.sent = "2300-01-01T00:00:00Z", .decodes = false}, {.sent = "9999-12-31T23:59:59Z", .decodes = false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    auto command = decode<VelkCommand>(std::string(R"({"arguments":{},"id":"A","name":"ping","sent":")") +
                                       c.sent + "\"}");
    // The assertion stops the test at a mismatch, and the check below keeps a refused date from
    // being dereferenced.
    ASSERT_EQ(command.has_value(), c.decodes);
    if (command) {
      // Formatting the date again shows that it was kept exactly and not moved to the nearest date
      // in range.
      EXPECT_EQ(isoString(command->sent), c.sent);
    }
  }
  // The writer cuts a date to its whole second. The clock's minimum lies in a second that starts
  // before the clock's range, so the cut date could not be held, and encode throws.
  EXPECT_THROW(encode(PowerSchedule{PowerAction::sleep, Date::min()}), MailboxEncodeError);
  // One nanosecond before the earliest date is already refused, while the date itself is written
  // below. The limit is therefore inclusive.
  EXPECT_THROW(encode(PowerSchedule{PowerAction::sleep, kEarliestDate - std::chrono::nanoseconds(1)}),
               MailboxEncodeError);
  EXPECT_EQ(encode(PowerSchedule{PowerAction::sleep, kEarliestDate}),
            R"({"action":"sleep","at":"1677-09-21T00:12:44Z"})");
}

// Text that is not UTF-8 (only possible when built in code) is written so that the file still reads.
TEST(MailboxCoderTest, TextThatIsNotUTF8StillReadsBack) {
  // The bytes e2 and 80 begin a three-byte character whose last byte is missing, and ff never
  // occurs in UTF-8. Each bad byte gets its own U+FFFD, so two stand before the space and one
  // after it.
  const VelkReply reply{"A", true, "Keeping awake \xe2\x80 \xff."};
  auto back = decode<VelkReply>(encode(reply));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, "Keeping awake \ufffd\ufffd \ufffd.");
}

TEST(MailboxCoderTest, DatesAreWrittenInWholeSeconds) {
  // The fraction is dropped, not rounded: 09:30:00.999 is written as 09:30:00, not 09:30:01.
  PowerSchedule schedule{PowerAction::sleep, at("2025-06-18T09:30:00Z") + std::chrono::milliseconds(999)};
  EXPECT_EQ(encode(schedule), R"({"action":"sleep","at":"2025-06-18T09:30:00Z"})");
}

TEST(MailboxCoderTest, PowerActionIsItsRawText) {
  EXPECT_EQ(encode(PowerAction::shutdown), R"("shutdown")");
  // The optional is compared with a plain value, so a failed decode counts as unequal and needs no
  // check of its own.
  EXPECT_EQ(decode<PowerAction>(R"("sleep")"), PowerAction::sleep);
  // The match is case-sensitive.
  EXPECT_EQ(decode<PowerAction>(R"("Shutdown")"), std::nullopt);
  EXPECT_EQ(decode<PowerAction>(R"("")"), std::nullopt);
}

TEST(MailboxCoderTest, SessionRoundTripsWithEveryField) {
  KeepAwakeRequest request;
  request.until = at("2025-06-18T21:30:00Z");
  request.whileApp = "Safari";
  // A pid of -1 and a whileAgents of false are set values, not absent ones. The round trip must
  // bring them back instead of dropping them as unset.
  request.whilePID = -1;
  request.reason = "";
  request.whileAgents = false;
  // Clears the default of 10, so that the key's absence from the text can be checked below.
  request.minBattery = std::nullopt;
  request.then = PowerAction::shutdown;
  AwakeSession session("ID", at("2025-06-18T09:30:00Z"), request);
  session.downloadsQuietSince = at("2025-06-18T09:31:00Z");
  session.sawDownloadActivity = true;
  // Too large for 32 bits, whose unsigned limit is 4294967295, so a narrower field would spoil it.
  // It is still below 1e15 and is therefore written as plain digits.
  session.whilePIDStartTime = 123456789012;
  auto back = decode<AwakeSession>(encode(session));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, session);
  EXPECT_NE(encode(session).find(R"("whilePIDStartTime":123456789012)"), std::string::npos);
  // Unset fields are left out, not written as null. The next check covers the entire text, nested
  // request included.
  EXPECT_EQ(encode(session).find("minBattery"), std::string::npos);
  EXPECT_EQ(encode(session).find("null"), std::string::npos);

  // A state file written before the start time was kept reads without it.
  session.whilePIDStartTime.reset();
  std::string older = encode(session);
  // Makes sure the key is really gone, since otherwise the decode below would say nothing about
  // texts without it.
  ASSERT_EQ(older.find("whilePIDStartTime"), std::string::npos);
  EXPECT_EQ(decode<AwakeSession>(older), session);
  // The start time may be absent, but one of the wrong type refuses the session. All other keys
  // here are valid, so "soon" is the sole cause.
  EXPECT_EQ(decode<AwakeSession>(R"({"id":"ID","request":{"keepDisplayOn":false,"then":"none",)"
                                 R"("untilDownloadsDone":false},"sawDownloadActivity":false,)"
                                 R"("started":"2025-06-18T09:30:00Z","whilePIDStartTime":"soon"})"),
            std::nullopt);
}

}  // namespace
}  // namespace solvane
