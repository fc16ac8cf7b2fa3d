/*
 * Checks the texts and addresses the app gives about itself, and the updater model on Linux. Most
 * tests take a sample info object, ask for one finished value and compare it whole. The version
 * tests instead write an Info.json into scratch folders and let versionOf read it. Problem reports
 * are checked twice, as decoded query items and as the encoded bytes that leave the app.
 */
#include "interface/pallis_app_info.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "interface/testing/settings_testing.h"
#include "interface/updater_model.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchFolder;

// Resolves the percent escapes so that the value can be compared with plain text. QUrlQuery does
// not read a plus sign as a blank, so a plus in the text has to come back as a plus. A missing key
// gives an empty string.
std::string decoded(const QUrl& url, const char* key) {
  return QUrlQuery(url).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded).toStdString();
}

// Without a given address, the terms page sits at the root of the website's host, with scheme and
// host kept and the whole path replaced: /apps/solvane.html leads to /terms.html, not
// /apps/terms.html. A given address is used as it is, even on another host.
TEST(PallisAppInfoTest, TermsAddress) {
  struct Case {
    const char* name;
    std::string website;
    std::optional<QUrl> terms;
    std::string expected;
  };
  const std::vector<Case> cases{
      {.name = "a product folder on the site",
       .website = "https://fennick.com/solvane/",
       .terms = std::nullopt,
       .expected = "https://fennick.com/terms.html"},
      {.name = "a page one level down",
       .website = "http://www.fennick.com/apps/solvane.html",
       .terms = std::nullopt,
       .expected = "http://www.fennick.com/terms.html"},
      {.name = "the site root",
       .website = "https://fennick.com",
       .terms = std::nullopt,
       .expected = "https://fennick.com/terms.html"},
      {.name = "given, on another host",
       .website = "https://fennick.com/solvane/",
       .terms = QUrl("https://legal.example.org/solvane-terms"),
       .expected = "https://legal.example.org/solvane-terms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(test_support::sampleAppInfo(c.website, c.terms).termsURL.toString().toStdString(), c.expected);
  }
}

TEST(PallisAppInfoTest, AcknowledgementsStartWithTheLinkedComponents) {
  const std::vector<std::string>& components = PallisAppInfo::componentAcknowledgements();
  // The list is exact, so adding or dropping a linked component means changing this count and the
  // names below together. Their order among themselves is not checked.
  ASSERT_EQ(components.size(), 4u);
  for (const char* name : {"Qt — ", "ICU — ", "sdbus-c++ — ", "libsystemd — "}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(std::any_of(components.begin(), components.end(),
                            [&](const std::string& line) { return line.starts_with(name); }));
  }
  for (const std::string& line : components) {
    SCOPED_TRACE(line);
    // "<component> — <licence> © <holder>"
    const size_t dash = line.find(" — ");
    const size_t copyright = line.find(" © ");
    ASSERT_NE(dash, std::string::npos);
    ASSERT_NE(copyright, std::string::npos);
    EXPECT_LT(dash, copyright);
    EXPECT_NE(line.find("License", dash), std::string::npos);
  }

  EXPECT_EQ(test_support::sampleAppInfo().acknowledgements, components);
  std::vector<std::string> expected = components;
  // Extra lines follow the components in the order given and do not replace them.
  expected.insert(expected.end(), {"A — MIT License © A", "B — MIT License © B"});
  EXPECT_EQ(test_support::sampleAppInfo("https://fennick.com/", std::nullopt,
                                        {"A — MIT License © A", "B — MIT License © B"})
                .acknowledgements,
            expected);
}

// The result is the short version with the build in brackets. Each part falls back on its own, to
// "dev" and to "0", when its entry is missing or not a string, so a build alone gives "dev (7)". A
// missing file, broken JSON or a top level that is not an object loses both.
TEST(PallisAppInfoTest, VersionFromTheInfoDictionary) {
  struct Case {
    const char* name;
    std::optional<std::string> info;  // Contents/Info.json, none for no file
    std::string expected;
  };
  const std::vector<Case> cases{
      {.name = "both entries",
       .info = R"({"CFBundleShortVersionString": "1.0.0", "CFBundleVersion": "12"})",
       .expected = "1.0.0 (12)"},
      {.name = "no entries",
       .info = R"({"CFBundleIdentifier": "com.fennick.solvane"})",
       .expected = "dev (0)"},
      {.name = "numbers are not strings",
       .info = R"({"CFBundleShortVersionString": 1.0, "CFBundleVersion": 12})",
       .expected = "dev (0)"},
      {.name = "only the build", .info = R"({"CFBundleVersion": "7"})", .expected = "dev (7)"},
      {.name = "an array", .info = R"(["1.0.0"])", .expected = "dev (0)"},
      {.name = "broken JSON", .info = R"({"CFBundleShortVersionString": )", .expected = "dev (0)"},
      {.name = "no dictionary", .info = std::nullopt, .expected = "dev (0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so the file of an earlier case cannot be read by the one that
    // has none.
    ScratchFolder folder;
    const fs::path bundle = folder.path() / "Solvane.app";
    fs::create_directories(bundle / "Contents");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before versionOf opens the file.
    if (c.info) std::ofstream(bundle / "Contents" / "Info.json") << *c.info;
    EXPECT_EQ(PallisAppInfo::versionOf(bundle), c.expected);
  }
  // Installed, the info dictionary lies flat in the private folder beside the programs.
  ScratchFolder installed;
  const fs::path privateFolder = installed.path() / "usr/lib/solvane";
  fs::create_directories(privateFolder);
  std::ofstream(privateFolder / "Info.json")
      << R"({"CFBundleShortVersionString": "1.2.0", "CFBundleVersion": "9"})";
  EXPECT_EQ(PallisAppInfo::versionOf(privateFolder), "1.2.0 (9)");
  // The test program runs outside a bundle.
  EXPECT_EQ(test_support::sampleAppInfo().version(), "dev (0)");
}

TEST(PallisAppInfoTest, ProblemReportDecodesToItsSubjectAndBody) {
  struct Case {
    bool vietnamese;
    std::string subject;
    std::string body;
  };
  // Passed in rather than asked of the machine, so the expected body is the same wherever the test
  // runs.
  const std::string system = "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64";
  const std::vector<Case> cases{
      {.vietnamese = false,
       .subject = "Solvane 1.0.0 (12) — problem report",
       .body = "What happened?\n\n\nWhat did you expect?\n\n\n—\nSolvane 1.0.0 (12) · " + system +
               " · Intel\nTip: attach the log file (Settings › About › Show Logs in File Manager)."},
      {.vietnamese = true,
       .subject = "Solvane 1.0.0 (12) — báo lỗi",
       .body = "Chuyện gì đã xảy ra?\n\n\nBạn mong app làm gì?\n\n\n—\nSolvane 1.0.0 (12) · " + system +
               " · Intel\nMẹo: đính kèm file log (Cài đặt › Giới thiệu › Mở thư mục log)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vietnamese);
    const QUrl url = test_support::sampleAppInfo().problemReportURL("1.0.0 (12)", system, c.vietnamese);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "support@fennick.com");
    const auto items = QUrlQuery(url).queryItems();
    // Must stop here on failure, since the next lines index both items. Their order matters as
    // well: the encoded form below begins with the subject.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[1].first, "body");
    EXPECT_EQ(decoded(url, "subject"), c.subject);
    EXPECT_EQ(decoded(url, "body"), c.body);
    // Plain ASCII on the wire: blanks, line feeds and every other letter percent-encoded.
    const QByteArray wire = url.toEncoded();
    // Blanks must be %20 and not a plus, which a mail program may show as it stands. The brackets
    // of "(12)" become %28 and %29, and the long dash becomes its three UTF-8 bytes.
    EXPECT_TRUE(
        wire.startsWith("mailto:support@fennick.com?subject=Solvane%201.0.0%20%2812%29%20%E2%80%94%20"))
        << wire.toStdString();
    // Works whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // first comparison, or too large and fails the second.
    for (char c : wire) EXPECT_TRUE(c > ' ' && c < 0x7F) << wire.toStdString();
  }
}

TEST(PallisAppInfoTest, NothingInTheReportOpensAnotherQueryItem) {
  PallisAppInfo info = test_support::sampleAppInfo();
  // Left unescaped, the & would end the subject after "A" and begin a body item of its own. The
  // count of two and the exact texts below show that the name stays in one piece.
  info.appName = "A&body=evil+x";
  const QUrl url = info.problemReportURL("1.0 (1)", "OS=1&x", false);
  ASSERT_EQ(QUrlQuery(url).queryItems().size(), 2);
  EXPECT_EQ(decoded(url, "subject"), "A&body=evil+x 1.0 (1) — problem report");
  EXPECT_NE(decoded(url, "body").find("A&body=evil+x 1.0 (1) · OS=1&x · Intel\n"), std::string::npos);
}

TEST(UpdaterModelTest, LinuxHasNoUpdates) {
  UpdaterModel model;
  EXPECT_FALSE(model.isAvailable());
  EXPECT_FALSE(model.canCheckForUpdates());
  EXPECT_FALSE(model.automaticallyChecks());
  int announced = 0;
  QObject::connect(&model, &UpdaterModel::changed, [&] { ++announced; });
  // The write is announced but does not stick: a view that reads the setting again on the signal
  // still gets false.
  model.setAutomaticallyChecks(true);
  EXPECT_EQ(announced, 1) << "writing the setting tells the views to look again";
  EXPECT_FALSE(model.automaticallyChecks());
  model.checkForUpdates();
  // The count stays at 1, so asking for a check neither starts anything the views could see nor
  // signals a change.
  EXPECT_EQ(announced, 1);
  EXPECT_FALSE(model.canCheckForUpdates());
}

}  // namespace
}  // namespace solvane
