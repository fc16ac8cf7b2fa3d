/*
 * Tests how the system's display name is found in os-release data. One test hands text straight to
 * the parser; the other builds a small root in a scratch folder and lets operatingSystemName pick
 * the file, with "Linux" as the answer when the picked file has no name or there is no file.
 */
#include "platform/operating_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/scratch_folder.h"

namespace solvane::platform {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

TEST(OperatingSystemTest, OsReleaseValues) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  // The key has to match whole and start its line, so the commented, longer and prefixed ones give
  // nothing. Of two assignments the last wins, and the carriage return after "second" is not part
  // of the value. Inside double quotes a backslash escapes the next character: \"hi\" becomes "hi"
  // and a double backslash becomes one.
  const std::vector<Case> cases{
      {.text = "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       .value = "Debian GNU/Linux 12 (bookworm)"},
      {.text = "PRETTY_NAME='Fedora Linux 40 (Workstation Edition)'",
       .value = "Fedora Linux 40 (Workstation Edition)"},
      {.text = "PRETTY_NAME=Arch", .value = "Arch"},
      {.text = "PRETTY_NAME=\"Say \\\"hi\\\" \\\\ bye\"\n", .value = "Say \"hi\" \\ bye"},
      {.text = "# PRETTY_NAME=\"commented\"\nNAME=x\n", .value = std::nullopt},
      {.text = "PRETTY_NAME_EXTRA=\"no\"\nXPRETTY_NAME=\"no\"\n", .value = std::nullopt},
      {.text = "PRETTY_NAME=\"first\"\nPRETTY_NAME=\"second\"\r\n", .value = "second"},
      {.text = "PRETTY_NAME=\"\"\n", .value = ""},
      {.text = "", .value = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(osReleaseValue(c.text, "PRETTY_NAME"), c.value);
  }
}

TEST(OperatingSystemTest, NameFromTheFileInForce) {
  struct Case {
    const char* name;
    std::optional<std::string> etc;  // contents of etc/os-release, none for no file
    std::optional<std::string> usrLib;
    std::string expected;
  };
  // The file in etc hides the one in usr/lib even when it has no name: the third case gives
  // "Linux", not "other".
  const std::vector<Case> cases{
      {.name = "etc",
       .etc = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"",
       .usrLib = "PRETTY_NAME=\"other\"",
       .expected = "Debian GNU/Linux 12 (bookworm)"},
      {.name = "usr/lib only",
       .etc = std::nullopt,
       .usrLib = "PRETTY_NAME=\"Ubuntu 24.04 LTS\"",
       .expected = "Ubuntu 24.04 LTS"},
      {.name = "etc without a name", .etc = "NAME=x", .usrLib = "PRETTY_NAME=\"other\"", .expected = "Linux"},
      {.name = "no file", .etc = std::nullopt, .usrLib = std::nullopt, .expected = "Linux"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh root for each case, so a file written for an earlier one can't be found.
    ScratchFolder root;
    if (c.etc) {
      fs::create_directories(root.path() / "etc");
      std::ofstream(root.path() / "etc/os-release") << *c.etc;
    }
    if (c.usrLib) {
      fs::create_directories(root.path() / "usr/lib");
      std::ofstream(root.path() / "usr/lib/os-release") << *c.usrLib;
    }
    EXPECT_EQ(operatingSystemName(root.path().string()), c.expected);
  }
  // The release differs from machine to machine, so all that can be expected is that there is one.
  EXPECT_FALSE(kernelRelease().empty());
}

}  // namespace
}  // namespace solvane::platform
