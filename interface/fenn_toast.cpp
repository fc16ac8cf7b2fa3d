#include "interface/fenn_toast.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <algorithm>

#include "interface/fenn_motion.h"
#include "interface/fenn_text_style.h"
#include "interface/symbol_icons.h"

namespace solvane {

namespace {

using Look = FennToastLook;

QFont toastFont() {
  QFont font = fennFont(FennTextStyle::callout);
  font.setWeight(QFont::Medium);
  return font;
}

// A notification named by its text; screen readers present notifications as they appear.
QAccessibleInterface* toastAccessible(const QString&, QObject* object) {
  if (auto* toast = dynamic_cast<FennToast*>(object))
    return new QAccessibleWidget(toast, QAccessible::Notification);
  return nullptr;
}

}  // namespace

void FennToastMessage::setText(std::optional<std::string> text) {
  if (text == text_) return;
  text_ = std::move(text);
  emit changed();
}

FennToastLook fennToastLook(const FennResolved& theme) { return {theme.fill(), QColor(Qt::white)}; }

QSizeF fennToastCapsuleSize(QSizeF labelSize) {
  return {labelSize.width() + 2 * Look::horizontalPadding, labelSize.height() + 2 * Look::verticalPadding};
}

QRectF fennToastFrame(QSizeF area, QSizeF capsule, double presence, bool slides) {
  double y = area.height() - Look::bottomMargin - capsule.height();
  // Moving in from the bottom edge covers the capsule and the margin below it.
  if (slides) y += (1 - std::clamp(presence, 0.0, 1.0)) * (capsule.height() + Look::bottomMargin);
  return {(area.width() - capsule.width()) / 2, y, capsule.width(), capsule.height()};
}

FennToast::FennToast(QWidget* content, FennToastMessage* message, FennClock& clock)
    : QWidget(content),
      content_(content),
      message_(message),
      clock_(clock),
      animation_(new QVariantAnimation(this)) {
  static const bool accessible = (QAccessible::installFactory(toastAccessible), true);
  (void)accessible;
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(toastFont());
  auto* shadow = new QGraphicsDropShadowEffect(this);
  shadow->setColor(QColor::fromRgbF(0, 0, 0, static_cast<float>(Look::shadowAlpha)));
  shadow->setBlurRadius(Look::shadowBlur);
  shadow->setOffset(0, Look::shadowOffsetY);
  setGraphicsEffect(shadow);

  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    static const QEasingCurve easeOut = fennEaseOut();
    const double t = value.toDouble();
    const Seconds elapsed = t * std::chrono::milliseconds(animation_->duration());
    double share = t;
    if (curve_ == Curve::spring) share = fennCriticalSpring(elapsed, springResponse);
    if (curve_ == Curve::easeOut) share = easeOut.valueForProgress(t);
    setPresence(from_ + (to_ - from_) * share);
  });
  connect(animation_, &QVariantAnimation::finished, this, [this] { setPresence(to_); });

  content->installEventFilter(this);
  hide();
  if (message) {
    connect(message, &FennToastMessage::changed, this, &FennToast::messageChanged);
    // Without its text the toast has nothing to show or to wait for.
    connect(message, &QObject::destroyed, this, [this] {
      endTask();
      animateTo(0, Curve::fade, std::chrono::milliseconds(0));
    });
    // A toast put over a widget whose text is already set is there from the start.
    if (message->text()) {
      shown_ = message->text();
      setAccessibleName(QString::fromStdString(*shown_));
      to_ = 1;
      setPresence(1);
      startTask(*shown_);
    }
  }
}

FennToast::~FennToast() {
  // The wait ends with its owner, and an unchanged text goes with the toast at once.
  if (!task_) return;
  alarm_.reset();
  if (message_ && message_->text() == task_) {
    disconnect(message_, nullptr, this, nullptr);
    message_->setText(std::nullopt);
  }
}

bool FennToast::animating() const { return animation_->state() == QAbstractAnimation::Running; }

