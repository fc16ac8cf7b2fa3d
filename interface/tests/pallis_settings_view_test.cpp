/*
 * Builds the whole settings window around a sample app, a recording desktop and a plain label as
 * its General view, then checks its tabs, languages, size and layout. In each test the updater and
 * the desktop are declared before the view, so they are destroyed after it; the view hands back a
 * reference to that very updater. The two tests about size and layout also show the window.
 */
#include "interface/pallis_settings_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <string>
#include <vector>

#include "interface/about_view.h"
#include "interface/connect_ai_view.h"
#include "interface/pallis_form.h"
#include "interface/testing/settings_testing.h"
#include "interface/updater_model.h"

namespace solvane {
namespace {

TEST(PallisSettingsViewTest, ThreeTabsAndOneTitleInEitherLanguage) {
  struct Case {
    bool vietnamese;
    std::vector<std::string> labels;
    std::string title;
  };
  const std::vector<Case> cases{
      {.vietnamese = false, .labels = {"General", "AI", "About"}, .title = "Solvane Settings"},
      {.vietnamese = true, .labels = {"Chung", "AI", "Giới thiệu"}, .title = "Cài đặt Solvane"},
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
    // Comparing the whole list also pins the number of tabs and their order, which the fixed
    // indexes 0, 1 and 2 rely on.
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(view.tabs()->widget(0), view.general());
    EXPECT_NE(dynamic_cast<ConnectAIView*>(view.tabs()->widget(1)), nullptr);
    EXPECT_NE(dynamic_cast<AboutView*>(view.tabs()->widget(2)), nullptr);
    EXPECT_EQ(view.windowTitle().toStdString(), c.title);
  }
}

TEST(PallisSettingsViewTest, TheGeneralViewIsBuiltOnceAndTheSizeAndTitleNeverChange) {
  UpdaterModel updater;
  test_support::RecordingDesktop desktop;
  int built = 0;
  PallisSettingsView view(
      test_support::sampleAppInfo(), updater,
      [&] {
        // Counts the calls of the factory, which must stay at one however often the tabs change.
        ++built;
        return new QLabel(QStringLiteral("general"));
      },
      desktop.make(false, "/opt/Solvane.app"));
  view.show();
  // Leaves General, comes back to it and leaves again, so a view rebuilt on return would raise the
  // count.
  for (int tab : {1, 2, 0, 2}) {
    SCOPED_TRACE(tab);
    view.tabs()->setCurrentIndex(tab);
    view.update();
    // adjustSize() fits a freely sizable window to its contents; the window's size must hold
    // against it on each tab.
    view.adjustSize();
    EXPECT_EQ(view.size(), QSize(560, 460));
    EXPECT_EQ(view.windowTitle(), "Solvane Settings");
  }
  // This emits changed(), which must not make the window build the General view again.
  updater.setAutomaticallyChecks(true);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(&view.updater(), &updater);
}

// The About tab at the window's default size shows its last section's header without scrolling, in
// GNOME's interface font size (11 points).
TEST(PallisSettingsViewTest, TheAboutTabShowsLegalWithoutScrolling) {
  const QFont original = QApplication::font();
  QFont gnome = original;
  gnome.setPointSizeF(11);
  QApplication::setFont(gnome);
  for (const auto& [vietnamese, legal] : {std::pair{false, "Legal"}, std::pair{true, "Pháp lý"}}) {
    SCOPED_TRACE(legal);
    UpdaterModel updater;
    test_support::RecordingDesktop desktop;
    PallisSettingsView view(
        test_support::sampleAppInfo(), updater, [] { return new QLabel(QStringLiteral("general")); },
        desktop.make(vietnamese, "/opt/Solvane.app"));
    view.show();
    view.tabs()->setCurrentIndex(2);
    QCoreApplication::processEvents();  // the tab's layout
    auto* about = dynamic_cast<AboutView*>(view.tabs()->currentWidget());
    ASSERT_NE(about, nullptr);
    auto* form = about->findChild<PallisForm*>();
    ASSERT_NE(form, nullptr);
    QLabel* header = nullptr;
    for (QLabel* label : about->findChildren<QLabel*>()) {
      if (label->text() == QString::fromUtf8(legal)) header = label;
    }
    ASSERT_NE(header, nullptr);
    // The header's lower edge in the viewport's coordinates, where 0 is the visible top: a header
    // 20 px high placed at 380 ends at 400 and still passes in a viewport of 400.
    const int bottom = header->mapTo(form->viewport(), QPoint(0, header->height())).y();
    EXPECT_LE(bottom, form->viewport()->height())
        << "the header ends " << bottom << " px down a viewport of " << form->viewport()->height();
  }
  // The font belongs to the whole process, so later tests would inherit the 11 points.
  QApplication::setFont(original);
}

}  // namespace
}  // namespace solvane
