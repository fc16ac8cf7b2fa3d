/*
 * Checks the primary button, the badge icon, the hero header and the status banner, from the
 * values they are drawn with to the painted result. Look and size functions are called directly
 * with fixed themes, while the widget tests install a theme on a window and grab an image of it.
 * Pixel checks read the theme or a second image for comparison, because the machine's own settings
 * can change what is painted. The last test draws the components together under four appearances,
 * saves the pictures and restores the application palette.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "interface/fenn_banner.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_primary_button.h"
#include "interface/fenn_theme.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

// Built before main runs, so making a brand must not depend on a QApplication. The two themes sit
// at opposite ends, plain light against dark with high contrast, and tests that use them do not
// depend on the machine's appearance.
const FennResolved kLight{.brand = FennBrands::orvent()};
const FennResolved kDarkHighContrast{.brand = FennBrands::orvent(), .dark = true, .highContrast = true};

TEST(FennPrimaryButtonTest, Looks) {
  FennPrimaryLook enabled = fennPrimaryLook(kLight, {});
  EXPECT_EQ(enabled.text, QColor(Qt::white));
  // The fill is optional, so the test must stop here before the next line dereferences an empty
  // one.
  ASSERT_TRUE(enabled.fill);
  EXPECT_EQ(*enabled.fill, kLight.fill());
  EXPECT_FALSE(enabled.border);
  EXPECT_EQ(enabled.opacity, 1);

  EXPECT_EQ(fennPrimaryLook(kLight, {.pressed = true}).opacity, 0.85);

  FennPrimaryLook disabled = fennPrimaryLook(kLight, {.enabled = false});
  EXPECT_EQ(disabled.text, kLight.secondary());
  // A disabled button has no brand fill and carries its colour in disabledFill instead, so code
  // that paints from a look has to test fill before using it.
  EXPECT_FALSE(disabled.fill);
  // The share is taken of the secondary colour's own alpha, so a translucent secondary gives an
  // even fainter fill.
  EXPECT_NEAR(disabled.disabledFill.alphaF(), kLight.secondary().alphaF() * 0.18, 0.01);

  // High contrast: a solid fill, and the border stays on a disabled button.
  FennPrimaryLook strong = fennPrimaryLook(kDarkHighContrast, {});
  ASSERT_TRUE(strong.fill);
  EXPECT_TRUE(strong.fill->solid);
  EXPECT_EQ(strong.fill->end.hex(), "#1E625A");
  ASSERT_TRUE(fennPrimaryLook(kDarkHighContrast, {.enabled = false}).border);
  EXPECT_NEAR(fennPrimaryLook(kDarkHighContrast, {.enabled = false}).border->alphaF(),
              kDarkHighContrast.primary().alphaF() * 0.6, 0.01);
}

// Both cases fit 40 of extra width, and 18 of extra height with a minimum of 34: 20 + 18 gives 38,
// while 14 + 18 gives 32 and is raised to 34.
TEST(FennPrimaryButtonTest, Size) {
  EXPECT_EQ(fennPrimarySize(QSizeF(50, 14)), QSizeF(90, 34));
  EXPECT_EQ(fennPrimarySize(QSizeF(50, 20)), QSizeF(90, 38));
}

TEST(FennPrimaryButtonTest, DisabledReason) {
  int clicks = 0;
  // A reason is enough to disable the button and to create the label that shows it. No separate
  // enabled flag is passed.
  FennPrimaryButton withReason("Open", {.disabledReason = "Needs a battery"}, [&] { ++clicks; });
  EXPECT_FALSE(withReason.button()->isEnabled());
  ASSERT_NE(withReason.reasonLabel(), nullptr);
  EXPECT_EQ(withReason.reasonLabel()->text(), "Needs a battery");
  // Qt ignores click() on a disabled button, so the action must not have run.
  withReason.button()->click();
  EXPECT_EQ(clicks, 0);

  FennPrimaryButton plain("Open", {.systemImage = "power", .fullWidth = true}, [&] { ++clicks; });
  EXPECT_TRUE(plain.button()->isEnabled());
  EXPECT_EQ(plain.reasonLabel(), nullptr);
  // The counter is shared with the first button and still at 0, so a count of 1 belongs to this
  // click alone.
  plain.button()->click();
  EXPECT_EQ(clicks, 1);
}

TEST(FennPrimaryButtonTest, PaintsTheBrandFill) {
  QWidget root;
  FennTheme::install(&root, FennBrands::orvent());
  auto* layout = new QVBoxLayout(&root);
  auto* button = new QPushButton("Sleep Now", &root);
  FennPrimaryButtonStyle::apply(button, false);
  layout->addWidget(button);
  root.resize(200, 80);
  EXPECT_GE(button->sizeHint().height(), 34);
  // grab paints the button into an image without the window being shown.
  QImage shot = button->grab().toImage();
  const FennResolved theme = FennTheme::resolve(button);
  // Just inside the left edge and halfway down, the point misses the rounded corners and the
  // centred label, so it shows the fill.
  QColor middleLeft = shot.pixelColor(4, shot.height() / 2);
  QColor start = fennColor(theme.palette().fillStart), end = fennColor(theme.palette().fillEnd);
  // The theme is resolved from the live widget and may be high contrast on some machines. The fill
  // is then one solid colour, the end stop, and can be matched exactly.
  if (theme.highContrast) {
    EXPECT_EQ(middleLeft.rgb(), end.rgb());
  } else {
    // Somewhere between the two gradient stops of the brand, not the platform's button colour.
    EXPECT_LE(std::abs(middleLeft.green() - (start.green() + end.green()) / 2), 20);
    EXPECT_LE(std::abs(middleLeft.red() - start.red()), 20);
  }
}

// Keyboard focus shows as a ring inside the edge, in the text colour, only while enabled.
TEST(FennPrimaryButtonTest, ShowsTheKeyboardFocus) {
  EXPECT_EQ(fennPrimaryLook(kLight, {}).focusRing, std::nullopt);
  EXPECT_EQ(fennPrimaryLook(kLight, {.focused = true}).focusRing, QColor(Qt::white));
  // Being disabled wins over being focused.
  EXPECT_EQ(fennPrimaryLook(kLight, {.enabled = false, .focused = true}).focusRing, std::nullopt);

  QWidget root;
  FennTheme::install(&root, FennBrands::orvent());
  auto* layout = new QVBoxLayout(&root);
  auto* other = new QPushButton("Cancel", &root);
  auto* button = new QPushButton("Sleep Now", &root);
  FennPrimaryButtonStyle::apply(button, false);
  layout->addWidget(other);
  layout->addWidget(button);
  root.show();
  root.activateWindow();
  // A widget gets keyboard focus only in an active window, so without this wait the focus check
  // below could fail for reasons unrelated to the button.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
  // Focus is parked on the other button first, so that the first image is certain to show this one
  // unfocused.
  other->setFocus();
  const QImage without = button->grab().toImage();
  button->setFocus();
  ASSERT_TRUE(button->hasFocus());
  const QImage with = button->grab().toImage();
  // Shows that focus changes something in the picture. The pixel check below shows that the change
  // is where the ring belongs.
  EXPECT_NE(with, without);
  // On the ring, halfway down the leading side: white where the fill was.
  const int x = static_cast<int>(FennPrimaryLook::focusInset + 0.5);
  // The column is focusInset rounded to the nearest whole pixel, and the same point is read from
  // both images.
  const QColor ring = with.pixelColor(x, with.height() / 2);
  // Lightness runs from 0 to 255, so a rise of more than 60 is well beyond what antialiasing noise
  // would explain.
  EXPECT_GT(ring.lightness(), without.pixelColor(x, without.height() / 2).lightness() + 60)
      << ring.name().toStdString();
}

TEST(FennBadgeIconTest, Geometry) {
  FennBadgeGeometry geometry = fennBadgeGeometry(40);
  // Both measures grow with the badge: 18.4 is 0.46 of 40 and 10.4 is 0.26 of 40.
  EXPECT_DOUBLE_EQ(geometry.symbolSize, 18.4);
  EXPECT_DOUBLE_EQ(geometry.cornerRadius, 10.4);
  FennBadgeIcon badge("moon.zzz.fill", 40);
  EXPECT_EQ(badge.size(), QSize(40, 40));
  // Starts transparent and is rendered without the window background, so a clear corner pixel can
  // only mean that the badge did not paint there.
  QImage shot(40, 40, QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::transparent);
  badge.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);  // the rounded corner is left out
  // A symbol of 18.4 centred in 40 starts at about 10.8, so row 3 shows the badge's background and
  // not the symbol.
  EXPECT_EQ(shot.pixelColor(20, 3).alpha(), 255);
}

TEST(FennHeroTest, IconChoice) {
  // The app icon wins when both are asked for, and a symbol on its own gives a badge.
  EXPECT_EQ(fennHeroIcon({.systemImage = "sun.max", .appIcon = true}), FennHeroIcon::app);
  EXPECT_EQ(fennHeroIcon({.appIcon = true}), FennHeroIcon::app);
  EXPECT_EQ(fennHeroIcon({.systemImage = "sun.max"}), FennHeroIcon::badge);
  EXPECT_EQ(fennHeroIcon({}), FennHeroIcon::none);
  // A size alone does not ask for an icon, so icon() is null and callers have to check it.
  FennHero none("Title", std::nullopt, {.size = 40});
  EXPECT_EQ(none.icon(), nullptr);
  FennHero app("Title", "Sub", {.systemImage = "sun.max", .appIcon = true, .size = 40});
  // The cast gives null both for a missing icon and for one of another type, so this covers the
  // two mistakes at once.
  EXPECT_NE(dynamic_cast<FennAppIcon*>(app.icon()), nullptr);
}

// The label is the kind's word, a colon, the title, a full stop and a space, then the detail if
// there is one. Info with "Saved" and "More here." gives "Info: Saved. More here.". Without a
// detail the space after the full stop stays, so the expected strings end in it.
TEST(FennBannerTest, Labels) {
  struct Case {
    FennStatusKind kind;
    std::optional<std::string> detail;
    // Switches the kind's word alone. The title and the detail appear as the caller passed them.
    bool vietnamese;
    std::string label;
  };
  const std::vector<Case> cases{
      {.kind = FennStatusKind::info,
       .detail = "More here.",
       .vietnamese = false,
       .label = "Info: Saved. More here."},
      {.kind = FennStatusKind::warning,
       .detail = std::nullopt,
       .vietnamese = false,
       .label = "Warning: Saved. "},
      {.kind = FennStatusKind::error, .detail = std::nullopt, .vietnamese = true, .label = "Lỗi: Saved. "},
      {.kind = FennStatusKind::success,
       .detail = std::nullopt,
       .vietnamese = false,
       .label = "Done: Saved. "},
      {.kind = FennStatusKind::success, .detail = "x", .vietnamese = true, .label = "Xong: Saved. x"},
      {.kind = FennStatusKind::info,
       .detail = std::nullopt,
       .vietnamese = true,
       .label = "Thông tin: Saved. "},
      {.kind = FennStatusKind::warning,
       .detail = std::nullopt,
       .vietnamese = true,
       .label = "Chú ý: Saved. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(fennBannerLabel(c.kind, "Saved", c.detail, c.vietnamese), c.label);
  }
}

TEST(FennBannerTest, Looks) {
  FennBannerLook success =
      fennBannerLook({.brand = FennBrands::fennick(), .dark = true}, FennStatusKind::success);
  EXPECT_EQ(success.colour.hex(), "#5FD07A");
  // High contrast raises the border from 0.35 to 0.9. The four kinds also have different symbols,
  // so a status can be told apart without its colour.
  EXPECT_EQ(success.borderAlpha, 0.35);
  EXPECT_EQ(success.symbol, "checkmark.circle.fill");
  FennBannerLook error = fennBannerLook(kDarkHighContrast, FennStatusKind::error);
  EXPECT_EQ(error.borderAlpha, 0.9);
  EXPECT_EQ(error.symbol, "xmark.octagon.fill");
  EXPECT_EQ(fennBannerLook(kLight, FennStatusKind::warning).symbol, "exclamationmark.triangle.fill");
  EXPECT_EQ(fennBannerLook(kLight, FennStatusKind::info).symbol, "info.circle.fill");
}

TEST(FennBannerTest, ButtonOnlyWithTitleAndAction) {
  int calls = 0;
  // A banner gets a button only when it has both a title for it and something to run. Either one
  // alone leaves button() null, as the two temporary banners below show.
  FennBanner both(FennStatusKind::info, "T", {.actionTitle = "Fix", .action = [&] { ++calls; }});
  ASSERT_NE(both.button(), nullptr);
  both.button()->click();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FennBanner(FennStatusKind::info, "T", {.actionTitle = "Fix"}).button(), nullptr);
  EXPECT_EQ(FennBanner(FennStatusKind::info, "T", {.action = [] {}}).button(), nullptr);
  EXPECT_FALSE(both.accessibleName().isEmpty());
}

// Every component in the product's brand, light and dark, plain and high contrast, for a person to
// look at.
TEST(FennComponentsTest, WritesPicturesToLookAt) {
  // Kept for the end of the test, because the appearance override reaches beyond the windows made
  // here.
  const QPalette original = QApplication::palette();
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(SOLVANE_BINARY_DIR "/components")));
  for (const char* file : {"light", "dark", "light-hc", "dark-hc"}) {
    SCOPED_TRACE(file);
    test_support::ScopedEnvironment appearance("PALLIS_APPEARANCE", file);
    // Called after the variable is set and before the window exists, so the components are built
    // under the chosen appearance.
    FennAppearance::applyOverride();
    QWidget root;
    FennTheme::install(&root, FennBrands::orvent());
    auto* column = new QVBoxLayout(&root);
    column->addWidget(new FennHero("Solvane", "Keeps your computer awake.",
                                   {.systemImage = "sun.max.fill", .size = 48}, &root));
    // Has no parent until it joins the column, so root is passed to the badges as their parent,
    // and they go away with it after each pass.
    auto* badges = new QHBoxLayout;
    for (const char* symbol :
         {"moon.zzz.fill", "power", "sun.max.fill", "battery.25percent", "battery.100percent.bolt"}) {
      badges->addWidget(new FennBadgeIcon(symbol, 40, &root));
    }
    column->addLayout(badges);
    auto* buttons = new QHBoxLayout;
    auto* primary = new QPushButton("Sleep Now", &root);
    FennPrimaryButtonStyle::apply(primary, false);
    buttons->addWidget(primary);
    // No action is needed here, as the reason keeps the button disabled.
    buttons->addWidget(
        new FennPrimaryButton("Open at Login", {.disabledReason = "Not available here"}, nullptr, &root));
    column->addLayout(buttons);
    column->addWidget(
        new FennPrimaryButton("Shut Down Now", {.systemImage = "power", .fullWidth = true}, [] {}, &root));
    column->addWidget(new FennBanner(FennStatusKind::info, "Connected",
                                     {.detail = "Claude Code can reach Solvane."}, &root));
    column->addWidget(new FennBanner(FennStatusKind::warning, "Battery low",
                                     {.actionTitle = "Settings", .action = [] {}}, &root));
    column->addWidget(new FennBanner(FennStatusKind::error, "Could not write the file",
                                     {.detail = "Permission denied."}, &root));
    column->addWidget(new FennBanner(FennStatusKind::success, "Saved", {}, &root));
    // The width is fixed for all four pictures, and the height is whatever the layout asks for.
    // The window is never shown, since grab can paint it hidden.
    root.resize(440, root.sizeHint().height());
    QApplication::sendPostedEvents();
    // save reports failure through its result, so a picture that could not be written fails the
    // test under the traced appearance name.
    EXPECT_TRUE(
        root.grab().save(QStringLiteral(SOLVANE_BINARY_DIR "/components/components-") + file + ".png"));
  }
  // Puts back the palette for tests that run later in the same process, then lets any events
  // queued by the change run out.
  QApplication::setPalette(original);
  QApplication::sendPostedEvents();
}

}  // namespace
}  // namespace solvane
