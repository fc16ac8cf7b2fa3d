/*
 * Measures and draws a selectable tile. Text goes through breakLines and fennFitText into
 * fennCardLayout, and both heightForWidth and paintEvent take their geometry from there through
 * layoutFor, so what is drawn matches what was measured. Colours come from fennCardLook at each
 * paint. A click only runs the caller's action; the selected flag changes in setSelected, which
 * also tells assistive technology. An accessibility factory, installed by the first card, presents
 * cards as selectable buttons.
 */
#include "interface/fenn_card.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "interface/fenn_surface.h"
#include "interface/fenn_text_style.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

using Look = FennCardLook;
using Layout = FennCardLayout;

// Widths a card asks for when nothing else decides.
constexpr double kTallPreferredWidth = 160;
constexpr double kWidePreferredWidth = 320;
// Each step of shrinking text that does not fit its lines.
constexpr double kShrinkStep = 0.05;

// The two lists run in parallel: starts[i] is the offset in the source text where lines[i] begins,
// so a caller can take up the text again from a given line.
struct Broken {
  QStringList lines;
  std::vector<int> starts;
};

Broken breakLines(const QString& text, const QFont& font, double width) {
  QTextLayout layout(text, font);
  QTextOption option;
  // A single word wider than the line is split between characters instead of running past the
  // edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  Broken broken;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max(width, 1.0));
    broken.starts.push_back(line.textStart());
    // A line keeps the space it was broken at, which would push centred text off its middle, so
    // both ends are trimmed.
    broken.lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  // At least one line is returned, so even an empty title takes up one line's height.
  if (broken.lines.isEmpty()) {
    broken.lines << QString();
    broken.starts.push_back(0);
  }
  return broken;
}

// A font sized in pixels reports a point size of -1 and is scaled by its whole-number pixel size
// instead: 13 pixels at 0.85 is 11.05, rounded to 11. The floor of 1 keeps the size valid.
QFont scaled(const QFont& font, double scale) {
  QFont result = font;
  if (font.pointSizeF() > 0) {
    result.setPointSizeF(font.pointSizeF() * scale);
  } else {
    result.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
  }
  return result;
}

// Uses the line spacing, the same step by which paintEvent moves from line to line.
double linesHeight(const QFont& font, int lines) { return QFontMetricsF(font).lineSpacing() * lines; }

// Reads the card as a button whose name is its content, selected while the card is.
class FennCardAccessible : public QAccessibleWidget {
 public:
  explicit FennCardAccessible(FennCard* card) : QAccessibleWidget(card, QAccessible::Button), card_(card) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return card_->accessibleLabel();
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.selectable = true;
    // Read from the card at each query, so setSelected must store the new value before it
    // announces the change.
    state.selected = card_->selected();
    return state;
  }
  QStringList actionNames() const override { return QStringList{pressAction()}; }
  void doAction(const QString& name) override {
    // click() emits the clicked signal, so a press from a screen reader runs the same action as
    // the mouse.
    if (name == pressAction() && card_->isEnabled()) card_->click();
  }

 private:
  FennCard* card_;
};

// FennCard has no Q_OBJECT, so the class name Qt passes is that of a base class; the cast is what
// recognises a card. Returning null leaves other objects to the other factories.
QAccessibleInterface* accessibleCard(const QString&, QObject* object) {
  if (auto* card = dynamic_cast<FennCard*>(object)) return new FennCardAccessible(card);
  return nullptr;
}

}  // namespace

