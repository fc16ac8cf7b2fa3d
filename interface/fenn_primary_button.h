// The kit's primary button: white semibold text on the brand fill in a rounded rectangle, grey when
// disabled, with a border in high contrast and a ring while it has the keyboard focus. FennPrimaryButtonStyle
// gives any QPushButton that look (the panels' main buttons, the step list); FennPrimaryButton is a
// ready-made button with an optional reason shown under it while it is disabled. What to draw comes from
// fennPrimaryLook().
#ifndef SOLVANE_INTERFACE_FENN_PRIMARY_BUTTON_H_
#define SOLVANE_INTERFACE_FENN_PRIMARY_BUTTON_H_

#include <QProxyStyle>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "interface/fenn_theme.h"

class QLabel;
class QPushButton;

namespace solvane {

struct FennPrimaryLook {
  static constexpr double cornerRadius = 10;
  static constexpr double horizontalPadding = 20;
  static constexpr double verticalPadding = 9;
  static constexpr double minimumHeight = 34;
  static constexpr double borderWidth = 1;
  // The keyboard focus: a ring inside the edge in the text colour, which reads on the fill.
  static constexpr double focusInset = 3;
  static constexpr double focusWidth = 1.5;

  QColor text;
  std::optional<FennFill> fill;     // enabled: the brand fill
  QColor disabledFill;              // disabled: the secondary colour at 0.18
  std::optional<QColor> border;     // high contrast only, enabled or not
  double opacity;                   // 0.85 while pressed
  std::optional<QColor> focusRing;  // while the button has the keyboard focus
};

// The state of a button that its look depends on.
struct FennButtonState {
  bool enabled = true;
  bool pressed = false;
  bool focused = false;
};

FennPrimaryLook fennPrimaryLook(const FennResolved& theme, FennButtonState state);
// The button's size around a label of labelSize: the padding, at least the minimum height.
QSizeF fennPrimarySize(QSizeF labelSize);

// A style for one push button. apply() makes the style a child of the button, so it lives as long.
class FennPrimaryButtonStyle : public QProxyStyle {
 public:
  explicit FennPrimaryButtonStyle(bool fullWidth);
  static FennPrimaryButtonStyle* apply(QPushButton* button, bool fullWidth);

  bool fullWidth() const { return fullWidth_; }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                         const QWidget* widget) const override;

 private:
  bool fullWidth_;
};

// How a primary button is dressed besides its title.
struct FennPrimaryButtonOptions {
  std::optional<std::string> systemImage;
  // Disables the button and is shown under it.
  std::optional<std::string> disabledReason;
  bool fullWidth = false;
};

class FennPrimaryButton : public QWidget {
 public:
  FennPrimaryButton(const std::string& title, const FennPrimaryButtonOptions& options,
                    std::function<void()> action, QWidget* parent = nullptr);

  QPushButton* button() const { return button_; }
  QLabel* reasonLabel() const { return reason_; }  // null without a reason

 private:
  QPushButton* button_;
  QLabel* reason_ = nullptr;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_PRIMARY_BUTTON_H_
