#include "interface/about_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/pallis_log.h"
#include "interface/testing/settings_testing.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

namespace fs = std::filesystem;
using test_support::ScopedEnvironment;
using test_support::ScratchFolder;

class AboutViewTest : public ::testing::Test {
 protected:
  std::unique_ptr<AboutView> make(bool vietnamese, const fs::path& bundle) {
    return std::make_unique<AboutView>(test_support::sampleAppInfo(), desktop_.make(vietnamese, bundle));
  }

  fs::path bundle(const std::string& shortVersion, const std::string& build) {
    const fs::path path = folder_.path() / "Solvane.app";
    fs::create_directories(path / "Contents");
    std::ofstream(path / "Contents" / "Info.json") << R"({"CFBundleShortVersionString": ")" << shortVersion
                                                   << R"(", "CFBundleVersion": ")" << build << "\"}";
    return path;
  }

  template <typename T = QWidget>
  static T* child(const AboutView& view, const char* name) {
    return view.findChild<T*>(QString::fromLatin1(name));
  }
  static std::string text(const AboutView& view, const char* name) {
    if (auto* label = child<QLabel>(view, name)) return label->text().toStdString();
    if (auto* button = child<QAbstractButton>(view, name)) return button->text().toStdString();
    return "<none>";
  }

  ScratchFolder folder_;
  ScopedEnvironment stateHome_{"XDG_STATE_HOME", (folder_.path() / "state").string()};
  test_support::RecordingDesktop desktop_;
  std::vector<QUrl>& opened_ = desktop_.opened;
  std::vector<std::string>& shown_ = desktop_.shown;
};

TEST_F(AboutViewTest, TheVersionComesFromTheBundle) {
  struct Case {
    const char* name;
    fs::path bundle;
    std::string version;
    std::string subjectStart;
  };
  const std::vector<Case> cases{
      {.name = "in a bundle",
       .bundle = bundle("1.2.3", "45"),
       .version = "1.2.3 (45)",
       .subjectStart = "Solvane 1.2.3 (45) — "},
      {.name = "outside a bundle",
       .bundle = folder_.path() / "build",
       .version = "dev (0)",
       .subjectStart = "Solvane dev (0) — "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    opened_.clear();
    auto view = make(false, c.bundle);
    EXPECT_EQ(text(*view, "appName"), "Solvane");
    EXPECT_EQ(text(*view, "maker"), "Fennick");
    EXPECT_EQ(text(*view, "version"), c.version);
    child<QPushButton>(*view, "reportProblem")->click();
    ASSERT_EQ(opened_.size(), 1u);
    const QString subject =
        QUrlQuery(opened_[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded);
    EXPECT_TRUE(subject.startsWith(QString::fromStdString(c.subjectStart))) << subject.toStdString();
  }
}

TEST_F(AboutViewTest, TextsInBothLanguagesAndNoUpdateControls) {
  struct Case {
    bool vietnamese;
    std::vector<std::string> headers;
    std::vector<std::pair<const char*, std::string>> texts;
    std::string subject;
    std::string tip;
  };
  const std::vector<Case> cases{
      {.vietnamese = false,
       .headers = {"Privacy", "Support", "Legal"},
       .texts = {{"privacyPolicy", "Privacy Policy"},
                 {"reportProblem", "Report a Problem…"},
                 {"showLogs", "Show Logs in File Manager"},
                 {"website", "Website"},
                 {"email", "Email support@fennick.com"},
                 {"terms", "Terms of Use & Refund Policy"},
                 {"licensesToggle", "Open-source licenses"}},
       .subject = "Solvane 1.2.3 (45) — problem report",
       .tip = "Tip: attach the log file (Settings › About › Show Logs in File Manager)."},
      {.vietnamese = true,
       .headers = {"Quyền riêng tư", "Hỗ trợ", "Pháp lý"},
       .texts = {{"privacyPolicy", "Chính sách quyền riêng tư"},
                 {"reportProblem", "Báo lỗi…"},
                 {"showLogs", "Mở thư mục log"},
                 {"website", "Trang web"},
                 {"email", "Email support@fennick.com"},
                 {"terms", "Điều khoản sử dụng & hoàn tiền"},
                 {"licensesToggle", "Giấy phép mã nguồn mở"}},
       .subject = "Solvane 1.2.3 (45) — báo lỗi",
       .tip = "Mẹo: đính kèm file log (Cài đặt › Giới thiệu › Mở thư mục log)."},
  };
  const fs::path withVersion = bundle("1.2.3", "45");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vietnamese);
    opened_.clear();
    auto view = make(c.vietnamese, withVersion);
    std::vector<std::string> headers;
    for (QLabel* header : view->findChildren<QLabel*>(QStringLiteral("header")))
      headers.push_back(header->text().toStdString());
    EXPECT_EQ(headers, c.headers);
    for (const auto& [name, expected] : c.texts) EXPECT_EQ(text(*view, name), expected) << name;
    // The terms link shows its "&" as text: no hidden Alt shortcut, and read out as written.
    auto* terms = child<QAbstractButton>(*view, "terms");
    EXPECT_TRUE(terms->shortcut().isEmpty());
    EXPECT_EQ(terms->accessibleName(), terms->text());
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
      EXPECT_FALSE(button->text().contains(QStringLiteral("pdate"))) << "no update controls without updates";
      EXPECT_FALSE(button->text().contains(QStringLiteral("cập nhật")));
    }

    child<QPushButton>(*view, "reportProblem")->click();
    ASSERT_EQ(opened_.size(), 1u);
    const QUrlQuery query(opened_[0]);
    EXPECT_EQ(opened_[0].path(), "support@fennick.com");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded).toStdString(), c.subject);
    const std::string body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).toStdString();
    EXPECT_NE(
        body.find("\n—\nSolvane 1.2.3 (45) · Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64 · Intel\n"),
        std::string::npos)
        << body;
    EXPECT_TRUE(body.ends_with(c.tip)) << body;
  }
}