// Selection shows in the border's width and the mark's shape as well as in colour. High contrast
// strengthens the unselected border from 0.22 to 0.7 and the empty mark from 0.4 to 0.8.
FennCardLook fennCardLook(const FennResolved& theme, bool selected) {
  const QColor tint = fennColor(theme.palette().tint);
  Look look;
  look.tint = tint;
  look.background = selected ? fennFaded(tint, Look::backgroundAlpha) : QColor(Qt::transparent);
  if (selected) {
    look.border = tint;
    look.borderWidth = Look::selectedBorderWidth;
    look.mark = "checkmark.circle.fill";
    look.markColour = tint;
  } else {
    look.border = fennFaded(theme.secondary(), theme.highContrast ? 0.7 : 0.22);
    look.borderWidth = Look::unselectedBorderWidth;
    look.mark = "circle";
    look.markColour = fennFaded(theme.secondary(), theme.highContrast ? 0.8 : 0.4);
  }
  look.title = theme.primary();
  look.subtitle = selected || theme.highContrast ? fennFaded(theme.primary(), 0.85) : theme.secondary();
  return look;
}

FennTextFit fennFitText(const QString& text, const QFont& font, double width, int maxLines,
                        double minimumScale) {
  Broken broken = breakLines(text, font, width);
  // Text that already fits keeps its full size. Returning here for a limit of 0 or less also keeps
  // maxLines - 1 below from going negative.
  if (maxLines <= 0 || broken.lines.size() <= maxLines) return {font, broken.lines};
  // Whole steps down to the smallest scale, which is always tried.
  for (double scale = 1 - kShrinkStep; scale > minimumScale - 1e-9; scale -= kShrinkStep) {
    // With a minimum of 0.85 the scales tried are 0.95, 0.90 and 0.85. Repeated subtraction is
    // inexact, so the loop's 1e-9 slack lets the last step in and the max keeps it from falling
    // below the minimum.
    const QFont smaller = scaled(font, std::max(scale, minimumScale));
    Broken attempt = breakLines(text, smaller, width);
    if (attempt.lines.size() <= maxLines) return {smaller, attempt.lines};
  }
  const QFont smallest = scaled(font, minimumScale);
  broken = breakLines(text, smallest, width);
  QStringList lines = broken.lines.mid(0, maxLines - 1);
  // With two lines allowed, the first is kept and everything from the start of the second is
  // joined into one string, its line breaks and runs of spaces collapsed, so the ellipsis stands
  // for all the text that is left.
  const QString rest = text.mid(broken.starts[static_cast<size_t>(maxLines - 1)]).simplified();
  lines << QFontMetricsF(smallest).elidedText(rest, Qt::ElideRight, width);
  return {smallest, lines};
}

FennCardFonts fennCardFonts(const QFont& base) {
  return {fennFont(FennTextStyle::headline, base), fennFont(FennTextStyle::callout, base),
          QFontMetricsF(fennFont(FennTextStyle::title3, base)).height()};
}

