// The kit's toast: a short confirmation that floats over the bottom of a widget for 2.5 seconds and
// then goes away by itself. fennToast() binds a widget to a FennToastMessage owned by the caller:
// setting a text shows the toast, setting none hides it early, and the toast writes none back when it
// expires, unless the caller has put up another text meanwhile. Each text shown is also offered to
// screen readers. No window of the app uses it yet; it belongs to the kit's component set. Everything
// here runs on the GUI thread.
#ifndef SOLVANE_INTERFACE_FENN_TOAST_H_
#define SOLVANE_INTERFACE_FENN_TOAST_H_

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "interface/fenn_clock.h"
#include "interface/fenn_theme.h"

class QVariantAnimation;

namespace solvane {

// The caller's optional text, which both the caller and the toast write.
class FennToastMessage : public QObject {
  Q_OBJECT

 public:
  explicit FennToastMessage(QObject* parent = nullptr) : QObject(parent) {}

  const std::optional<std::string>& text() const { return text_; }
  // Emits changed() only when the text differs from the one held.
  void setText(std::optional<std::string> text);

 signals:
  void changed();

 private:
  std::optional<std::string> text_;
};

struct FennToastLook {
  static constexpr std::string_view symbol = "checkmark.circle.fill";
  static constexpr double horizontalPadding = 14;
  static constexpr double verticalPadding = 8;
  static constexpr double symbolSpacing = 6;
  static constexpr double bottomMargin = 18;  // the capsule floats this far above the bottom edge
  static constexpr double shadowAlpha = 0.33;
  static constexpr double shadowBlur = 6;
  static constexpr double shadowOffsetY = 2;

  FennFill fill;  // the capsule: the brand gradient, solid fillEnd in high contrast
  QColor text;    // white
};

FennToastLook fennToastLook(const FennResolved& theme);
// The capsule around a label of labelSize.
QSizeF fennToastCapsuleSize(QSizeF labelSize);
// Where the capsule sits over a widget of `area`: centred, bottomMargin above the bottom edge. While
// it comes and goes (presence between 0 and 1) it slides in from below the bottom edge, unless it only
// fades.
QRectF fennToastFrame(QSizeF area, QSizeF capsule, double presence, bool slides);

// The toast over one widget: a child of that widget that follows its size. Destroying it (with the
// widget) while a text is shown clears that text, as an expiry would.
class FennToast : public QWidget {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds stay{2500};
  // The spring of the toast's own comings and goings.
  static constexpr std::chrono::milliseconds springResponse{300};
  static constexpr std::chrono::milliseconds fadeDuration{200};
  static constexpr std::chrono::milliseconds expiryDuration{350};

  FennToast(QWidget* content, FennToastMessage* message, FennClock& clock = FennClock::monotonic());
  ~FennToast() override;

  // The text on screen (kept while the toast goes away); none once it is gone.
  const std::optional<std::string>& shownText() const { return shown_; }
  // 0 = gone, 1 = fully in place.
  double presence() const { return presence_; }
  bool animating() const;

 signals:
  // Each time a text is offered to screen readers: when it appears and when it replaces another.
  void announced(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  enum class Curve { spring, easeOut, fade };

  void messageChanged();
  // The waiting of the toast shown for `text`: announce, wait, then clear the text if unchanged.
  void startTask(const std::string& text);
  void endTask();
  void expire();
  void animateTo(double target, Curve curve, std::chrono::milliseconds duration);
  void setPresence(double presence);
  void place();
  QSizeF labelSize() const;

  QWidget* content_;
  QPointer<FennToastMessage> message_;
  FennClock& clock_;
  std::optional<std::string> shown_;
  std::optional<std::string> task_;  // the text the running wait was started for
  std::unique_ptr<FennClock::Alarm> alarm_;
  bool expiring_ = false;
  bool slides_ = true;
  double presence_ = 0;
  double from_ = 0;
  double to_ = 0;
  Curve curve_ = Curve::spring;
  QVariantAnimation* animation_;
};

// Puts a toast over content, bound to message; the toast is a child of content.
FennToast* fennToast(QWidget* content, FennToastMessage* message, FennClock& clock = FennClock::monotonic());

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_TOAST_H_