void FennToast::messageChanged() {
  const std::optional<std::string> text = message_->text();
  // The previous text's wait is cancelled; it finds the text changed and leaves it alone.
  if (task_ && task_ != text) endTask();
  const bool reduced = FennMotion::reduced();
  if (text) {
    const bool replacing = shown_ && !isHidden() && to_ >= 1;
    shown_ = text;
    setAccessibleName(QString::fromStdString(*text));
    if (replacing) {
      // A screen reader presents a notification as it becomes visible; a renamed one it may pass
      // over. Hiding and showing in one go paints nothing in between.
      hide();
      show();
    }
    if (!task_) startTask(*text);
    place();
    update();
    if (to_ < 1) {
      slides_ = !reduced;
      if (reduced) {
        animateTo(1, Curve::fade, fadeDuration);
      } else {
        animateTo(1, Curve::spring, fennSpringDuration(springResponse));
      }
    }
    return;
  }
  slides_ = !reduced;
  if (expiring_) {
    // Clearing at expiry is not animated when the desktop asks for less motion.
    if (reduced) {
      animateTo(0, Curve::fade, std::chrono::milliseconds(0));
    } else {
      animateTo(0, Curve::easeOut, expiryDuration);
    }
  } else if (reduced) {
    animateTo(0, Curve::fade, fadeDuration);
  } else {
    animateTo(0, Curve::spring, fennSpringDuration(springResponse));
  }
}

void FennToast::startTask(const std::string& text) {
  task_ = text;
  // Qt before 6.8 has no announcement request: the toast is a notification element whose name is
  // the text, and its alert reaches bridges that speak alerts.
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
  emit announced(QString::fromStdString(text));
  alarm_ = clock_.after(stay, [this] { expire(); });
}

void FennToast::endTask() {
  task_.reset();
  alarm_.reset();
}

void FennToast::expire() {
  const std::optional<std::string> started = task_;
  task_.reset();
  if (message_ && message_->text() == started) {
    expiring_ = true;
    message_->setText(std::nullopt);
    expiring_ = false;
  }
}

void FennToast::animateTo(double target, Curve curve, std::chrono::milliseconds duration) {
  animation_->stop();
  from_ = presence_;
  to_ = target;
  curve_ = curve;
  if (duration.count() <= 0 || from_ == to_) {
    setPresence(target);
    return;
  }
  if (target > 0 && isHidden()) {
    place();
    show();
    raise();
  }
  animation_->setDuration(static_cast<int>(duration.count()));
  animation_->start();
}

void FennToast::setPresence(double presence) {
  presence_ = presence;
  if (presence_ <= 0 && to_ <= 0) {
    hide();
    shown_.reset();
    return;
  }
  if (isHidden()) {
    show();
    raise();
  }
  place();
  update();
}

QSizeF FennToast::labelSize() const {
  const QFontMetricsF metrics(font());
  const QString text = QString::fromStdString(shown_.value_or(""));
  const double side = std::round(metrics.height());
  return {side + Look::symbolSpacing + metrics.horizontalAdvance(text), side};
}

void FennToast::place() {
  const QRectF frame =
      fennToastFrame(content_->size(), fennToastCapsuleSize(labelSize()), presence_, slides_);
  setGeometry(frame.toAlignedRect());
}

bool FennToast::eventFilter(QObject* watched, QEvent* event) {
  if (watched == content_ && event->type() == QEvent::Resize && !isHidden()) place();
  return QWidget::eventFilter(watched, event);
}

void FennToast::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange && !isHidden()) place();
  QWidget::changeEvent(event);
}

void FennToast::paintEvent(QPaintEvent*) {
  const Look look = fennToastLook(FennTheme::resolve(this));
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(std::clamp(presence_, 0.0, 1.0));
  const QRectF capsule = QRectF(rect());
  QPainterPath shape;
  shape.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
  p.fillPath(shape, fennFillBrush(look.fill, capsule));

  const QSizeF label = labelSize();
  const double side = label.height();
  const QPointF origin(capsule.center().x() - label.width() / 2, capsule.center().y() - side / 2);
  p.drawImage(QRectF(origin, QSizeF(side, side)),
              symbolImage(Look::symbol, static_cast<int>(side), look.text, devicePixelRatioF()));
  p.setPen(look.text);
  p.drawText(QRectF(origin.x() + side + Look::symbolSpacing, origin.y(),
                    label.width() - side - Look::symbolSpacing + 1, side),
             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(shown_.value_or("")));
}

FennToast* fennToast(QWidget* content, FennToastMessage* message, FennClock& clock) {
  return new FennToast(content, message, clock);
}

}  // namespace solvane
