#include "interface/fenn_ring.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QConicalGradient>
#include <QGridLayout>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "interface/fenn_motion.h"

namespace solvane {

namespace {

using Look = FennRingLook;

constexpr double kMinimumFraction = 0.001;
constexpr int kTwelveOClock = 90 * 16;
constexpr int kFullTurn = 360 * 16;

// The names of what the centre holds, in order: a widget's own accessible name stands for everything
// inside it.
void collectNames(QWidget* widget, QStringList& names) {
  QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
  const QString name = element ? element->text(QAccessible::Name) : QString();
  if (!name.isEmpty()) {
    names << name;
    return;
  }
  for (QObject* child : widget->children()) {
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow() && !w->isHidden())
      collectNames(w, names);
  }
}

// One element combining its children: the centre content gives the label, the percentage the value.
class RingAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit RingAccessible(FennRing* ring) : QAccessibleWidget(ring, QAccessible::ProgressBar) {}

  FennRing* ring() const { return static_cast<FennRing*>(widget()); }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value)
      return QString::fromStdString(fennRingSpokenValue(ring()->progress()).value_or(""));
    if (t == QAccessible::Name && ring()->accessibleName().isEmpty()) {
      QStringList names;
      if (ring()->center()) collectNames(ring()->center(), names);
      return names.join(QStringLiteral(", "));
    }
    return QAccessibleWidget::text(t);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  // The value in percent, as spoken; none when it cannot be spoken.
  QVariant currentValue() const override {
    const double percent = std::round(ring()->progress() * 100);
    return std::isfinite(percent) ? QVariant(percent) : QVariant();
  }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return 100.0; }
  QVariant minimumValue() const override { return 0.0; }
  QVariant minimumStepSize() const override { return 1.0; }
};

QAccessibleInterface* ringAccessible(const QString&, QObject* object) {
  if (auto* ring = dynamic_cast<FennRing*>(object)) return new RingAccessible(ring);
  return nullptr;
}

}  // namespace

double fennRingArcFraction(double progress) {
  if (std::isnan(progress)) return 1;
  return std::clamp(progress, kMinimumFraction, 1.0);
}

FennRingAngles fennRingAngles(double fraction) {
  // Clockwise is negative for QPainter.
  return {kTwelveOClock, -static_cast<int>(std::lround(fraction * kFullTurn))};
}

std::optional<std::string> fennRingSpokenValue(double progress) {
  const double percent = std::round(progress * 100);  // std::round takes halves away from zero
  if (!std::isfinite(percent)) return std::nullopt;
  char text[400];  // the largest double written whole has 309 digits
  std::snprintf(text, sizeof text, "%.0f%%", percent == 0 ? 0.0 : percent);  // no "-0%"
  return std::string(text);
}

FennRingLook fennRingLook(const FennResolved& theme) {
  const QColor track = fennFaded(theme.secondary(), Look::trackAlpha);
  const FennPalette& palette = theme.palette();
  std::optional<FennRGB> solid;
  if (theme.highContrast) solid = palette.fillEnd;
  return {track, solid, palette.fillStart, palette.fillEnd};
}

FennRing::FennRing(double progress, double size, double lineWidth, QWidget* center, QWidget* parent)
    : QWidget(parent),
      progress_(progress),
      size_(size),
      lineWidth_(lineWidth),
      shown_(fennRingArcFraction(progress)),
      center_(center),
      animation_(new QVariantAnimation(this)) {
  static const bool accessible = (QAccessible::installFactory(ringAccessible), true);
  (void)accessible;
  const int side = static_cast<int>(std::ceil(size + lineWidth));
  setFixedSize(side, side);
  if (center) {
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(center, 0, 0, Qt::AlignCenter);
  }
  animation_->setDuration(static_cast<int>(animationDuration.count()));
  animation_->setEasingCurve(fennEaseInOut());
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    shown_ = from_ + (to_ - from_) * value.toDouble();
    update();
  });
}

bool FennRing::animating() const { return animation_->state() == QAbstractAnimation::Running; }

void FennRing::setProgress(double progress) {
  const bool changed = !(progress == progress_ || (std::isnan(progress) && std::isnan(progress_)));
  progress_ = progress;
  if (!changed) return;
  animation_->stop();
  from_ = shown_;
  to_ = fennRingArcFraction(progress);
  if (FennMotion::reduced() || from_ == to_) {
    shown_ = to_;
    update();
  } else {
    animation_->start();
  }
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent event(this,
                                      QString::fromStdString(fennRingSpokenValue(progress).value_or("")));
    QAccessible::updateAccessibility(&event);
  }
}

QRectF FennRing::circle() const {
  const double inset = lineWidth_ / 2;
  return {inset, inset, size_, size_};
}

QSize FennRing::sizeHint() const { return size(); }

void FennRing::paintEvent(QPaintEvent*) {
  const Look look = fennRingLook(FennTheme::resolve(this));
  const QRectF ring = circle();
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(look.track, lineWidth_));
  p.drawEllipse(ring);

  QBrush arc;
  if (look.solid) {
    arc = QBrush(fennColor(*look.solid));
  } else {
    // Qt's conical gradient turns the other way, which this symmetric gradient does not show.
    QConicalGradient gradient(ring.center(), 90);
    gradient.setColorAt(0, fennColor(look.gradientStart));
    gradient.setColorAt(0.5, fennColor(look.gradientEnd));
    gradient.setColorAt(1, fennColor(look.gradientStart));
    arc = QBrush(gradient);
  }
  p.setPen(QPen(arc, lineWidth_, Qt::SolidLine, Qt::RoundCap));
  const FennRingAngles angles = fennRingAngles(shown_);
  p.drawArc(ring, angles.start, angles.span);
}

}  // namespace solvane