TEST_F(AboutViewTest, LinksAndLogsOpenWithTheDesktop) {
  auto view = make(false, bundle("1.0.0", "1"));
  for (const char* name : {"privacyPolicy", "website", "email", "terms"})
    child<QAbstractButton>(*view, name)->click();
  std::vector<std::string> urls;
  for (const QUrl& url : opened_) urls.push_back(url.toString().toStdString());
  EXPECT_EQ(urls, (std::vector<std::string>{"https://fennick.com/solvane/privacy.html",
                                            "https://fennick.com/solvane/", "mailto:support@fennick.com",
                                            "https://fennick.com/terms.html"}));

  // Before anything was logged: the folder and the file exist by the time the file manager looks.
  const fs::path log = folder_.path() / "state/com.fennick.solvane/app.log";
  ASSERT_FALSE(fs::exists(log.parent_path()));
  child<QPushButton>(*view, "showLogs")->click();
  EXPECT_EQ(shown_, std::vector<std::string>{PallisLog::fileURL("com.fennick.solvane")});
  EXPECT_EQ(shown_[0], log.string());
  EXPECT_TRUE(fs::is_regular_file(log));
  EXPECT_EQ(fs::file_size(log), 0u);
}

TEST_F(AboutViewTest, TheLicencesOpenOnRequest) {
  auto view = make(false, bundle("1.0.0", "1"));
  view->show();
  EXPECT_EQ(view->licensesToggle()->arrowType(), Qt::RightArrow);
  EXPECT_FALSE(view->licenses()->isVisible());
  view->licensesToggle()->click();
  EXPECT_TRUE(view->licenses()->isVisible());
  EXPECT_EQ(view->licensesToggle()->arrowType(), Qt::DownArrow);
  std::vector<std::string> lines;
  for (QLabel* line : view->licenses()->findChildren<QLabel*>(QStringLiteral("acknowledgement"))) {
    lines.push_back(line->text().toStdString());
    EXPECT_TRUE(line->textInteractionFlags() & Qt::TextSelectableByMouse);
  }
  EXPECT_EQ(lines, PallisAppInfo::componentAcknowledgements());
  view->licensesToggle()->click();
  EXPECT_FALSE(view->licenses()->isVisible());
}

}  // namespace
}  // namespace solvane
