#include "app/battery_icon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>
#include <string>
#include <vector>

#include "interface/testing/icon_contrast.h"

namespace solvane {
namespace {

using Style = BatteryIcon::Style;

BatterySnapshot onBattery(int64_t percent) { return BatterySnapshot{.hasBattery = true, .percent = percent}; }
BatterySnapshot charging(int64_t percent) {
  return BatterySnapshot{.hasBattery = true, .percent = percent, .isCharging = true, .isPluggedIn = true};
}
BatterySnapshot desktop() { return BatterySnapshot{.isPluggedIn = true}; }

// The text width as the icon measures it (one point per pixel).
double textWidth(const QString& text, Style style) {
  QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  probe.setDotsPerMeterX(2835);
  probe.setDotsPerMeterY(2835);
  return QFontMetricsF(BatteryIcon::font(style), &probe).horizontalAdvance(text);
}

// How far the solid colour reaches along the icon's middle row, from the body's inner left edge.
int opaqueRun(const QImage& image, int fromX, int y) {
  int x = fromX;
  while (x < image.width() && qAlpha(image.pixel(x, y)) > 200) ++x;
  return x - fromX;
}

bool hasColour(const QImage& image, QColor colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      QColor c = image.pixelColor(x, y);
      if (c.alpha() == 255 && c.rgb() == colour.rgb()) return true;
    }
  }
  return false;
}

TEST(BatteryIconTest, ImageWidths) {
  struct Case {
    BatterySnapshot snapshot;
    Style style;
    double width;  // before rounding up to whole pixels
  };
  const double w80 = std::ceil(textWidth("80%", Style::percentInside));
  const double w50 = std::ceil(textWidth("50%", Style::percentBeside));
  const double wAC = std::ceil(textWidth("AC", Style::percentBeside));
  const std::vector<Case> cases{
      {onBattery(80), Style::percentInside, std::max(30.0, 10 + w80) + 3.5},
      {charging(80), Style::percentInside, std::max(30.0, 10 + w80 + 9) + 3.5},
      {onBattery(50), Style::percentBeside, w50 + 4 + 24 + 3.5},
      {desktop(), Style::percentBeside, wAC + 4 + 24 + 3.5},
      {onBattery(50), Style::iconOnly, 27.5},
      {charging(100), Style::iconOnly, 27.5},
  };
  for (const Case& c : cases) {
    for (qreal ratio : {1.0, 2.0}) {
      BatteryIconImage icon = BatteryIcon::image(c.snapshot, c.style, 20, TrayLook::light, ratio);
      EXPECT_EQ(icon.image.width(), static_cast<int>(std::ceil(c.width * ratio))) << rawValue(c.style);
      EXPECT_EQ(icon.image.height(), static_cast<int>(18 * ratio));
      EXPECT_EQ(icon.image.devicePixelRatio(), ratio);
    }
  }
}

TEST(BatteryIconTest, FillFollowsTheCharge) {
  // Icon style: inner rectangle from x = 3 to 22.5 (19.5 wide), y = 5.25 to 12.75 (flipped), so the
  // middle row 9 runs through the fill.
  struct Case {
    int64_t percent;
    double fill;
  };
  for (const Case& c : std::vector<Case>{{100, 19.5}, {50, 9.75}, {20, 3.9}, {0, 1.5}}) {
    QImage image = BatteryIcon::image(onBattery(c.percent), Style::iconOnly, 0, TrayLook::light, 4).image;
    int run = opaqueRun(image, 3 * 4 + 1, 9 * 4);
    EXPECT_NEAR(run / 4.0, c.fill - 0.25, 0.5) << c.percent;
  }
}

TEST(BatteryIconTest, LowIsRedAndNotATemplate) {
  struct Case {
    BatterySnapshot snapshot;
    bool isTemplate;
    std::string description;
  };
  const std::vector<Case> cases{
      {onBattery(80), true, "Battery 80%"},
      {onBattery(15), false, "Battery 15%"},
      {charging(15), true, "Battery 15%, charging"},
      {desktop(), true, "Battery AC"},
  };
  for (const Case& c : cases) {
    for (Style style : allBatteryIconStyles()) {
      for (TrayLook look : {TrayLook::light, TrayLook::dark}) {
        BatteryIconImage icon = BatteryIcon::image(c.snapshot, style, 20, look);
        EXPECT_EQ(icon.isTemplate, c.isTemplate) << c.description;
        EXPECT_EQ(icon.accessibleDescription.toStdString(), c.description);
        EXPECT_EQ(icon.image.text("Description").toStdString(), c.description);
        EXPECT_TRUE(hasColour(icon.image, BatteryIcon::colour(!c.isTemplate, look))) << c.description;
        EXPECT_FALSE(hasColour(icon.image, BatteryIcon::colour(c.isTemplate, look))) << c.description;
      }
    }
  }
  // A template icon follows the tray: dark strokes on a light tray, light strokes on a dark one.
  EXPECT_EQ(BatteryIcon::colour(false, TrayLook::light), QColor(Qt::black));
  EXPECT_EQ(BatteryIcon::colour(false, TrayLook::dark), QColor(Qt::white));
}

