// Runs the reader over the JSONTestSuite parsing files kept in data/json-test-suite (with the suite's
// licence): y_ must parse, n_ must be refused with JSONParseError, i_ may go either way but must not
// crash.
#include "core/json_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;

using test_support::readFile;

TEST(JSONConformanceTest, ParsingSuite) {
  const fs::path folder = fs::path(SOLVANE_SOURCE_DIR) / "core/tests/data/json-test-suite/test_parsing";
  ASSERT_TRUE(fs::is_directory(folder)) << "the JSON conformance files are missing: " << folder;

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());

  size_t accepted = 0, rejected = 0, either = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    const std::string text = readFile(path);
    SCOPED_TRACE(name);
    switch (name[0]) {
      case 'y':
        ++accepted;
        try {
          JSONValue value = JSONValue::parse(text);
          // What was read must also survive being written and read again.
          EXPECT_EQ(JSONValue::parse(value.jsonLine()), value);
        } catch (const JSONParseError& error) {
          ADD_FAILURE() << "refused: " << error.what();
        }
        break;
      case 'n':
        ++rejected;
        EXPECT_THROW(JSONValue::parse(text), JSONParseError);
        break;
      case 'i':
        ++either;
        try {
          JSONValue::parse(text);
        } catch (const JSONParseError&) {
        }
        break;
      default:
        ADD_FAILURE() << "file name does not say what to expect";
    }
  }
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(rejected, 0u);
  EXPECT_GT(either, 0u);
}

}  // namespace
}  // namespace solvane
