/*
 * Paints a symbol badge and the application's icon, and stacks one of them above a centred title
 * and optional subtitle as a hero block. fennHeroIcon makes the choice and the hero's constructor
 * builds the matching widget. Both icon widgets keep their exact size for drawing and look up
 * theme or window icon at each paint, so they cache no picture.
 */
#include "interface/fenn_icons.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cmath>

#include "interface/fenn_text_style.h"
#include "interface/fenn_theme.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

// Rounds up so a fractional size is not clipped: 22.5 gets a widget 23 wide, of which the drawing
// fills 22.5.
int sideOf(double size) { return static_cast<int>(std::ceil(size)); }

}  // namespace

// A badge of 100 has a symbol of 46 and corners of radius 26.
FennBadgeGeometry fennBadgeGeometry(double size) { return {size * 0.46, size * 0.26}; }

FennBadgeIcon::FennBadgeIcon(std::string systemImage, double size, QWidget* parent)
    : QWidget(parent), systemImage_(std::move(systemImage)), size_(size) {
  setFixedSize(sideOf(size), sideOf(size));
}

void FennBadgeIcon::setSystemImage(std::string systemImage) {
  systemImage_ = std::move(systemImage);
  update();
}

void FennBadgeIcon::paintEvent(QPaintEvent*) {
  const FennResolved theme = FennTheme::resolve(this);
  const FennBadgeGeometry geometry = fennBadgeGeometry(size_);
  const QRectF frame(0, 0, size_, size_);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(frame, geometry.cornerRadius, geometry.cornerRadius);
  p.fillPath(shape, fennFillBrush(theme.fill(), frame));
  const int side = qRound(geometry.symbolSize);
  QImage symbol = symbolImage(systemImage_, side, Qt::white, devicePixelRatioF());
  // The symbol's side is a whole number but its offset need not be: at size 28, 12.88 rounds to 13
  // and the offset is 7.5, which keeps it centred.
  p.drawImage(QPointF((size_ - side) / 2, (size_ - side) / 2), symbol);
}

FennAppIcon::FennAppIcon(double size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(sideOf(size), sideOf(size));
}

void FennAppIcon::paintEvent(QPaintEvent*) {
  const QIcon icon = QApplication::windowIcon();
  // Without a window icon nothing is drawn, yet the widget keeps its fixed size in the layout.
  if (icon.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const int side = sideOf(size_);
  QPixmap pixmap = icon.pixmap(QSize(side, side), devicePixelRatioF());
  // QIcon may return a pixmap smaller than the one asked for, so its whole pixel area is stretched
  // to the icon's size.
  p.drawPixmap(QRectF(0, 0, size_, size_), pixmap, QRectF(pixmap.rect()));
}

FennHeroIcon fennHeroIcon(const FennHeroArt& art) {
  // The app icon wins when a symbol is given as well.
  if (art.appIcon) return FennHeroIcon::app;
  return art.systemImage ? FennHeroIcon::badge : FennHeroIcon::none;
}

FennHero::FennHero(const std::string& title, const std::optional<std::string>& subtitle,
                   const FennHeroArt& art, QWidget* parent)
    : QWidget(parent) {
  setMaximumWidth(maximumWidth);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  switch (fennHeroIcon(art)) {
    case FennHeroIcon::app:
      icon_ = new FennAppIcon(art.size, this);
      break;
    case FennHeroIcon::badge:
      // The dereference holds because fennHeroIcon answers badge only when systemImage is set.
      icon_ = new FennBadgeIcon(*art.systemImage, art.size, this);
      break;
    case FennHeroIcon::none:
      break;
  }
  if (icon_) layout->addWidget(icon_, 0, Qt::AlignHCenter);

  auto* heading = new QLabel(QString::fromStdString(title), this);
  QFont headingFont = fennFont(FennTextStyle::title2);
  headingFont.setWeight(QFont::DemiBold);
  heading->setFont(headingFont);
  heading->setAlignment(Qt::AlignHCenter);
  heading->setWordWrap(true);
  layout->addWidget(heading);

  if (subtitle) {
    auto* detail = new QLabel(QString::fromStdString(*subtitle), this);
    detail->setFont(fennFont(FennTextStyle::body));
    detail->setAlignment(Qt::AlignHCenter);
    detail->setWordWrap(true);
    detail->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(detail);
  }
}

}  // namespace solvane
