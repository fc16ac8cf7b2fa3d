// The drawn app icon at the sizes the desktop entry installs: transparent outside the tile, the brand
// gradient on it, the white cup in the middle.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_icon.h"
#include "core/fenn_brand.h"
#include "interface/fenn_theme.h"
#include "platform/testing/scratch_folder.h"

namespace solvane {
namespace {

// Point (x, y) of the 100 x 100 drawing grid at the given side.
QColor pixelAt(const QImage& image, double x, double y) {
  // Scales by side / 100 and cuts off the fraction: point 14 is pixel 2 at side 16 (2.24) and
  // pixel 35 at side 256 (35.84). Coordinates must stay below 100, since 100 would fall just
  // outside the image.
  const int side = image.width();
  return image.pixelColor(static_cast<int>(x * side / 100), static_cast<int>(y * side / 100));
}

// Allows each colour channel a difference of up to 24, as the samples lie near the gradient's ends
// and not on them: 231 passes for 255, 230 does not. Only the first colour's alpha is checked, so
// the drawn pixel goes first.
bool near(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) <= 24 && std::abs(a.green() - b.green()) <= 24 &&
         std::abs(a.blue() - b.blue()) <= 24 && a.alpha() == 255;
}

TEST(AppIconTest, DrawsTheBrandTileWithTheWhiteCupAtEverySize) {
  const FennPalette& palette = FennBrands::orvent().light;
  for (int side : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(side);
    const QImage image = appIconImage(side);
    // Stops here on a wrong size, because pixelAt() takes its scale from the image's width.
    ASSERT_EQ(image.size(), QSize(side, side));
    EXPECT_EQ(pixelAt(image, 0, 0).alpha(), 0) << "outside the rounded corner";
    EXPECT_TRUE(near(pixelAt(image, 14, 14), fennColor(palette.fillStart))) << "tile near the gradient start";
    EXPECT_TRUE(near(pixelAt(image, 84, 84), fennColor(palette.fillEnd))) << "tile near the gradient end";
    EXPECT_TRUE(near(pixelAt(image, 48, 58), QColor(Qt::white))) << "the cup";
  }
}

TEST(AppIconTest, TheIconOffersEachDrawnSize) {
  const QIcon icon = appIcon();
  ASSERT_FALSE(icon.isNull());
  // Checks only the smallest and the largest size; further sizes in the icon do no harm.
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(256, 256)));
}

TEST(AppIconTest, NotificationsNameTheIconTheBuildDrewOrTheInstalledOne) {
  test_support::ScratchFolder build;
  // Only this one file is drawn, for one app ID, in an icons folder beside the bundle. The program
  // path below is just a string, and no program is created there.
  const std::filesystem::path png = build.path() / "icons/hicolor/64x64/apps/com.example.nowhere.png";
  std::filesystem::create_directories(png.parent_path());
  appIconImage(64).save(QString::fromStdString(png.string()));
  const std::string program = (build.path() / "Solvane.app/Contents/MacOS/Solvane").string();
  struct Row {
    const char* name;
    std::string appID;
    std::optional<std::string> executable;
    std::string reference;
  };
  const Row rows[] = {
      {.name = "run from the build folder",
       .appID = "com.example.nowhere",
       .executable = program,
       .reference = "file://" + png.string()},
      {.name = "no drawn icon beside the bundle",
       .appID = "com.example.elsewhere",
       .executable = program,
       .reference = "com.example.elsewhere"},
      {.name = "no program path",
       .appID = "com.example.nowhere",
       .executable = std::nullopt,
       .reference = "com.example.nowhere"},
  };
  // The first two rows share the program path and differ in the ID, so the file must match the ID
  // to be named by its address. Without a match, or without a program path, the reference is the
  // bare ID.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(appIconReference(row.appID, row.executable), row.reference);
  }
}

}  // namespace
}  // namespace solvane