// The rows of the number in a tray image: ink pixels (the look's own colour, not the halo) above the
// gauge.
int digitHeight(const QImage& image, TrayLook look) {
  int top = image.height(), bottom = -1;
  for (int y = 0; y < image.height() * 2 / 3; ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      const bool ink = c.alpha() > 200 && (look == TrayLook::dark ? c.lightness() > 200 : c.lightness() < 55);
      if (ink) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return bottom < top ? 0 : bottom - top + 1;
}

TEST(BatteryIconTest, TheTrayImageStaysLegibleInASquare) {
  for (int side : {16, 22, 24, 32}) {
    for (TrayLook look : {TrayLook::light, TrayLook::dark}) {
      for (Style style : allBatteryIconStyles()) {
        for (const BatterySnapshot& snapshot : {onBattery(45), onBattery(100), charging(7), onBattery(12)}) {
          SCOPED_TRACE(std::string(rawValue(style)) + " " + std::to_string(snapshot.percent) + "% at " +
                       std::to_string(side) + " px, " + (look == TrayLook::dark ? "dark" : "light") +
                       " look");
          const QImage image = BatteryIcon::trayImage(snapshot, style, 20, look, side);
          ASSERT_EQ(image.size(), QSize(side, side));
          // Squeezing the wide icon into the square left the number about 3 pixels tall.
          if (style != Style::iconOnly && !(snapshot.percent <= 20)) {
            EXPECT_GE(digitHeight(image, look), side * 0.375);
          }
          for (const QColor& panel : {QColor(0x32, 0x32, 0x32), QColor(0xF0, 0xF0, 0xF0)}) {
            EXPECT_GE(test_support::contrastingShare(test_support::onPanel(image, panel), panel),
                      test_support::kReadableShare)
                << "on " << panel.name().toStdString();
          }
        }
      }
    }
  }
}

// Pictures of the icons for a person to look at, in <build>/battery-icons; they check nothing.
TEST(BatteryIconPictureMaker, WritesPicturesToLookAt) {
  const QString folder = QStringLiteral(SOLVANE_BINARY_DIR "/battery-icons");
  ASSERT_TRUE(QDir().mkpath(folder));
  const std::vector<std::pair<std::string, BatterySnapshot>> states{
      {"100", onBattery(100)}, {"80", onBattery(80)},         {"15-low", onBattery(15)},
      {"0", onBattery(0)},     {"45-charging", charging(45)}, {"desktop", desktop()}};
  // One contact sheet per tray look: a row per state, the three styles side by side, at 4x.
  for (TrayLook look : {TrayLook::light, TrayLook::dark}) {
    const qreal ratio = 4;
    QImage sheet(QSize(190, 24 * static_cast<int>(states.size())) * ratio,
                 QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(ratio);
    sheet.fill(look == TrayLook::light ? QColor(0xEC, 0xEC, 0xEC) : QColor(0x26, 0x26, 0x28));
    QPainter painter(&sheet);
    for (size_t row = 0; row < states.size(); ++row) {
      double x = 4;
      for (Style style : allBatteryIconStyles()) {
        BatteryIconImage icon = BatteryIcon::image(states[row].second, style, 20, look, ratio);
        const std::string name = std::string(rawValue(style)) + "-" + states[row].first +
                                 (look == TrayLook::dark ? "-dark" : "-light") + ".png";
        EXPECT_TRUE(icon.image.save(folder + "/" + QString::fromStdString(name)));
        painter.drawImage(QPointF(x, row * 24.0 + 3), icon.image);
        x += icon.image.width() / ratio + 6;
      }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(folder + (look == TrayLook::dark ? "/sheet-dark.png" : "/sheet-light.png")));
  }
  // The tray's square at 22 pixels, as panels show it, on a dark and a light panel for each look,
  // enlarged 4 times without smoothing so each pixel can be seen.
  for (TrayLook look : {TrayLook::light, TrayLook::dark}) {
    for (const QColor& panel : {QColor(0x32, 0x32, 0x32), QColor(0xF0, 0xF0, 0xF0)}) {
      QImage sheet(QSize(3 * 30 + 8, 30 * static_cast<int>(states.size()) + 8), QImage::Format_RGB32);
      sheet.fill(panel);
      QPainter painter(&sheet);
      for (size_t row = 0; row < states.size(); ++row) {
        int x = 4;
        for (Style style : allBatteryIconStyles()) {
          painter.drawImage(x, 4 + static_cast<int>(row) * 30,
                            BatteryIcon::trayImage(states[row].second, style, 20, look, 22));
          x += 30;
        }
      }
      painter.end();
      const QString name =
          QStringLiteral("/tray-22-%1-look-on-%2-panel.png")
              .arg(look == TrayLook::dark ? "dark" : "light", panel.lightness() < 128 ? "dark" : "light");
      EXPECT_TRUE(
          sheet.scaled(sheet.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(folder + name));
    }
  }
}

}  // namespace
}  // namespace solvane
