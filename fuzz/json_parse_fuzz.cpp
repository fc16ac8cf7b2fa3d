// Fuzzes the JSON reader and the writers: any text that parses must come back equal after being
// written (compact and indented) and read again, and writing the re-read value must give the same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/json_value.h"

namespace {

[[noreturn]] void fault(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s\n%s\n", what, text.substr(0, 2000).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using solvane::JSONValue;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  JSONValue value;
  try {
    value = JSONValue::parse(input);
  } catch (const solvane::JSONParseError&) {
    return 0;
  }
  // The reader never yields NaN, so every parsed value is writable and equal to itself.
  const std::string line = value.jsonLine();
  if (line.find('\n') != std::string::npos) fault("jsonLine spans lines", line);
  JSONValue again;
  try {
    again = JSONValue::parse(line);
  } catch (const solvane::JSONParseError& error) {
    fault(error.what(), line);
  }
  if (!(again == value)) fault("jsonLine does not read back equal", line);
  if (again.jsonLine() != line) fault("jsonLine is not stable", line);

  const std::string pretty = value.prettyJSON();
  try {
    if (!(JSONValue::parse(pretty) == value)) fault("prettyJSON does not read back equal", pretty);
  } catch (const solvane::JSONParseError& error) {
    fault(error.what(), pretty);
  }
  return 0;
}
