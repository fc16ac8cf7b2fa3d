#include "interface/pallis_settings_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTabWidget>
#include <string>
#include <vector>

#include "interface/about_view.h"
#include "interface/connect_ai_view.h"
#include "interface/testing/settings_testing.h"
#include "interface/updater_model.h"

namespace solvane {
namespace {

TEST(PallisSettingsViewTest, ThreeTabsInEitherLanguage) {
  struct Case {
    bool vietnamese;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases{
      {.vietnamese = false, .labels = {"General", "AI", "About"}},
      {.vietnamese = true, .labels = {"Chung", "AI", "Giới thiệu"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vietnamese);
    UpdaterModel updater;
    test_support::RecordingDesktop desktop;
    PallisSettingsView view(
        test_support::sampleAppInfo(), updater, [] { return new QLabel(QStringLiteral("general")); },
        desktop.make(c.vietnamese, "/opt/Solvane.app"));
    std::vector<std::string> labels;
    for (int i = 0; i < view.tabs()->count(); ++i) {
      labels.push_back(view.tabs()->tabText(i).toStdString());
      EXPECT_FALSE(view.tabs()->tabIcon(i).isNull());
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(view.tabs()->widget(0), view.general());
    EXPECT_NE(dynamic_cast<ConnectAIView*>(view.tabs()->widget(1)), nullptr);
    EXPECT_NE(dynamic_cast<AboutView*>(view.tabs()->widget(2)), nullptr);
    EXPECT_EQ(view.windowTitle().toStdString(), c.labels[0]);
  }
}

TEST(PallisSettingsViewTest, TheGeneralViewIsBuiltOnceAndTheSizeNeverChanges) {
  UpdaterModel updater;
  test_support::RecordingDesktop desktop;
  int built = 0;
  PallisSettingsView view(
      test_support::sampleAppInfo(), updater,
      [&] {
        ++built;
        return new QLabel(QStringLiteral("general"));
      },
      desktop.make(false, "/opt/Solvane.app"));
  view.show();
  for (int tab : {1, 2, 0, 2}) {
    SCOPED_TRACE(tab);
    view.tabs()->setCurrentIndex(tab);
    view.update();
    view.adjustSize();
    EXPECT_EQ(view.size(), QSize(560, 460));
    EXPECT_EQ(view.windowTitle(), view.tabs()->tabText(tab));
  }
  updater.setAutomaticallyChecks(true);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(&view.updater(), &updater);
}

}  // namespace
}  // namespace solvane
