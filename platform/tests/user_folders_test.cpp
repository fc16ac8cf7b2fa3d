#include "platform/user_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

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
  test_support::ScratchFolder config;
  const std::filesystem::path dir = config.path();
  ScopedEnvironment home("HOME", "/home/ana"), configHome("XDG_CONFIG_HOME", dir.c_str());
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {
      {.file = "XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", .expected = "/home/ana/Téléchargements"},
      {.file = "XDG_DOWNLOAD_DIR=\"/data/dl\"\n", .expected = "/data/dl"},
      {.file = "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", .expected = "/home/ana/Downloads"},
      {.file = "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", .expected = "/home/ana/Downloads"},
      {.file = "XDG_DOWNLOAD_DIR=unquoted\n", .expected = "/home/ana/Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    test_support::writeFile(dir / "user-dirs.dirs", c.file);
    EXPECT_EQ(downloadsFolder(), c.expected);
  }
}

TEST(UserFoldersTest, PreferredLanguagesFromLocaleVariables) {
  struct Case {
    const char* language = nullptr;  // null: unset
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = nullptr;
    std::vector<std::string> expected;
  } cases[] = {
      {.lang = "vi_VN.UTF-8", .expected = {"vi_VN"}},
      {.language = "vi:en_US", .lang = "en_US.UTF-8", .expected = {"vi", "en_US"}},
      {.language = "vi", .lcAll = "C", .lang = "vi_VN.UTF-8", .expected = {"vi_VN"}},
      {.lcMessages = "de_DE.UTF-8@euro", .lang = "en_US.UTF-8", .expected = {"de_DE", "en_US"}},
      {.expected = {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "LANGUAGE=" << (c.language ? c.language : "(unset)")
                                      << " LC_ALL=" << (c.lcAll ? c.lcAll : "(unset)")
                                      << " LC_MESSAGES=" << (c.lcMessages ? c.lcMessages : "(unset)")
                                      << " LANG=" << (c.lang ? c.lang : "(unset)"));
    ScopedEnvironment language("LANGUAGE", c.language), lcAll("LC_ALL", c.lcAll),
        lcMessages("LC_MESSAGES", c.lcMessages), lang("LANG", c.lang);
    EXPECT_EQ(preferredLanguages(), c.expected);
  }
}

}  // namespace
}  // namespace solvane::platform
