#include "platform/process_image.h"

#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/scoped_environment.h"
#include "platform/user_folders.h"

namespace solvane::platform {
namespace {

TEST(ProcessImageTest, ExecutablePathIsTheRunningProgram) {
  std::optional<std::string> path = processImage().executablePath();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(*path, "/proc/self/exe"));
}

TEST(ProcessImageTest, SetEnvironmentKeepsAnExistingValue) {
  test_support::ScopedEnvironment fresh("SOLVANE_TEST_FRESH", nullptr), empty("SOLVANE_TEST_EMPTY", "");
  processImage().setEnvironmentIfUnset("SOLVANE_TEST_FRESH", "vi_VN");
  processImage().setEnvironmentIfUnset("SOLVANE_TEST_EMPTY", "vi_VN");
  EXPECT_EQ(environment("SOLVANE_TEST_FRESH"), "vi_VN");
  EXPECT_EQ(environment("SOLVANE_TEST_EMPTY"), "");
}

// The switch lasts for the whole process, so it runs in a child.
TEST(ProcessImageTest, EnglishProcessPrefersEnglishButKeepsTheEnvironment) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("LANGUAGE", "vi", 1);
    setenv("LANG", "vi_VN.UTF-8", 1);
    processImage().useEnglishLocale();
    bool english = preferredLanguages() == std::vector<std::string>{"en"};
    // With LANGUAGE=vi the C library would say "Không có tập tin hoặc thư mục như vậy" where its
    // Vietnamese messages are installed.
    bool libraryEnglish = std::string(strerror(ENOENT)) == "No such file or directory";
    bool kept = environment("LANG") == "vi_VN.UTF-8" && environment("LANGUAGE") == "vi";
    _exit(english && libraryEnglish && kept ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The locale categories that decide language and formats, besides LC_CTYPE.
constexpr std::array kFormatCategories = {"LC_COLLATE",   "LC_MESSAGES",    "LC_MONETARY",      "LC_NUMERIC",
                                          "LC_TIME",      "LC_PAPER",       "LC_NAME",          "LC_ADDRESS",
                                          "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"};

// The locale that the C library takes from the environment for `category`.
std::string effectiveLocale(const char* category) {
  for (const char* name : {"LC_ALL", category, "LANG"}) {
    if (auto value = environment(name); value && !value->empty()) return *value;
  }
  return "C";
}

std::string environmentCodeset() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  if (locale == nullptr) return "(no such locale)";
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  return codeset;
}

TEST(ProcessImageTest, Utf8CharactersWhereTheLocaleHasNoneAndFormatsAsTheUserSet) {
  struct Row {
    const char* name;
    const char* lcAll = nullptr;
    const char* lcCtype = nullptr;
    const char* lcTime = nullptr;
    const char* lang = nullptr;
    const char* ctypeAfter;  // the LC_CTYPE variable afterwards
  };
  const Row rows[] = {
      {.name = "nothing set, as over a remote login", .ctypeAfter = "C.UTF-8"},
      {.name = "LANG=C", .lang = "C", .ctypeAfter = "C.UTF-8"},
      {.name = "LANG=POSIX with its own time format",
       .lcTime = "C.UTF-8",
       .lang = "POSIX",
       .ctypeAfter = "C.UTF-8"},
      {.name = "LC_ALL=C over a UTF-8 LANG",
       .lcAll = "C",
       .lcTime = "C.UTF-8",
       .lang = "C.UTF-8",
       .ctypeAfter = "C.UTF-8"},
      {.name = "a UTF-8 LANG", .lang = "C.UTF-8", .ctypeAfter = nullptr},
      {.name = "a UTF-8 LC_CTYPE alone", .lcCtype = "C.utf8", .ctypeAfter = "C.utf8"},
      {.name = "a UTF-8 LC_ALL", .lcAll = "C.UTF-8", .lcCtype = "C", .ctypeAfter = "C"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::unique_ptr<test_support::ScopedEnvironment>> scoped;
    for (const char* category : kFormatCategories) {
      scoped.push_back(std::make_unique<test_support::ScopedEnvironment>(category, nullptr));
    }
    test_support::ScopedEnvironment lcAll("LC_ALL", row.lcAll), lcCtype("LC_CTYPE", row.lcCtype),
        lang("LANG", row.lang);
    if (row.lcTime != nullptr) setenv("LC_TIME", row.lcTime, 1);
    std::vector<std::string> formats;
    for (const char* category : kFormatCategories) formats.push_back(effectiveLocale(category));

    useUtf8Characters();

    EXPECT_EQ(environmentCodeset(), "UTF-8");
    EXPECT_EQ(environment("LC_CTYPE"),
              row.ctypeAfter ? std::optional<std::string>(row.ctypeAfter) : std::nullopt);
    EXPECT_EQ(environment("LANG"), row.lang ? std::optional<std::string>(row.lang) : std::nullopt);
    for (size_t i = 0; i < kFormatCategories.size(); ++i) {
      EXPECT_EQ(effectiveLocale(kFormatCategories[i]), formats[i]) << kFormatCategories[i];
    }
  }
}

}  // namespace
}  // namespace solvane::platform
