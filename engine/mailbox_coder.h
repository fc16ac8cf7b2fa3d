// The one JSON coding of every mailbox file (commands, replies, state.json) and of the keep-awake
// records inside them. The form is fixed because two processes, and older copies of either, read it:
// one line, no whitespace, keys sorted at every level, "/" escaped as "\/", other characters as
// UTF-8 (bytes that are not UTF-8 as U+FFFD, so that whatever is written reads back), dates as ISO
// 8601 UTC with whole seconds and "Z".
//
// Decoding is strict: a required key that is missing, null or of the wrong JSON type, an optional key
// of the wrong type, an unknown power action or a date that is not ISO 8601 fails the whole text.
// Absent optional fields are left out on writing, never written as null.
#ifndef SOLVANE_ENGINE_MAILBOX_CODER_H_
#define SOLVANE_ENGINE_MAILBOX_CODER_H_

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/keep_awake.h"
#include "engine/velk_messages.h"

namespace solvane {

// Thrown when a value cannot be written so that it reads back: a NaN or an infinity among a
// command's arguments, or a date before kEarliestDate.
class MailboxEncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace mailbox_coder {

std::string encode(const VelkCommand& command);
std::string encode(const VelkReply& reply);
std::string encode(const AwakeState& state);
std::string encode(const AwakeSession& session);
std::string encode(const KeepAwakeRequest& request);
std::string encode(const PowerSchedule& schedule);
std::string encode(PowerAction action);
// A JSON value by the same rules; numbers as JSONValue writes them (a number read from text keeps
// that text, one built in code is written whole below 1e15).
std::string encode(const JSONValue& value);

// None when the text does not decode.
template <class T>
std::optional<T> decode(std::string_view text);

template <>
std::optional<VelkCommand> decode<VelkCommand>(std::string_view text);
template <>
std::optional<VelkReply> decode<VelkReply>(std::string_view text);
template <>
std::optional<AwakeState> decode<AwakeState>(std::string_view text);
template <>
std::optional<AwakeSession> decode<AwakeSession>(std::string_view text);
template <>
std::optional<KeepAwakeRequest> decode<KeepAwakeRequest>(std::string_view text);
template <>
std::optional<PowerSchedule> decode<PowerSchedule>(std::string_view text);
template <>
std::optional<PowerAction> decode<PowerAction>(std::string_view text);

}  // namespace mailbox_coder
}  // namespace solvane

#endif  // SOLVANE_ENGINE_MAILBOX_CODER_H_
