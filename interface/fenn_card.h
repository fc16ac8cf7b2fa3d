// FennCard: the kit's selectable tile, on the kit's surface: a brand-tinted symbol, a title and an
// optional subtitle, laid out as a tall tile or a wide row, with a corner mark (a filled check
// circle when selected, an empty circle otherwise) and a tinted border while selected. Clicking it
// runs its action. The card keeps no selection of its own: the caller owns it and sets it again
// after the action has changed it. What to draw and where come from plain functions (fennCardLook,
// fennCardLayout) that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_CARD_H_
#define SOLVANE_INTERFACE_FENN_CARD_H_

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "interface/fenn_theme.h"

namespace solvane {

struct FennCardLook {
  static constexpr double cornerRadius = 12;
  static constexpr double padding = 14;
  static constexpr double backgroundAlpha = 0.12;
  static constexpr double selectedBorderWidth = 2.5;
  static constexpr double unselectedBorderWidth = 1;
  static constexpr double markPadding = 8;

  QColor tint;        // the symbol
  QColor background;  // the tint at 0.12 when selected, else transparent
  QColor border;
  double borderWidth;
  std::string_view mark;  // "checkmark.circle.fill" or "circle"
  QColor markColour;
  QColor title;
  QColor subtitle;  // the primary colour at 0.85 when selected or in high contrast, else the secondary
};

FennCardLook fennCardLook(const FennResolved& theme, bool selected);

// Text broken into lines that fit a width, in the font it was fitted with.
struct FennTextFit {
  QFont font;
  QStringList lines;
};

// Breaks text at word boundaries into lines of at most `width`. With maxLines, the text first
// shrinks (down to minimumScale of the font's size) until it fits that many lines, and only then is
// the last line cut with an ellipsis. maxLines 0 means no limit.
FennTextFit fennFitText(const QString& text, const QFont& font, double width, int maxLines = 0,
                        double minimumScale = 1);

// Where a card's parts go in a card of the given width; positions are relative to the card.
struct FennCardLayout {
  static constexpr double tallSymbolSize = 24;
  static constexpr double tallSpacing = 6;
  static constexpr double tallTopExtra = 6;
  static constexpr int subtitleLines = 2;
  static constexpr double subtitleMinimumScale = 0.85;
  static constexpr double wideSymbolSize = 22;
  static constexpr double wideSymbolFrame = 30;
  static constexpr double wideSpacing = 12;
  static constexpr double wideTextSpacing = 2;
  static constexpr double markClearance = 28;

  QRectF symbol;  // the symbol's square
  QRectF title;
  FennTextFit titleText;
  QRectF subtitle;  // empty without a subtitle; a tall tile's always has room for two lines
  FennTextFit subtitleText;
  QRectF mark;
  double height;  // the least height that shows everything
};

struct FennCardFonts {
  QFont title;     // headline
  QFont subtitle;  // callout
  double markSide;
};

// The kit's fonts for a card, scaled from base (the card's own font).
FennCardFonts fennCardFonts(const QFont& base);

// The texts a card lays out and its shape.
struct FennCardText {
  QString title;
  std::optional<QString> subtitle;
  bool vertical = false;  // a tall tile, the symbol above the texts; else a wide row
};

// `height` is the height the card is given; the content keeps to the top (tall) or is centred
// vertically (wide) in whatever exceeds the least height.
FennCardLayout fennCardLayout(const FennCardText& text, double width, double height,
                              const FennCardFonts& fonts);

// What a card shows.
struct FennCardContent {
  std::string title;
  std::optional<std::string> subtitle;
  std::string systemImage;
  bool selected = false;
  bool vertical = false;  // a tall tile; else a wide row
};

class FennCard : public QAbstractButton {
 public:
  FennCard(const FennCardContent& content, std::function<void()> action, QWidget* parent = nullptr);

  const QString& title() const { return text_.title; }
  const std::optional<QString>& subtitle() const { return text_.subtitle; }
  const std::string& systemImage() const { return systemImage_; }
  bool vertical() const { return text_.vertical; }
  bool selected() const { return selected_; }
  void setSelected(bool selected);
  // Title, then the subtitle when there is one: what a screen reader reads for the card.
  QString accessibleLabel() const;
  FennCardLayout layoutFor(QSizeF size) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;

 private:
  FennCardText text_;
  std::string systemImage_;
  bool selected_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_CARD_H_
