// FennSteps: a short set-up checklist on the kit's surfaces. Each numbered row shows a title, an
// optional explanation behind a "Why?" link, and an action button that is offered only where the
// user can act now: the first unfinished required step, and optional steps with no unfinished
// required step before them. Finished rows show a check badge and the word "Done". The caller owns
// the steps and hands the list new ones after an action has changed them. No window of the app uses
// it yet; it belongs to the kit's component set. Which row offers what, how it looks and what screen
// readers hear come from plain functions that tests call without a screen.
#ifndef SOLVANE_INTERFACE_FENN_STEPS_H_
#define SOLVANE_INTERFACE_FENN_STEPS_H_

#include <QAbstractButton>
#include <QColor>
#include <QPainterPath>
#include <QRect>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/pallis_text.h"
#include "interface/fenn_theme.h"

class QLabel;
class QPushButton;

namespace solvane {

struct FennStep {
  std::string id;  // unique within its list
  std::string title;
  bool done = false;
  std::string actionTitle;
  std::optional<std::string> why;  // behind the "Why?" link; no link without it
  std::function<void()> action;
  bool optional = false;  // may be skipped; never blocks later steps
};

// The id of the first step, in list order, that is neither done nor optional; none when every step
// is done or optional.
std::optional<std::string> fennCurrentStep(const std::vector<FennStep>& steps);
// Whether the step at position (0-based) offers its action now. A position outside the list offers
// nothing.
bool fennStepActionable(const std::vector<FennStep>& steps, std::size_t position);

// The title as shown: an optional, unfinished step's title is followed by " · optional".
std::string fennStepTitle(const FennStep& step, bool vietnamese = pallisIsVietnamese());
// What a screen reader hears for a row: "Step 2: Connect", and " — done" when finished.
std::string fennStepLabel(int index, const FennStep& step, bool vietnamese = pallisIsVietnamese());
std::string fennStepWhyWord(bool vietnamese = pallisIsVietnamese());
std::string fennStepDoneWord(bool vietnamese = pallisIsVietnamese());

// What the row offers on its trailing side.
enum class FennStepAction { done, primary, disabled };

struct FennStepRowLook {
  static constexpr double badgeSize = 28;
  static constexpr double checkSize = 13;
  static constexpr double spacing = 12;
  static constexpr double padding = 12;
  static constexpr double minimumGap = 6;  // between the title and the trailing parts
  static constexpr double cornerRadius = 12;

  bool check;                         // a check mark on the brand fill instead of the number
  std::optional<FennFill> badgeFill;  // finished: the brand fill
  QColor badge;                       // otherwise: the secondary colour at 0.25 (current) or 0.12
  QColor number;                      // primary when current, else secondary
  bool titleSemibold;                 // current
  QColor title;                       // primary when current or finished, else secondary
  QColor tint;                        // the "Done" word
  FennStepAction action;
};

FennStepRowLook fennStepRowLook(const FennResolved& theme, const FennStep& step, bool isCurrent);

// Where an explanation popover goes for an anchor (global coordinates) on a screen: centred over the
// anchor with its arrow on the bottom edge pointing down at it, or below with the arrow on top when
// there is no room above; kept on the screen.
struct FennPopoverPlacement {
  static constexpr int arrowHeight = 8;
  static constexpr int arrowWidth = 16;
  static constexpr int gap = 2;

  QRect frame;  // the whole popover, arrow included
  bool above;
  int arrowX;  // the arrow tip, relative to the frame
};
FennPopoverPlacement fennPopoverPlacement(const QRect& anchor, QSize body, const QRect& screen);

// A text button drawn in the tint: the "Why?" link.
class FennLinkButton : public QAbstractButton {
 public:
  explicit FennLinkButton(const QString& text, QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The explanation of one step, opened above its "Why?" link; it closes when the user clicks
// anywhere else or presses Escape.
class FennWhyPopover : public QWidget {
 public:
  static constexpr int fixedWidth = 300;
  static constexpr int padding = 14;

  FennWhyPopover(const std::string& text, QWidget* parent);
  // Opens pointing at anchor (global coordinates).
  void openAt(const QRect& anchor);
  QLabel* label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* label_;
  FennPopoverPlacement placement_{};
  QPainterPath shape_;  // the body and its arrow
};

// One row of the list, inside its surface.
class FennStepRow : public QWidget {
 public:
  FennStepRow(int index, FennStep step, bool isCurrent, QWidget* parent = nullptr);

  int index() const { return index_; }
  const FennStep& step() const { return step_; }
  bool isCurrent() const { return isCurrent_; }
  bool showWhy() const { return showWhy_; }
  QWidget* badge() const { return badge_; }
  QLabel* title() const { return title_; }
  FennLinkButton* whyLink() const { return whyLink_; }     // null without an explanation
  FennWhyPopover* whyPopover() const { return popover_; }  // null until first opened
  QLabel* doneLabel() const { return done_; }              // finished rows only
  QPushButton* actionButton() const { return button_; }    // unfinished rows only

 protected:
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void toggleWhy();
  void applyLook();

  int index_;
  FennStep step_;
  bool isCurrent_;
  bool showWhy_ = false;
  QWidget* badge_;
  QLabel* title_;
  FennLinkButton* whyLink_ = nullptr;
  FennWhyPopover* popover_ = nullptr;
  QLabel* done_ = nullptr;
  QPushButton* button_ = nullptr;
};

class FennSteps : public QWidget {
  Q_OBJECT

 public:
  static constexpr int spacing = 10;

  explicit FennSteps(std::vector<FennStep> steps = {}, QWidget* parent = nullptr);

  const std::vector<FennStep>& steps() const { return steps_; }
  // Rebuilds the rows for the caller's new steps.
  void setSteps(std::vector<FennStep> steps);
  std::optional<std::string> current() const { return fennCurrentStep(steps_); }
  bool actionable(std::size_t position) const { return fennStepActionable(steps_, position); }
  FennStepRow* row(std::size_t position) const { return rows_.at(position); }

 private:
  std::vector<FennStep> steps_;
  std::vector<FennStepRow*> rows_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_FENN_STEPS_H_
