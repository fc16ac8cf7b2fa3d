#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/scoped_environment.h"

namespace solvane::platform {
namespace {

using test_support::ScopedEnvironment;

TEST(UserFoldersTest, XdgFoldersFallBackBelowHome) {
  ScopedEnvironment home("HOME", "/home/ana"), data("XDG_DATA_HOME", nullptr),
      state("XDG_STATE_HOME", "relative/ignored"), config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(dataHome(), "/home/ana/.local/share");
  EXPECT_EQ(stateHome(), "/home/ana/.local/state");
  EXPECT_EQ(configHome(), "/cfg");
}

TEST(UserFoldersTest, DownloadsFromUserDirs) {
  auto dir = std::filesystem::temp_directory_path() / ("solvane-userdirs-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  ScopedEnvironment home("HOME", "/home/ana"), config("XDG_CONFIG_HOME", dir.c_str());
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", "/home/ana/Téléchargements"},
      {"XDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/data/dl"},
      {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", "/home/ana/Downloads"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/ana/Downloads"},
      {"XDG_DOWNLOAD_DIR=unquoted\n", "/home/ana/Downloads"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir / "user-dirs.dirs") << c.file;
    EXPECT_EQ(downloadsFolder(), c.expected) << c.file;
  }
  std::filesystem::remove_all(dir);
}

TEST(UserFoldersTest, PreferredLanguagesFromLocaleVariables) {
  struct Case {
    const char* language;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, "vi_VN.UTF-8", {"vi_VN"}},
      {"vi:en_US", nullptr, nullptr, "en_US.UTF-8", {"vi", "en_US"}},
      {"vi", "C", nullptr, "vi_VN.UTF-8", {"vi_VN"}},
      {nullptr, nullptr, "de_DE.UTF-8@euro", "en_US.UTF-8", {"de_DE", "en_US"}},
      {nullptr, nullptr, nullptr, nullptr, {}},
  };
  for (const auto& c : cases) {
    ScopedEnvironment language("LANGUAGE", c.language), lcAll("LC_ALL", c.lcAll),
        lcMessages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    EXPECT_EQ(preferredLanguages(), c.expected);
  }
}

}  // namespace
}  // namespace solvane::platform
