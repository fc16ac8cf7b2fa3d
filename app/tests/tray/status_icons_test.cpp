// The tray's status icons as a panel shows them: the theme's pictures the build installs, drawn by a
// host at its own size and in its own colours, and the pixmaps for hosts that do not find them.
#include "app/tray/status_icons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <filesystem>
#include <fstream>

#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

struct Panel {
  const char* label;
  QColor background;
  QColor foreground;
};
const Panel kPanels[] = {{"dark panel", QColor(0x24, 0x24, 0x24), QColor(0xee, 0xee, 0xee)},
                         {"light panel", QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36)}};

// As a host draws a symbolic icon: the picture at its size, filled with the panel's text colour.
QImage onPanel(const QIcon& icon, int side, const Panel& panel) {
  QImage glyph =
      icon.pixmap(QSize(side, side)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  {
    QPainter p(&glyph);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(glyph.rect(), panel.foreground);
  }
  QImage shown(side, side, QImage::Format_RGB32);
  shown.fill(panel.background);
  QPainter p(&shown);
  p.drawImage(QRect(0, 0, side, side), glyph);
  return shown;
}

// Pixels whose brightness differs by more than a quarter of the range.
int differingPixels(const QImage& a, const QImage& b) {
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64) ++count;
    }
  }
  return count;
}

class StatusIconsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    searchPaths_ = QIcon::themeSearchPaths();
    theme_ = QIcon::themeName();
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(searchPaths_);
    QIcon::setThemeName(theme_);
  }
  // The icon theme the build wrote, laid out by the system's hicolor index as where it is installed.
  static void useBuiltTheme() {
    QIcon::setThemeSearchPaths({QStringLiteral(SOLVANE_ICON_THEMES), QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
  }

 private:
  QStringList searchPaths_;
  QString theme_;
};

// The installed pictures, looked up by name and drawn at a panel's sizes: each state differs from
// the others in shape, on a dark panel and a light one.
TEST_F(StatusIconsTest, TheThemesPicturesDifferAtPanelSizes) {
  ASSERT_TRUE(std::filesystem::is_directory(SOLVANE_ICON_THEMES "/hicolor/scalable/status"));
  useBuiltTheme();
  for (int side : {16, 22}) {
    for (const Panel& panel : kPanels) {
      SCOPED_TRACE(std::to_string(side) + " px, " + panel.label);
      std::vector<QImage> shown;
      for (StatusIcon icon : kStatusIcons) {
        const QIcon themed = QIcon::fromTheme(QString::fromStdString(statusIconName(icon)));
        ASSERT_FALSE(themed.isNull()) << statusIconName(icon);
        shown.push_back(onPanel(themed, side, panel));
      }
      // More than an eighth of the square: a shape, not a dot.
      const int enough = side * side / 8;
      EXPECT_GT(differingPixels(shown[0], shown[1]), enough) << "idle and awake";
      EXPECT_GT(differingPixels(shown[0], shown[2]), enough) << "idle and awake with the display on";
      EXPECT_GT(differingPixels(shown[1], shown[2]), enough) << "awake with and without the display";
    }
  }
}

// With the theme the tray icon carries the name a host looks up; without it (a build run from its
// folder) pixmaps alone. Both ways the pixmaps are there, idle and awake told apart.
TEST_F(StatusIconsTest, TheTrayIconIsNamedOnlyWhereTheThemeHasIt) {
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "theme installed" : "no theme");
    if (themed) {
      useBuiltTheme();
    } else {
      QIcon::setThemeSearchPaths({QStringLiteral("/usr/share/icons")});
    }
    for (bool dark : {false, true}) {
      const QIcon idle = statusTrayIcon(StatusIcon::idle, dark);
      const QIcon awake = statusTrayIcon(StatusIcon::awake, dark);
      EXPECT_EQ(idle.name().toStdString(), themed ? statusIconName(StatusIcon::idle) : "");
      for (int side : {16, 22}) {
        ASSERT_TRUE(idle.availableSizes().contains(QSize(side, side)));
        const Panel& panel = kPanels[dark ? 0 : 1];
        QImage a(side, side, QImage::Format_RGB32), b(side, side, QImage::Format_RGB32);
        a.fill(panel.background);
        b.fill(panel.background);
        QPainter(&a).drawPixmap(0, 0, idle.pixmap(QSize(side, side)));
        QPainter(&b).drawPixmap(0, 0, awake.pixmap(QSize(side, side)));
        EXPECT_GT(differingPixels(a, b), side * side / 8) << side << " px";
      }
    }
  }
}

// The battery's symbolic names by tens, and a name only where the theme has the picture.
TEST_F(StatusIconsTest, TheBatteryGoesByTheSymbolicThemesLevelNames) {
  struct Case {
    int64_t percent;
    bool charging;
    bool pluggedIn;
    const char* name;
  };
  for (const Case& c : {Case{0, false, false, "battery-level-0-symbolic"},
                        Case{44, false, false, "battery-level-40-symbolic"},
                        Case{45, true, true, "battery-level-50-charging-symbolic"},
                        Case{97, false, false, "battery-level-100-symbolic"},
                        Case{100, false, true, "battery-level-100-charged-symbolic"}}) {
    BatterySnapshot snapshot;
    snapshot.hasBattery = true;
    snapshot.percent = c.percent;
    snapshot.isCharging = c.charging;
    snapshot.isPluggedIn = c.pluggedIn;
    EXPECT_EQ(batteryIconName(snapshot), c.name) << c.percent << "%";
  }

  test_support::ScratchFolder themes;
  const std::filesystem::path status = themes.path() / "hicolor" / "scalable" / "status";
  std::filesystem::create_directories(status);
  std::ofstream(status / "battery-level-50-symbolic.svg") << statusIconSvg(StatusIcon::idle);
  QIcon::setThemeSearchPaths(
      {QString::fromStdString(themes.path().string()), QStringLiteral("/usr/share/icons")});
  QIcon::setThemeName(QStringLiteral("hicolor"));
  QIcon pixmaps;
  pixmaps.addPixmap(QPixmap(16, 16));
  EXPECT_EQ(namedTrayIcon("battery-level-50-symbolic", pixmaps).name(), "battery-level-50-symbolic");
  const QIcon unnamed = namedTrayIcon("battery-level-60-symbolic", pixmaps);
  EXPECT_TRUE(unnamed.name().isEmpty());
  EXPECT_TRUE(unnamed.availableSizes().contains(QSize(16, 16)));
}

}  // namespace
}  // namespace solvane
