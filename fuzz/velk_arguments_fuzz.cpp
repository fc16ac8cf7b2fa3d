// Feeds arbitrary arguments to the real checks of "keep_awake" and "schedule_power" at an arbitrary
// moment: each gives a value or an ActionError, and every value it gives passes through a mailbox file
// (no time it accepts lies where the mailbox cannot write it). Input: one JSON object of arguments
// followed by eight bytes that pick "now" between the clock's first and last second.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_actions.h"

using namespace solvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Date now(Date::duration(input.ConsumeIntegralInRange<Date::rep>(
      kEarliestDate.time_since_epoch().count(), kLatestDate.time_since_epoch().count())));
  const std::string text = input.ConsumeRemainingBytesAsString();
  JSONValue value;
  try {
    value = JSONValue::parse(text);
  } catch (const JSONParseError&) {
    return 0;
  }
  const auto* members = value.asObject();
  if (members == nullptr) return 0;
  const Arguments arguments = fuzzing::withoutMachineLookups(Arguments(*members));

  try {
    fuzzing::checkRequest(VelkActions::request(arguments, now));
  } catch (const ActionError&) {
  }
  try {
    auto [action, at] = VelkActions::scheduleArgs(arguments, now);
    fuzzing::checkSchedule(action, at);
  } catch (const ActionError&) {
  }
  return 0;
}
