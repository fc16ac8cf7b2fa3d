/*
 * Fills a rounded backdrop from the widget's own palette. FennSurface passes its whole rectangle
 * to paintFennSurface, which works out shape and colour afresh on each paint, so a changed palette
 * or contrast setting shows at the next repaint.
 */
#include "interface/fenn_surface.h"

#include <QPainter>
#include <QVBoxLayout>

#include "interface/fenn_theme.h"

namespace solvane {

bool fennReduceTransparency() { return systemHighContrast() || FennAppearance::forcedHighContrast(); }

QColor fennSurfaceColor(const QPalette& palette, bool reduceTransparency) {
  // The Active group is read even for an inactive or disabled widget, so the backdrop keeps its
  // colour when the window loses focus.
  QColor colour = palette.color(QPalette::Active, QPalette::Base);
  colour.setAlphaF(reduceTransparency ? 1.0f : static_cast<float>(kFennSurfaceTranslucency));
  return colour;
}

QPainterPath fennSurfaceShape(const QRectF& rect, double cornerRadius) {
  QPainterPath shape;
  shape.addRoundedRect(rect, cornerRadius, cornerRadius);
  return shape;
}

void paintFennSurface(QPainter& painter, const QRectF& rect, double cornerRadius, const QWidget* widget) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(fennSurfaceShape(rect, cornerRadius),
                   fennSurfaceColor(widget->palette(), fennReduceTransparency()));
  painter.restore();
}

FennSurface::FennSurface(QWidget* content, double cornerRadius, QWidget* parent)
    : QWidget(parent), content_(content), cornerRadius_(cornerRadius) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(content_);
}

void FennSurface::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintFennSurface(p, QRectF(rect()), cornerRadius_, this);
}

FennSurface* fennSurface(QWidget* content, double cornerRadius) {
  // The parent is read before the constructor's layout moves content into the surface, so content
  // must not be null.
  return new FennSurface(content, cornerRadius, content->parentWidget());
}

}  // namespace solvane
