/*
 * Checks the selectable card and the plain surface behind other content, first as computed values
 * and then as live widgets. Colours and geometry come from free functions that take a theme, a
 * palette, a width or fonts, so those tests need nothing on screen. The widget tests build a small
 * window or a lone card, let pending layout events run, and then read sizes, pixels, clicks or
 * accessibility data. Fonts for the layout tests and mouse input for the click test come from the
 * helpers at the top. The last test writes pictures under several appearances, and it saves the
 * application palette first and puts it back at the end.
 */
#include "interface/fenn_card.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "interface/fenn_surface.h"
#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"
#include "platform/testing/scoped_environment.h"

namespace solvane {
namespace {

// Leaves the alpha out and upper-cases the digits, so the result can be compared with literals
// such as "#1E1E20". A translucent and an opaque white both give "#FFFFFF", which is why the tests
// check alpha separately.
std::string hexOf(const QColor& colour) { return colour.name(QColor::HexRgb).toUpper().toStdString(); }

// The card's fonts at a fixed size, so the layout does not depend on the machine's fonts setting.
FennCardFonts testFonts() {
  // The family still comes from the application and only the size is pinned, so expected heights
  // have to be worked out from font metrics and not written as pixel counts.
  QFont base = QApplication::font();
  base.setPointSizeF(10);
  return fennCardFonts(base);
}

// Takes a point in the widget's own coordinates and delivers both events before it returns, so a
// caller can read the effect on the next line. The events go straight to the given widget without
// any search for a child under the point. The widget can therefore be hidden, and it has to decide
// for itself whether the point counts as a hit.
void click(QWidget& widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // The fifth argument is the set of buttons still held after the event: the left button caused
  // the release, but none is down any more.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), widget.mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
  QApplication::sendEvent(&widget, &release);
}

TEST(FennSurfaceTest, FillIsTheControlBackgroundOpaqueOnlyWhenTransparencyIsReduced) {
  struct Case {
    const char* label;
    FennAppearanceName appearance;
    bool reduce;
    std::string rgb;
    double alpha;
  };
  const std::vector<Case> cases{
      {.label = "light",
       .appearance = FennAppearanceName::light,
       .reduce = false,
       .rgb = "#FFFFFF",
       .alpha = 0.6},
      {.label = "light, reduced",
       .appearance = FennAppearanceName::light,
       .reduce = true,
       .rgb = "#FFFFFF",
       .alpha = 1},
      {.label = "dark",
       .appearance = FennAppearanceName::dark,
       .reduce = false,
       .rgb = "#1E1E20",
       .alpha = 0.6},
      {.label = "dark high contrast, reduced",
       .appearance = FennAppearanceName::darkHighContrast,
       .reduce = true,
       .rgb = "#000000",
       .alpha = 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    QColor colour = fennSurfaceColor(fennPalette(c.appearance), c.reduce);
    EXPECT_EQ(hexOf(colour), c.rgb);
    // The alpha passes through QColor's own storage and may come back slightly rounded, so it is
    // compared with a tolerance.
    EXPECT_NEAR(colour.alphaF(), c.alpha, 0.01);
  }
}

TEST(FennSurfaceTest, FillsExactlyBehindItsContent) {
  QWidget root;
  root.setPalette(fennPalette(FennAppearanceName::light));
  auto* layout = new QVBoxLayout(&root);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new QLabel(QStringLiteral("Keeping the computer awake:"), &root);
  // The label starts as a child of root and ends up as a child of the surface, which the parent
  // check below confirms. Only the surface is then added to the layout.
  FennSurface* surface = fennSurface(content, 12);
  layout->addWidget(surface);
  root.resize(240, 80);
  root.show();
  // Showing and resizing leave layout work in the event queue. It has to run before any geometry
  // is read.
  QApplication::sendPostedEvents();

  EXPECT_EQ(surface->content(), content);
  EXPECT_EQ(content->parentWidget(), surface);
  EXPECT_EQ(content->geometry(), surface->rect());  // no padding

  // The image starts fully transparent and DrawChildren is passed without DrawWindowBackground, so
  // what is measured is the surface's own paint. With the window background drawn in, the corner
  // pixel could not prove that the corner is left clear.
  QImage shot(surface->size(), QImage::Format_ARGB32_Premultiplied);
  shot.fill(Qt::transparent);
  surface->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
  // Asks the same setting the running machine reports, since the painted alpha may be 0.6 or 1
  // depending on it. A fixed number would fail on some machines.
  const QColor expected = fennSurfaceColor(surface->palette(), fennReduceTransparency());
  EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);  // the rounded corner stays clear
  // Sampled near the right edge at half height, away from the rounded corners.
  EXPECT_NEAR(shot.pixelColor(shot.width() - 3, shot.height() / 2).alphaF(), expected.alphaF(), 0.02);
  EXPECT_NEAR(shot.pixelColor(shot.width() / 2, 1).alphaF(), expected.alphaF(), 0.02);  // reaches the edge
}

// Walks through selection, darkness and contrast as a table. Expected alphas for unselected
// borders and marks are written as a share of the theme's secondary colour, so a change to that
// colour's alpha moves the expectation with it, while a change to the share fails the test.
TEST(FennCardTest, LooksInEachAppearance) {
  struct Case {
    const char* label;
    FennResolved theme;
    bool selected;
    std::string tint;
    double backgroundAlpha;
    std::string border;
    double borderAlpha, borderWidth;
    std::string_view mark;
    double markAlpha;
    QColor subtitle;
  };
  const FennResolved light{.brand = FennBrands::orvent()};
  const FennResolved dark{.brand = FennBrands::orvent(), .dark = true};
  const FennResolved lightHighContrast{.brand = FennBrands::orvent(), .highContrast = true};
  const FennResolved darkHighContrast{.brand = FennBrands::orvent(), .dark = true, .highContrast = true};
  // Multiplies the alpha the colour already has and does not replace it: a colour at 0.5 faded by
  // 0.85 ends at 0.425. Setting 0.85 outright would give the wrong expectation for a colour that
  // is already translucent.
  auto faded = [](QColor c, double factor) {
    c.setAlphaF(static_cast<float>(c.alphaF() * factor));
    return c;
  };
  const std::vector<Case> cases{
      {.label = "selected, dark: the dark palette's tint, a 2.5 border, the check mark",
       .theme = dark,
       .selected = true,
       .tint = "#6FD08A",
       .backgroundAlpha = 0.12,
       .border = "#6FD08A",
       .borderAlpha = 1,
       .borderWidth = 2.5,
       .mark = "checkmark.circle.fill",
       .markAlpha = 1,
       .subtitle = faded(dark.primary(), 0.85)},
      {.label = "selected, light",
       .theme = light,
       .selected = true,
       .tint = "#2B7A3A",
       .backgroundAlpha = 0.12,
       .border = "#2B7A3A",
       .borderAlpha = 1,
       .borderWidth = 2.5,
       .mark = "checkmark.circle.fill",
       .markAlpha = 1,
       .subtitle = faded(light.primary(), 0.85)},
      {.label = "unselected, light",
       .theme = light,
       .selected = false,
       .tint = "#2B7A3A",
       .backgroundAlpha = 0,
       .border = "#000000",
       .borderAlpha = light.secondary().alphaF() * 0.22,
       .borderWidth = 1,
       .mark = "circle",
       .markAlpha = light.secondary().alphaF() * 0.4,
       .subtitle = light.secondary()},
      {.label = "unselected, dark high contrast: stronger border and mark, primary subtitle",
       .theme = darkHighContrast,
       .selected = false,
       .tint = "#6FD08A",
       .backgroundAlpha = 0,
       .border = "#FFFFFF",
       .borderAlpha = darkHighContrast.secondary().alphaF() * 0.7,
       .borderWidth = 1,
       .mark = "circle",
       .markAlpha = darkHighContrast.secondary().alphaF() * 0.8,
       .subtitle = faded(darkHighContrast.primary(), 0.85)},
      {.label = "selected, light high contrast",
       .theme = lightHighContrast,
       .selected = true,
       .tint = "#2B7A3A",
       .backgroundAlpha = 0.12,
       .border = "#2B7A3A",
       .borderAlpha = 1,
       .borderWidth = 2.5,
       .mark = "checkmark.circle.fill",
       .markAlpha = 1,
       .subtitle = faded(lightHighContrast.primary(), 0.85)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const FennCardLook look = fennCardLook(c.theme, c.selected);
    EXPECT_EQ(hexOf(look.tint), c.tint);
    EXPECT_NEAR(look.background.alphaF(), c.backgroundAlpha, 0.01);
    // An unselected card has a background alpha of 0, so its red, green and blue cannot be seen
    // and are not pinned down here.
    if (c.selected) {
      EXPECT_EQ(hexOf(look.background), c.tint);
    }
    EXPECT_EQ(hexOf(look.border), c.border);
    EXPECT_NEAR(look.border.alphaF(), c.borderAlpha, 0.01);
    EXPECT_EQ(look.borderWidth, c.borderWidth);
    EXPECT_EQ(look.mark, c.mark);
    EXPECT_NEAR(look.markColour.alphaF(), c.markAlpha, 0.01);
    // The mark takes the tint on a selected card. Otherwise the table fixes just its alpha, taken
    // from the secondary colour.
    if (c.selected) {
      EXPECT_EQ(hexOf(look.markColour), c.tint);
    }
    EXPECT_EQ(look.title, c.theme.primary());
    // Colour and alpha are compared apart because QColor equality includes the alpha, and a faded
    // alpha may differ by a rounding step. rgb() leaves the alpha out.
    EXPECT_EQ(look.subtitle.rgb(), c.subtitle.rgb());
    EXPECT_NEAR(look.subtitle.alphaF(), c.subtitle.alphaF(), 0.01);
  }
}

TEST(FennCardTest, TallTilesReserveTwoSubtitleLines) {
  const FennCardFonts fonts = testFonts();
  const double width = 150;
  // A height of 0 leaves no spare room, so the positions and the returned height are the card's
  // natural ones.
  const FennCardLayout one =
      fennCardLayout({.title = "Sleep", .subtitle = "Quietly", .vertical = true}, width, 0, fonts);
  const FennCardLayout two = fennCardLayout(
      {.title = "Shut Down", .subtitle = "Saves your documents and turns the computer off", .vertical = true},
      width, 0, fonts);
  const FennCardLayout none = fennCardLayout({.title = "Sleep", .vertical = true}, width, 0, fonts);

  // The equal heights below mean something only if one text takes a single line and the other
  // takes two, so the test stops here when the fonts break that.
  ASSERT_EQ(one.subtitleText.lines.size(), 1);
  ASSERT_EQ(two.subtitleText.lines.size(), 2);
  EXPECT_EQ(one.height, two.height);
  EXPECT_EQ(one.subtitle.height(), two.subtitle.height());
  // The reserved box is measured with the full-size subtitle font, even when the text fills just
  // one of its two lines.
  EXPECT_NEAR(one.subtitle.height(), 2 * QFontMetricsF(fonts.subtitle).lineSpacing(), 0.01);
  // Without a subtitle nothing is reserved: the symbol and the title only.
  EXPECT_TRUE(none.subtitle.isEmpty());
  // Dropping the subtitle also drops the gap above it, so the two heights differ by the spacing
  // plus the whole two-line box.
  EXPECT_NEAR(one.height - none.height, FennCardLayout::tallSpacing + one.subtitle.height(), 0.01);
  // Extra height leaves the tall content at the top.
  EXPECT_EQ(
      fennCardLayout({.title = "Sleep", .subtitle = "Quietly", .vertical = true}, width, 400, fonts).title,
      one.title);
}

TEST(FennCardTest, LongSubtitlesShrinkBeforeTheyAreCut) {
  const FennCardFonts fonts = testFonts();
  const QString subtitle("Keeps the computer awake while every download in the folder is still growing");
  const FennCardLayout layout =
      fennCardLayout({.title = "Downloads", .subtitle = subtitle, .vertical = true}, 150, 0, fonts);
  ASSERT_EQ(layout.subtitleText.lines.size(), 2);
  // 0.85 is the smallest scale allowed: a 10 point subtitle would stop at 8.5 points. The text is
  // still too long there, so it is cut to two lines and the last one ends in an ellipsis.
  EXPECT_NEAR(layout.subtitleText.font.pointSizeF(), fonts.subtitle.pointSizeF() * 0.85, 0.01);
  EXPECT_TRUE(layout.subtitleText.lines.back().endsWith(QChar(0x2026)));
  for (const QString& line : layout.subtitleText.lines) {
    // Lines are measured with the font that was chosen, not the full-size one. Half a pixel of
    // slack absorbs fractional text widths.
    EXPECT_LE(QFontMetricsF(layout.subtitleText.font).horizontalAdvance(line), layout.subtitle.width() + 0.5);
  }

  // Slightly too long for two lines at full size: a smaller size fits it whole.
  const double narrow = QFontMetricsF(fonts.subtitle).horizontalAdvance("mmmm mmmm") * 0.96;
  // The width is 96% of what two words need, so at full size each of the three words gets a line
  // of its own. At roughly 0.96 of the size two words fit side by side again, which lies between
  // the 0.85 floor and full size.
  ASSERT_EQ(fennFitText("mmmm mmmm mmmm", fonts.subtitle, narrow).lines.size(), 3);
  const FennTextFit fit = fennFitText("mmmm mmmm mmmm", fonts.subtitle, narrow, 2, 0.85);
  EXPECT_LT(fit.font.pointSizeF(), fonts.subtitle.pointSizeF());
  // Staying above the floor shows that shrinking stops near the size that fits and does not jump
  // straight to the smallest one.
  EXPECT_GT(fit.font.pointSizeF(), fonts.subtitle.pointSizeF() * 0.85 + 0.01);
  EXPECT_EQ(fit.lines, QStringList({"mmmm mmmm", "mmmm"}));
}

TEST(FennCardTest, WideRowsKeepTextClearOfTheMarkAndCentreVertically) {
  const FennCardFonts fonts = testFonts();
  const double width = 320;
  const FennCardLayout row =
      fennCardLayout({.title = "Shut Down", .subtitle = "Turns the computer off"}, width, 0, fonts);
  // The title may not reach under the mark in the corner, so its right edge stops short of the
  // padding by the mark's clearance as well.
  EXPECT_LE(row.title.right(), width - FennCardLook::padding - FennCardLayout::markClearance);
  // The symbol is centred within a frame of fixed width, so its centre depends on the frame and
  // not on the symbol's own width.
  EXPECT_NEAR(row.symbol.center().x(), FennCardLook::padding + FennCardLayout::wideSymbolFrame / 2, 0.01);
  EXPECT_EQ(row.symbol.width(), FennCardLayout::wideSymbolSize);
  EXPECT_NEAR(row.mark.right(), width - FennCardLook::markPadding, 0.01);
  EXPECT_NEAR(row.mark.top(), FennCardLook::markPadding, 0.01);

  const FennCardLayout taller =
      fennCardLayout({.title = "Shut Down", .subtitle = "Turns the computer off"}, width, 200, fonts);
  // Spare height is split evenly above and below: a row with a natural height of 60 placed in 200
  // moves its title down by 70. Tall tiles differ, as they keep their content at the top.
  EXPECT_NEAR(taller.title.top() - row.title.top(), (200 - row.height) / 2, 0.01);
  // The reported height stays the natural one, whatever height was passed in.
  EXPECT_EQ(taller.height, row.height);
}

TEST(FennCardTest, TwoTallTilesSideBySideHaveEqualHeights) {
  QWidget root;
  auto* row = new QHBoxLayout(&root);
  auto* one = new FennCard({.title = "Sleep",
                            .subtitle = "Quietly",
                            .systemImage = "moon.zzz.fill",
                            .selected = true,
                            .vertical = true},
                           nullptr, &root);
  auto* two = new FennCard({.title = "Shut Down",
                            .subtitle = "Saves your documents and turns the computer off",
                            .systemImage = "power",
                            .vertical = true},
                           nullptr, &root);
  row->addWidget(one);
  row->addWidget(two);
  root.resize(340, 10);
  root.show();
  QApplication::sendPostedEvents();
  // Height depends on width through line wrapping, so the comparisons below need equal widths
  // first.
  ASSERT_EQ(one->width(), two->width());
  EXPECT_EQ(one->layoutFor(QSizeF(one->size())).subtitleText.lines.size(), 1);
  EXPECT_EQ(two->layoutFor(QSizeF(two->size())).subtitleText.lines.size(), 2);
  // A horizontal layout can stretch both cards to one height by itself, so this check is the one
  // that shows the cards ask for the same height on their own.
  EXPECT_EQ(one->heightForWidth(one->width()), two->heightForWidth(two->width()));
  EXPECT_EQ(one->height(), two->height());
}

TEST(FennCardTest, ClickRunsTheActionInsideTheRoundedShapeOnly) {
  // Declared before the card because the action holds a reference to it and must not outlive it.
  int clicks = 0;
  FennCard card({.title = "Sleep", .systemImage = "moon.zzz.fill"}, [&] { ++clicks; });
  // The card has no parent or layout to size it, and the click points below are worked out from
  // its width and height.
  card.resize(card.sizeHint());
  click(card, QPoint(card.width() / 2, card.height() / 2));
  EXPECT_EQ(clicks, 1);
  // The point is within the widget's rectangle, so the card receives the events and has to reject
  // them by its shape.
  click(card, QPoint(1, 1));  // outside the rounded corner
  EXPECT_EQ(clicks, 1);
  // The mark is part of the card's click area, not a control of its own, so this click runs the
  // same action.
  click(card, QPoint(card.width() - 12, 12));  // on the mark
  EXPECT_EQ(clicks, 2);
  // The card holds no selection: the caller's does.
  EXPECT_FALSE(card.selected());
}

TEST(FennCardTest, ReadsAsAButtonThatCarriesTheSelectedState) {
  int clicks = 0;
  FennCard card(
      {.title = "Shut Down", .subtitle = "Turns the computer off", .systemImage = "power", .vertical = true},
      [&] { ++clicks; });
  // Qt keeps ownership of the returned interface, so the test does not delete it.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&card);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Button);
  EXPECT_EQ(accessible->text(QAccessible::Name), "Shut Down, Turns the computer off");
  EXPECT_FALSE(accessible->state().selected);
  card.setSelected(true);
  // Read through the interface fetched before the change, which shows that the state follows the
  // card and is not a copy from the time of the query.
  EXPECT_TRUE(accessible->state().selected);

  ASSERT_NE(accessible->actionInterface(), nullptr);
  // Assistive tools press the card this way, without mouse events, and the same action must run.
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(clicks, 1);

  FennCard plain({.title = "Sleep", .systemImage = "moon.zzz.fill", .vertical = true}, nullptr);
  // Without a subtitle the name is the bare title, with no comma left at the end.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->text(QAccessible::Name), "Sleep");
}

// Cards in the product's brand, tall and wide, selected and not, for a person to look at.
TEST(FennCardTest, WritesPicturesToLookAt) {
  const QPalette original = QApplication::palette();
  // mkpath also succeeds when the folder exists already. A failure ends the test here, since no
  // picture could be saved.
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(SOLVANE_BINARY_DIR "/components")));
  struct Texts {
    const char* language;
    const char* sleep;
    const char* sleepDetail;
    const char* shutDown;
    const char* shutDownDetail;
    const char* nothing;
  };
  const Texts languages[] = {
      {.language = "en",
       .sleep = "Sleep",
       .sleepDetail = "Quietly",
       .shutDown = "Shut Down",
       .shutDownDetail = "Apps are asked to save documents first",
       .nothing = "Do Nothing"},
      {.language = "vi",
       .sleep = "Ngủ",
       .sleepDetail = "Nhẹ nhàng",
       .shutDown = "Tắt máy",
       .shutDownDetail = "Các app được hỏi lưu tài liệu trước",
       .nothing = "Không làm gì"},
  };
  for (const char* appearance : {"light", "dark", "light-hc", "dark-hc"}) {
    // Has to be set before applyOverride is called, and it lives until the end of this pass, so
    // both languages are drawn under the same appearance.
    test_support::ScopedEnvironment variable("PALLIS_APPEARANCE", appearance);
    FennAppearance::applyOverride();
    for (const Texts& t : languages) {
      SCOPED_TRACE(t.language);
      QWidget root;
      FennTheme::install(&root, FennBrands::orvent());
      root.setAutoFillBackground(true);
      auto* column = new QVBoxLayout(&root);
      // This layout has no parent until it is added to the column, so the cards are given root as
      // their parent explicitly. Root then deletes them at the end of each pass.
      auto* tiles = new QHBoxLayout;
      tiles->addWidget(new FennCard({.title = t.sleep,
                                     .subtitle = t.sleepDetail,
                                     .systemImage = "moon.zzz.fill",
                                     .selected = true,
                                     .vertical = true},
                                    nullptr, &root));
      tiles->addWidget(new FennCard(
          {.title = t.shutDown, .subtitle = t.shutDownDetail, .systemImage = "power", .vertical = true},
          nullptr, &root));
      tiles->addWidget(new FennCard({.title = t.nothing, .systemImage = "sun.max.fill", .vertical = true},
                                    nullptr, &root));
      column->addLayout(tiles);
      column->addWidget(new FennCard(
          {.title = t.sleep, .subtitle = t.sleepDetail, .systemImage = "moon.zzz.fill"}, nullptr, &root));
      column->addWidget(new FennCard(
          {.title = t.shutDown, .subtitle = t.shutDownDetail, .systemImage = "power", .selected = true},
          nullptr, &root));
      // The width is fixed before adjustSize, so the height is settled for text wrapped at 520.
      root.setFixedWidth(520);
      root.adjustSize();
      root.show();
      QApplication::sendPostedEvents();
      // The name joins appearance and language, as in cards-dark-vi.png, so the four appearances
      // and two languages give eight files with none overwritten.
      EXPECT_TRUE(root.grab().save(QStringLiteral(SOLVANE_BINARY_DIR "/components/cards-") + appearance +
                                   "-" + t.language + ".png"));
    }
  }
  // The palette belongs to the whole application, so a test that runs later in this process would
  // otherwise inherit the last appearance.
  QApplication::setPalette(original);
  QApplication::sendPostedEvents();
}

}  // namespace
}  // namespace solvane
