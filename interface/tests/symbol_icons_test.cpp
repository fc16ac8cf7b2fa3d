/*
 * Renders symbols to images and judges them by their pixels: how much is drawn, in which colour,
 * and how well it stands out from a panel. The drawings are compared with each other or with the
 * placeholder for an unknown name, not with stored pictures, so a redrawn symbol needs no new
 * reference. The last test writes all the drawings on one sheet for a person to look at.
 */
#include "interface/symbol_icons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <string>

#include "interface/testing/icon_contrast.h"

namespace solvane {
namespace {

// Counts the pixels more than half opaque: each comparison adds 0 or 1, and an alpha of exactly
// 128 does not count, which leaves out the faint edges of smoothed lines.
int opaquePixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 128;
  }
  return count;
}

TEST(SymbolIconsTest, EveryKnownSymbolHasItsOwnDrawing) {
  const QImage unknown = drawnSymbol("no.such.symbol", 32, Qt::black);
  // The placeholder must itself be visible; a blank one would make the comparison in the loop
  // prove little.
  ASSERT_GT(opaquePixels(unknown), 0);
  for (std::string_view symbol : knownSymbols()) {
    SCOPED_TRACE(std::string(symbol));
    QImage image = drawnSymbol(symbol, 32, Qt::black);
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_GT(opaquePixels(image), 20);
    EXPECT_NE(image, unknown) << symbol << " falls back to the placeholder";
  }
}

TEST(SymbolIconsTest, FilledAndOutlinedVariantsDiffer) {
  for (auto [filled, outlined] : {std::pair{"sun.max.fill", "sun.max"},
                                  {"moon.zzz.fill", "moon.zzz"},
                                  {"info.circle.fill", "info.circle"}}) {
    SCOPED_TRACE(filled);
    // The same shape filled must cover more pixels than its outline, which also catches both names
    // leading to one drawing.
    EXPECT_GT(opaquePixels(drawnSymbol(filled, 48, Qt::black)),
              opaquePixels(drawnSymbol(outlined, 48, Qt::black)));
  }
}

TEST(SymbolIconsTest, ThemeNames) {
  EXPECT_EQ(freedesktopIconName("sun.max.fill"), "weather-clear-symbolic");
  EXPECT_EQ(freedesktopIconName("power"), "system-shutdown-symbolic");
  // None has two causes, a symbol without a theme counterpart and an unknown symbol, and the
  // result does not tell them apart.
  EXPECT_EQ(freedesktopIconName("sparkles"), std::nullopt);
  EXPECT_EQ(freedesktopIconName("no.such.symbol"), std::nullopt);
}

TEST(SymbolIconsTest, SymbolImageTakesTheColourAsked) {
  QIcon::setThemeName(QString());  // no theme: our drawing
  // The size is in logical pixels: 20 at a ratio of 2 gives an image 40 pixels wide and high. The
  // pixel read below is in device pixels, so x = 20 is the middle.
  QImage image = symbolImage("checkmark.circle.fill", 20, QColor(0x5F, 0xD0, 0x7A), 2);
  EXPECT_EQ(image.size(), QSize(40, 40));
  EXPECT_EQ(image.devicePixelRatio(), 2);
  QColor centreRing = image.pixelColor(20, 4);  // the top of the filled disc
  EXPECT_EQ(centreRing.rgb(), QColor(0x5F, 0xD0, 0x7A).rgb());
  EXPECT_FALSE(symbolIcon("sparkles").isNull());
}

// The panels a tray sits on: dark and light, whatever the desktop's own scheme says.
const QColor kPanels[] = {QColor(0x32, 0x32, 0x32), QColor(0x1E, 0x1E, 0x1E), QColor(0xF0, 0xF0, 0xF0),
                          QColor(0xD6, 0xD6, 0xD6), QColor(0x3D, 0x5A, 0x80)};

TEST(SymbolIconsTest, TraySymbolsReadOnDarkAndLightPanels) {
  for (const char* symbol : {"sun.min", "sun.max.fill", "sun.horizon.fill", "sparkles", "moon.zzz"}) {
    for (bool darkScheme : {false, true}) {
      const QIcon icon = traySymbolIcon(symbol, darkScheme);
      for (int side : {16, 22, 24, 32}) {
        const QImage image = icon.pixmap(QSize(side, side)).toImage();
        // QIcon may return a pixmap smaller than the one asked for, and the contrast would then be
        // measured at the wrong size.
        ASSERT_EQ(image.size(), QSize(side, side));
        for (const QColor& panel : kPanels) {
          SCOPED_TRACE(std::string(symbol) + (darkScheme ? " dark scheme " : " light scheme ") +
                       std::to_string(side) + " px on " + panel.name().toStdString());
          EXPECT_GE(test_support::contrastingShare(test_support::onPanel(image, panel), panel),
                    test_support::kReadableShare);
        }
      }
    }
  }
}

TEST(SymbolIconsTest, APlainSymbolSinksIntoAPanelOfItsOwnShade) {
  // The measure itself: the bare drawing in near-black on a dark panel is what the halo is for.
  const QImage bare = drawnSymbol("sun.min", 22, QColor(0x0D, 0x0D, 0x0D));
  const QColor panel(0x32, 0x32, 0x32);
  EXPECT_LT(test_support::contrastingShare(test_support::onPanel(bare, panel), panel),
            test_support::kReadableShare);
}

TEST(SymbolIconsTest, MenuSymbolsTakeTheMenusColour) {
  QIcon::setThemeName(QString());
  const QColor light(0xEE, 0xEE, 0xEE);
  const QImage image = symbolIcon("stop.circle", light).pixmap(QSize(32, 32)).toImage();
  EXPECT_EQ(image.pixelColor(16, 16).rgb(), light.rgb()) << "the square in the middle";
}

TEST(SymbolIconsTest, WritesOurDrawingsToLookAt) {
  const int side = 48;
  const int columns = 9;
  // Rounds up so that a last row that is partly filled still gets its place: 20 symbols give (20 +
  // 8) / 9 = 3 rows, 18 give 2.
  const int rows = (static_cast<int>(knownSymbols().size()) + columns - 1) / columns;
  QImage sheet(columns * (side + 8), rows * (side + 8), QImage::Format_ARGB32_Premultiplied);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (size_t i = 0; i < knownSymbols().size(); ++i) {
    const int column = static_cast<int>(i) % columns;
    const int row = static_cast<int>(i) / columns;
    // Each cell is 48 + 8 = 56 pixels wide, with a margin of 4 on each side. Symbol 10 lies in
    // column 1, row 1, and is drawn at (60, 60).
    painter.drawImage(QPoint(column * (side + 8) + 4, row * (side + 8) + 4),
                      drawnSymbol(knownSymbols()[i], side, Qt::black));
  }
  // Drawing must be finished before the sheet is saved.
  painter.end();
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(SOLVANE_BINARY_DIR "/symbols")));
  EXPECT_TRUE(sheet.save(QStringLiteral(SOLVANE_BINARY_DIR "/symbols/drawn-symbols.png")));
}

}  // namespace
}  // namespace solvane
