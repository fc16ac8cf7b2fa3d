// Writes pictures of the menu and the two panels, in English and Vietnamese, light and dark, into
// <build>/screenshots for a person to look at.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <filesystem>

#include "app/app_icon.h"
#include "app/menu_content.h"
#include "app/tests/app_test_support.h"
#include "app/warning_panel.h"
#include "interface/fenn_theme.h"

namespace solvane {
namespace {

using std::chrono::seconds;
using testing::kNow;
using testing::ModelHarness;
using testing::settle;

namespace fs = std::filesystem;

// Polishes first, since style and font decide the size hint, then resizes to that hint because
// adjustSize() holds a top-level widget to two thirds of the screen.
void save(QWidget& widget, const fs::path& file) {
  widget.ensurePolished();
  widget.adjustSize();
  widget.resize(widget.sizeHint());
  QImage image = widget.grab().toImage();
  EXPECT_FALSE(image.isNull()) << file;
  EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
  EXPECT_GT(fs::file_size(file), 0u) << file;
}

// Two palettes by two languages give four passes, each with a model of its own, and names such as
// menu-vi-dark.png.
TEST(ScreenshotsTest, WritesTheMenuAndThePanels) {
  const fs::path folder = fs::path(SOLVANE_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  const QPalette original = QApplication::palette();
  // As the app's main sets it: the welcome panel shows it.
  QApplication::setWindowIcon(appIcon());
  for (bool dark : {false, true}) {
    for (bool vietnamese : {false, true}) {
      // The palette is set before this pass builds its menu and panels, so they take their colours
      // from it.
      QApplication::setPalette(fennPalette(dark ? FennAppearanceName::dark : FennAppearanceName::light));
      const std::string suffix = std::string(vietnamese ? "vi" : "en") + "-" + (dark ? "dark" : "light") + ".png";
      ModelHarness harness;
      harness.agent = {true, true};
      auto model = harness.make(vietnamese, false);
      model->start(120, std::nullopt, false, true);
      // 45 * 60 = 2700 seconds from kNow, inside the 120 minutes that the session runs.
      model->engine().schedule(PowerAction::shutdown, kNow + seconds(45 * 60), kNow);

      QMenu menu;
      buildMenuContent(menu, *model, std::nullopt, {});
      save(menu, folder / ("menu-" + suffix));
      for (QAction* action : menu.actions()) {
        // The symbol picks the submenu in either language, where its title would not.
        if (action->menu() && action->property("symbol") == "sun.max") save(*action->menu(), folder / ("menu-keep-awake-" + suffix));
      }

      model->warning().show(PowerAction::sleep, kNow + seconds(45), model.get());
      ASSERT_NE(model->warning().panel(), nullptr);
      save(*model->warning().panel()->window(), folder / ("warning-" + suffix));

      // The welcome panel opens after a delay, so it is asked for only once the pending events
      // have run.
      settle();
      ASSERT_NE(model->welcomePanel(), nullptr);
      save(*model->welcomePanel(), folder / ("welcome-" + suffix));

      // The model goes before the next pass, and settle() runs what its end has left in the event
      // queue.
      model.reset();
      settle();
    }
  }
  QApplication::setPalette(original);
}

}  // namespace
}  // namespace solvane
