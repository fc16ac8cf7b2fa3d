// Builds a command from arbitrary bytes and sends it through the mailbox coding: encoding refuses only
// a date before the clock's first whole second, and otherwise writes a text that decodes to the same
// command (its date to the second, text that is not UTF-8 with U+FFFD in its place) and that encodes
// again to the same text. Input: id and name (each ended by a backslash), eight bytes of clock ticks
// for "sent" at the end, and the arguments as a JSON object in between.
#include <fuzzer/FuzzedDataProvider.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_actions.h"

using namespace solvane;

namespace {

// The text as a JSON string reads back: unchanged when it is UTF-8.
std::string asWritten(const std::string& text) {
  return *JSONValue::parse(JSONValue(text).jsonLine()).stringValue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  VelkCommand command;
  command.id = input.ConsumeRandomLengthString(100);
  command.name = input.ConsumeRandomLengthString(100);
  command.sent = Date(Date::duration(input.ConsumeIntegral<Date::rep>()));
  try {
    JSONValue arguments = JSONValue::parse(input.ConsumeRemainingBytesAsString());
    if (const auto* members = arguments.asObject()) command.arguments = *members;
  } catch (const JSONParseError&) {
  }

  std::string text;
  try {
    text = mailbox_coder::encode(command);
  } catch (const MailboxEncodeError& error) {
    if (command.sent >= kEarliestDate) {
      fuzzing::fault("a command that can be written was refused", error.what());
    }
    return 0;
  }
  if (command.sent < kEarliestDate) {
    fuzzing::fault("a date before the clock's first second was written", text);
  }

  auto back = mailbox_coder::decode<VelkCommand>(text);
  if (!back) fuzzing::fault("the command does not decode", text);
  VelkCommand expected = command;
  expected.id = asWritten(command.id);
  expected.name = asWritten(command.name);
  expected.sent = fuzzing::wholeSeconds(command.sent);
  if (!(*back == expected)) fuzzing::fault("the command decodes to another one", text);
  if (mailbox_coder::encode(*back) != text) {
    fuzzing::fault("the command encodes differently the second time", text);
  }
  return 0;
}