// The tall branch ignores height and stacks downwards from the top. The wide branch works out its
// least height first and then uses height only to centre the row.
FennCardLayout fennCardLayout(const FennCardText& text, double width, double height,
                              const FennCardFonts& fonts) {
  const QString& title = text.title;
  const std::optional<QString>& subtitle = text.subtitle;
  Layout layout;
  const double inner = std::max(width - 2 * Look::padding, 1.0);
  layout.mark =
      QRectF(width - Look::markPadding - fonts.markSide, Look::markPadding, fonts.markSide, fonts.markSide);

  if (text.vertical) {
    double y = Look::padding + Layout::tallTopExtra;
    layout.symbol = QRectF(Look::padding + (inner - Layout::tallSymbolSize) / 2, y, Layout::tallSymbolSize,
                           Layout::tallSymbolSize);
    y += Layout::tallSymbolSize + Layout::tallSpacing;
    // The title has no line limit: a long one makes the card taller and is never shrunk or cut.
    layout.titleText = fennFitText(title, fonts.title, inner);
    const double titleHeight = linesHeight(fonts.title, static_cast<int>(layout.titleText.lines.size()));
    layout.title = QRectF(Look::padding, y, inner, titleHeight);
    y += titleHeight;
    if (subtitle) {
      y += Layout::tallSpacing;
      // Two lines are always reserved, so tiles side by side line up whatever their subtitles.
      const double reserved = linesHeight(fonts.subtitle, Layout::subtitleLines);
      layout.subtitleText =
          fennFitText(*subtitle, fonts.subtitle, inner, Layout::subtitleLines, Layout::subtitleMinimumScale);
      // The reserve is measured in the unshrunk font, so a subtitle on one line, or fitted at
      // 0.85, leaves spare room beneath it.
      layout.subtitle = QRectF(Look::padding, y, inner, reserved);
      y += reserved;
    }
    layout.height = y + Look::padding;
    return layout;
  }

  const double textX = Look::padding + Layout::wideSymbolFrame + Layout::wideSpacing;
  // At width 320, inner is 292 and the text gets 292 - 30 - 24 - 28 = 210. It runs from 56 to 266,
  // which leaves the right-hand side to the mark.
  const double textWidth =
      std::max(inner - Layout::wideSymbolFrame - 2 * Layout::wideSpacing - Layout::markClearance, 1.0);
  layout.titleText = fennFitText(title, fonts.title, textWidth);
  const double titleHeight = linesHeight(fonts.title, static_cast<int>(layout.titleText.lines.size()));
  double textHeight = titleHeight;
  double subtitleHeight = 0;
  if (subtitle) {
    // No minimum scale is given, so it stays 1: in a wide row a long subtitle is cut at two lines
    // without shrinking first.
    layout.subtitleText = fennFitText(*subtitle, fonts.subtitle, textWidth, Layout::subtitleLines);
    subtitleHeight =
        linesHeight(layout.subtitleText.font, static_cast<int>(layout.subtitleText.lines.size()));
    textHeight += Layout::wideTextSpacing + subtitleHeight;
  }
  const double rowHeight = std::max(Layout::wideSymbolSize, textHeight);
  layout.height = rowHeight + 2 * Look::padding;
  // A card given 80 whose least height is 60 starts its row at 14 + 10 = 24. When less is given,
  // such as the 0 from heightForWidth, the row stays at the padding.
  const double rowTop = Look::padding + std::max(0.0, height - layout.height) / 2;
  layout.symbol = QRectF(Look::padding + (Layout::wideSymbolFrame - Layout::wideSymbolSize) / 2,
                         rowTop + (rowHeight - Layout::wideSymbolSize) / 2, Layout::wideSymbolSize,
                         Layout::wideSymbolSize);
  // A text block shorter than the symbol is centred against it.
  const double textTop = rowTop + (rowHeight - textHeight) / 2;
  layout.title = QRectF(textX, textTop, textWidth, titleHeight);
  if (subtitle) {
    layout.subtitle =
        QRectF(textX, textTop + titleHeight + Layout::wideTextSpacing, textWidth, subtitleHeight);
  }
  return layout;
}

FennCard::FennCard(const FennCardContent& content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent),
      text_{.title = QString::fromStdString(content.title),
            .subtitle = content.subtitle ? std::optional<QString>(QString::fromStdString(*content.subtitle))
                                         : std::nullopt,
            .vertical = content.vertical},
      systemImage_(content.systemImage),
      selected_(content.selected) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(accessibleCard);
    return true;
  }();
  (void)factoryInstalled;
  // Expanding in both directions lets cards in one row fill the same height.
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(accessibleLabel());
  if (action) connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void FennCard::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  QAccessible::State changed;
  // This marks which state changed, not its new value; a listener reads the value from the
  // accessible's state().
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
  update();
}

QString FennCard::accessibleLabel() const {
  return text_.subtitle ? text_.title + ", " + *text_.subtitle : text_.title;
}

FennCardLayout FennCard::layoutFor(QSizeF size) const {
  return fennCardLayout(text_, size.width(), size.height(), fennCardFonts(font()));
}

// A height of 0 asks the layout for its least height, and rounding up keeps a fraction of a pixel
// from being cut off.
int FennCard::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(layoutFor(QSizeF(width, 0)).height));
}

