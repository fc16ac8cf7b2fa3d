/*
 * Checks the app's record of names, web pages and support address, and its privacy summary in both
 * languages, by building it with AppInfo::make() and comparing fields or looking for key phrases.
 */
#include "app/app_info.h"

#include <gtest/gtest.h>

#include <QUrlQuery>
#include <string>
#include <vector>

namespace solvane {
namespace {

TEST(AppInfoTest, TheRecordOfThisApp) {
  const PallisAppInfo info = AppInfo::make(AppLanguage(false));
  EXPECT_EQ(info.appName, "Solvane");
  EXPECT_EQ(info.cliName, "solvane");
  EXPECT_EQ(info.mcpServerName, "solvane");
  EXPECT_EQ(info.appID, "com.fennick.solvane");
  // The configured pages must be absolute web addresses.
  for (const QUrl& page : {info.privacyURL, info.websiteURL, info.termsURL}) {
    SCOPED_TRACE(page.toString().toStdString());
    EXPECT_TRUE(page.isValid());
    EXPECT_FALSE(page.isRelative());
    EXPECT_TRUE(page.scheme() == "https" || page.scheme() == "http");
    EXPECT_FALSE(page.host().isEmpty());
  }
  // The leading slash resolves against the root of the website's host, so any path in the website
  // address is dropped from the expected terms page.
  EXPECT_EQ(info.termsURL.toString(),
            info.websiteURL.resolved(QUrl(QStringLiteral("/terms.html"))).toString());
  EXPECT_FALSE(info.supportEmail.empty());
  // No colon means no scheme such as "mailto:" in front. The report link's path is compared with
  // this bare address below.
  EXPECT_EQ(info.supportEmail.find(':'), std::string::npos) << "a bare address";
  const QUrl report = info.problemReportURL("1.0.0 (1)", "Linux", false);
  EXPECT_EQ(report.path().toStdString(), info.supportEmail);
  EXPECT_EQ(info.acknowledgements, PallisAppInfo::componentAcknowledgements());
}

TEST(AppInfoTest, ThePrivacySummaryInBothLanguages) {
  struct Case {
    bool vietnamese;
    std::vector<std::string> mentions;
  };
  const std::vector<Case> cases{
      {.vietnamese = false, .mentions = {"Solvane", "collects no data", "updates", "never goes online"}},
      {.vietnamese = true, .mentions = {"Solvane", "không thu thập", "cập nhật", "không bao giờ lên mạng"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vietnamese);
    const std::string summary = AppInfo::make(AppLanguage(c.vietnamese)).privacySummary;
    // Looks for phrases and not the full text, so the summary can be reworded around them.
    for (const std::string& mention : c.mentions)
      EXPECT_NE(summary.find(mention), std::string::npos) << mention;
  }
  // Compares addresses, not contents: both calls must return the same object.
  EXPECT_EQ(&AppInfo::pallis(), &AppInfo::pallis()) << "built once";
}

}  // namespace
}  // namespace solvane
