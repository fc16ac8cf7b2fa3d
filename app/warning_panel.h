// The one-minute warning before the engine puts the machine to sleep or shuts it down: a floating
// panel without a close button that counts down every second and offers "Sleep Now" / "Shut Down
// Now" and "Cancel" (also Escape, and a close request from the window manager). The awake model owns
// the one WarningPanel and shows it from the engine's warning callback.
// A panel belongs to the upcoming action it announced, its action and time: once that action is
// cancelled, performed, replaced or more than a minute away, the model's refresh closes the panel,
// and until then its buttons act only on that action; on any other they just close the panel.
#ifndef SOLVANE_APP_WARNING_PANEL_H_
#define SOLVANE_APP_WARNING_PANEL_H_

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/date.h"
#include "engine/keep_awake.h"

class QLabel;
class QPushButton;

namespace solvane {

class AwakeModel;

// The panel's content: the countdown and the two buttons.
class WarningView : public QWidget {
 public:
  WarningView(PowerAction action, Date at, AwakeModel& model);

  PowerAction action() const { return action_; }
  Date at() const { return at_; }
  QString headline() const;
  QPushButton* nowButton() const { return now_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Redraws the countdown for the model's current time; the panel's timer calls it every second.
  void updateCountdown();
  // Whether `upcoming` is still the action this panel announced, seen at `now`.
  bool announces(const std::optional<PowerSchedule>& upcoming, Date now) const;

 private:
  void actNow();
  void cancel();
  // Whether the engine's upcoming action is still the announced one; closes the panel when not.
  bool stillAnnounced();

  PowerAction action_;
  Date at_;
  QPointer<AwakeModel> model_;
  QLabel* headline_;
  QPushButton* now_;
  QPushButton* cancel_;
  QTimer countdown_;
};

class WarningPanel {
 public:
  WarningPanel() = default;
  ~WarningPanel();
  WarningPanel(const WarningPanel&) = delete;
  WarningPanel& operator=(const WarningPanel&) = delete;

  // Replaces any open warning; with no model, only closes the open one. Beeps once it is shown.
  void show(PowerAction action, Date at, AwakeModel* model);
  // Closes and forgets the open warning, if any.
  void close();
  // Closes the open warning unless `upcoming` is still the action it announced.
  void follow(const std::optional<PowerSchedule>& upcoming, Date now);
  // The warning on screen, or null.
  WarningView* panel() const { return panel_; }

 private:
  QPointer<WarningView> panel_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_WARNING_PANEL_H_
