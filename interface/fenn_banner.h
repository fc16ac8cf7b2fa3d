// FennBanner: a status message block (info, warning, error, success) with the kind's symbol in its
// status colour, a title, an optional detail and an optional button, on a faint tint of the status
// colour. Used by the AI tab and the schedule window. What to draw and what a screen reader hears
// come from plain functions that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_BANNER_H_
#define SOLVANE_INTERFACE_FENN_BANNER_H_

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/fenn_brand.h"
#include "core/pallis_text.h"
#include "interface/fenn_theme.h"

class QLabel;
class QPushButton;

namespace solvane {

struct FennBannerLook {
  static constexpr double cornerRadius = 10;
  static constexpr double padding = 12;
  static constexpr double backgroundAlpha = 0.12;

  FennRGB colour;
  double borderAlpha;  // 0.9 in high contrast, else 0.35
  std::string_view symbol;
};

FennBannerLook fennBannerLook(const FennResolved& theme, FennStatusKind kind);
// "Info", "Warning", "Error" or "Done" (and the Vietnamese words).
std::string fennBannerKindWord(FennStatusKind kind, bool vietnamese = pallisIsVietnamese());
// Kind word, ": ", title, ". ", then the detail or nothing.
std::string fennBannerLabel(FennStatusKind kind, const std::string& title,
                            const std::optional<std::string>& detail, bool vietnamese = pallisIsVietnamese());

// What a banner says below its title and offers beside it.
struct FennBannerDetails {
  std::optional<std::string> detail;
  // The button appears only when both actionTitle and action are given.
  std::optional<std::string> actionTitle;
  std::function<void()> action;
};

class FennBanner : public QWidget {
  Q_OBJECT

 public:
  FennBanner(FennStatusKind kind, const std::string& title, FennBannerDetails details = {},
             QWidget* parent = nullptr);

  FennStatusKind kind() const { return kind_; }
  QPushButton* button() const { return button_; }  // null without one

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshSymbol();

  FennStatusKind kind_;
  QLabel* symbol_;
  QPushButton* button_ = nullptr;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_BANNER_H_
