/*
 * Lays out a status block from child widgets and paints the tinted, outlined panel behind them.
 * The constructor builds symbol, texts and button once, while colours are never stored:
 * refreshSymbol and paintEvent each resolve the theme again and pass it through fennBannerLook.
 * The panel follows the theme at its next paint, but the symbol is a finished pixmap in a label,
 * so changeEvent has to render it anew.
 */
#include "interface/fenn_banner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "interface/fenn_text_style.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

using Look = FennBannerLook;

}  // namespace

FennBannerLook fennBannerLook(const FennResolved& theme, FennStatusKind kind) {
  return {theme.status(kind), theme.highContrast ? 0.9 : 0.35, kind.symbol()};
}

std::string fennBannerKindWord(FennStatusKind kind, bool vietnamese) {
  switch (kind) {
    case FennStatusKind::info:
      return pallisResolve("Info", "Thông tin", vietnamese);
    case FennStatusKind::warning:
      return pallisResolve("Warning", "Chú ý", vietnamese);
    case FennStatusKind::error:
      return pallisResolve("Error", "Lỗi", vietnamese);
    case FennStatusKind::success:
      return pallisResolve("Done", "Xong", vietnamese);
  }
  // Reached only when kind matches none of the four cases; the label then begins with ": ".
  return {};
}

std::string fennBannerLabel(FennStatusKind kind, const std::string& title,
                            const std::optional<std::string>& detail, bool vietnamese) {
  // Without a detail the label still ends in a period and a space, as in "Warning: Disk full. ".
  return fennBannerKindWord(kind, vietnamese) + ": " + title + ". " + detail.value_or("");
}

FennBanner::FennBanner(FennStatusKind kind, const std::string& title, FennBannerDetails details,
                       QWidget* parent)
    : QWidget(parent), kind_(kind), symbol_(new QLabel(this)) {
  // The reference stays good to the end of the constructor, since only the action is moved out of
  // details.
  const std::optional<std::string>& detail = details.detail;
  auto* row = new QHBoxLayout(this);
  const int padding = static_cast<int>(Look::padding);
  row->setContentsMargins(padding, padding, padding, padding);
  row->setSpacing(10);
  row->addWidget(symbol_, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(3);
  auto* heading = new QLabel(QString::fromStdString(title), this);
  QFont headingFont = fennFont(FennTextStyle::body);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  heading->setWordWrap(true);
  texts->addWidget(heading);
  if (detail) {
    auto* detailLabel = new QLabel(QString::fromStdString(*detail), this);
    detailLabel->setFont(fennFont(FennTextStyle::callout));
    detailLabel->setWordWrap(true);
    detailLabel->setForegroundRole(QPalette::PlaceholderText);
    texts->addWidget(detailLabel);
  }
  row->addLayout(texts, 1);

  // An empty std::function tests false, so a click can never call an empty action, which would
  // throw.
  if (details.actionTitle && details.action) {
    button_ = new QPushButton(QString::fromStdString(*details.actionTitle), this);
    button_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(button_, &QPushButton::clicked, this, [action = std::move(details.action)] { action(); });
    row->addWidget(button_, 0, Qt::AlignTop);
  }
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  setAccessibleName(QString::fromStdString(fennBannerLabel(kind, title, detail)));
  refreshSymbol();
}

void FennBanner::refreshSymbol() {
  const FennBannerLook look = fennBannerLook(FennTheme::resolve(this), kind_);
  const int side = QFontMetrics(fennFont(FennTextStyle::title3)).height();
  symbol_->setPixmap(QPixmap::fromImage(
      symbolImage(look.symbol, side, fennColor(look.colour), symbol_->devicePixelRatioF())));
  symbol_->setFixedSize(side, side);
}

void FennBanner::changeEvent(QEvent* event) {
  // The theme is resolved from this widget, so a new parent can change the colours just as a new
  // palette does.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) refreshSymbol();
  QWidget::changeEvent(event);
}

void FennBanner::paintEvent(QPaintEvent*) {
  const FennBannerLook look = fennBannerLook(FennTheme::resolve(this), kind_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset centres the 1-wide pen within the edge pixels: at width 200 the outline
  // runs from 0.5 to 199.5 and covers 0 to 200, so nothing is clipped.
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath shape;
  shape.addRoundedRect(frame, Look::cornerRadius, Look::cornerRadius);
  p.fillPath(shape, fennColor(look.colour, Look::backgroundAlpha));
  p.setPen(QPen(fennColor(look.colour, look.borderAlpha), 1));
  p.drawPath(shape);
}

}  // namespace solvane
