// The kit's surface: the standard backdrop of a grouped block of content, a rounded shape filled
// exactly behind the content with no padding and no border of its own. The why window puts it
// behind its explanation and FennCard draws on it. Linux has no glass material, so the fill is the
// palette's control background, translucent over the window, or opaque where the user asked for
// less transparency. What to fill comes from plain functions that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_SURFACE_H_
#define SOLVANE_INTERFACE_FENN_SURFACE_H_

#include <QColor>
#include <QPainterPath>
#include <QPalette>
#include <QRectF>
#include <QWidget>

namespace solvane {

// The control background's opacity where transparency is allowed.
inline constexpr double kFennSurfaceTranslucency = 0.6;

// The desktop's wish for less transparency. Linux desktops have no setting of their own for it;
// increased contrast, which turns less transparency on with it where this design comes from, stands
// in (the system's setting or a forced high-contrast appearance).
bool fennReduceTransparency();

// The fill of a surface: the palette's control background (its base colour), opaque when
// transparency is reduced, otherwise translucent over the window.
QColor fennSurfaceColor(const QPalette& palette, bool reduceTransparency);

// The rounded shape a surface fills in a rectangle.
QPainterPath fennSurfaceShape(const QRectF& rect, double cornerRadius);

// Fills the surface shape of rect with the surface colour of widget's palette.
void paintFennSurface(QPainter& painter, const QRectF& rect, double cornerRadius, const QWidget* widget);

// Wraps content on a surface; content fills it exactly.
class FennSurface : public QWidget {
 public:
  FennSurface(QWidget* content, double cornerRadius, QWidget* parent = nullptr);

  QWidget* content() const { return content_; }
  double cornerRadius() const { return cornerRadius_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* content_;
  double cornerRadius_;
};

// The surface modifier: `content` wrapped in a new FennSurface, which takes it over.
FennSurface* fennSurface(QWidget* content, double cornerRadius);

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_SURFACE_H_
