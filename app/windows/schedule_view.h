// The window "schedule": a one-off sleep or shutdown at a time typed in the agents' notation
// ("23:30, 1am, 45m, 2h"), set on the engine, which then warns a minute ahead as for any power
// action. A failed attempt keeps the window open with the reason in an error banner; a successful
// one closes it, and the engine's change callback puts the upcoming line in the menu. Opened from
// the menu through an AppWindow, so each opening starts afresh on Sleep with an empty field.
#ifndef SOLVANE_APP_WINDOWS_SCHEDULE_VIEW_H_
#define SOLVANE_APP_WINDOWS_SCHEDULE_VIEW_H_

#include <QWidget>
#include <optional>
#include <string>

#include "app/app_language.h"
#include "app/windows/app_window.h"
#include "engine/keep_awake.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace solvane {

class AwakeModel;
class FennBanner;

class ScheduleView : public QWidget, public TypingTarget {
 public:
  static constexpr int fixedWidth = 380;

  explicit ScheduleView(AwakeModel& model, QWidget* parent = nullptr);

  // Reads the field, schedules the chosen action and closes the window; on failure shows why.
  void save();

  static std::string title(const AppLanguage& language);

  PowerAction action() const { return action_; }
  const std::optional<std::string>& error() const { return error_; }
  QLineEdit* whenField() const { return when_; }
  QWidget* typingTarget() const override;
  QPushButton* sleepButton() const { return sleep_; }
  QPushButton* shutDownButton() const { return shutDown_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* scheduleButton() const { return schedule_; }
  FennBanner* banner() const { return banner_; }  // null while there is no error

 private:
  void choose(PowerAction action);
  void showError(std::string message);
  void fitHeight();

  AwakeModel& model_;
  PowerAction action_ = PowerAction::sleep;
  std::optional<std::string> error_;
  QVBoxLayout* column_;
  QPushButton* sleep_;
  QPushButton* shutDown_;
  QLineEdit* when_;
  FennBanner* banner_ = nullptr;
  QLabel* hint_;
  QPushButton* cancel_;
  QPushButton* schedule_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_WINDOWS_SCHEDULE_VIEW_H_