QSize FennCard::sizeHint() const {
  const FennCardFonts fonts = fennCardFonts(font());
  const double titleWidth = QFontMetricsF(fonts.title).horizontalAdvance(text_.title);
  // Wide enough for the title on one line: in a wide row a title of 250 asks for 250 + 28 + 30 +
  // 24 + 28 = 360, above the preferred 320.
  double width = text_.vertical ? std::max(kTallPreferredWidth, titleWidth + 2 * Look::padding)
                                : std::max(kWidePreferredWidth,
                                           titleWidth + 2 * Look::padding + Layout::wideSymbolFrame +
                                               2 * Layout::wideSpacing + Layout::markClearance);
  const int side = static_cast<int>(std::ceil(width));
  return {side, heightForWidth(side)};
}

QSize FennCard::minimumSizeHint() const {
  // Comes to 52 for a tall tile and 134 for a wide row, where the last 24 is room for text.
  const double width = text_.vertical
                           ? 2 * Look::padding + Layout::tallSymbolSize
                           : 2 * Look::padding + Layout::wideSymbolFrame + 2 * Layout::wideSpacing +
                                 Layout::markClearance + Layout::tallSymbolSize;
  // Layouts ask heightForWidth() for the real height; text wrapped at the narrowest width would
  // claim far more than the card ever needs.
  return {static_cast<int>(std::ceil(width)), sizeHint().height()};
}

// A press in the corners outside the rounded shape does not count as a click.
bool FennCard::hitButton(const QPoint& position) const {
  return fennSurfaceShape(QRectF(rect()), Look::cornerRadius).contains(QPointF(position));
}

void FennCard::paintEvent(QPaintEvent*) {
  const FennCardLook look = fennCardLook(FennTheme::resolve(this), selected_);
  const FennCardLayout layout = layoutFor(QSizeF(size()));
  const QRectF frame(rect());
  const qreal ratio = devicePixelRatioF();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // The surface goes first: the selected tint is translucent and is meant to lie over it.
  paintFennSurface(p, frame, Look::cornerRadius, this);
  p.fillPath(fennSurfaceShape(frame, Look::cornerRadius), look.background);
  // The border lies inside the shape.
  const double inset = look.borderWidth / 2;
  p.setPen(QPen(look.border, look.borderWidth));
  p.setBrush(Qt::NoBrush);
  // The radius shrinks with the inset so the curves stay parallel: a border of 2.5 gives an inset
  // of 1.25 and a radius of 10.75.
  p.drawPath(fennSurfaceShape(frame.adjusted(inset, inset, -inset, -inset), Look::cornerRadius - inset));
  if (hasFocus()) {
    p.setPen(QPen(fennFaded(look.tint, 0.5), 1, Qt::DotLine));
    p.drawPath(fennSurfaceShape(frame.adjusted(4, 4, -4, -4), Look::cornerRadius - 4));
  }

  const int symbolSide = static_cast<int>(std::lround(layout.symbol.width()));
  p.drawImage(layout.symbol.topLeft(), symbolImage(systemImage_, symbolSide, look.tint, ratio));

  const Qt::Alignment alignment = text_.vertical ? Qt::AlignHCenter : Qt::AlignLeft;
  auto drawLines = [&](const FennTextFit& text, const QRectF& box, const QColor& colour) {
    p.setFont(text.font);
    p.setPen(colour);
    const double step = QFontMetricsF(text.font).lineSpacing();
    double y = box.top();
    for (const QString& line : text.lines) {
      // Each fitted line gets its own box one step high, drawn in the font it was fitted with, so
      // the painter does not wrap it again.
      p.drawText(QRectF(box.left(), y, box.width(), step), alignment | Qt::AlignTop, line);
      y += step;
    }
  };
  drawLines(layout.titleText, layout.title, look.title);
  if (text_.subtitle) drawLines(layout.subtitleText, layout.subtitle, look.subtitle);

  const int markSide = static_cast<int>(std::lround(layout.mark.width()));
  p.drawImage(layout.mark.topLeft(), symbolImage(look.mark, markSide, look.markColour, ratio));
}

}  // namespace solvane
