// The one-minute warning before the engine puts the machine to sleep or shuts it down: a floating
// panel without a close button that counts down every second and offers "Sleep Now" / "Shut Down
// Now" and "Cancel" (also Escape, and a close request from the window manager). WarningPanel follows
// the awake model's announced warning: it shows a panel for each announcement and closes it once the
// model withdraws it.
// A panel belongs to the upcoming action it announced, its action and time: once that action is
// cancelled, performed, replaced or more than a minute away, the panel closes, and until then its
// buttons act only on that action; on any other they just close the panel.
#ifndef SOLVANE_APP_PANELS_WARNING_PANEL_H_
#define SOLVANE_APP_PANELS_WARNING_PANEL_H_

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/warning_notification.h"
#include "core/date.h"
#include "engine/keep_awake.h"
#include "platform/desktop_notifications.h"

class QLabel;
class QPushButton;

namespace solvane {

class AwakeModel;
class WarningPanel;

// The panel's content: the countdown and the two buttons.
class WarningView : public QWidget {
 public:
  WarningView(PowerAction action, Date at, AwakeModel& model, WarningPanel& owner);

  PowerAction action() const { return action_; }
  Date at() const { return at_; }
  QString headline() const;
  QPushButton* nowButton() const { return now_; }
  QPushButton* cancelButton() const { return cancel_; }

  // Redraws the countdown for the model's current time; the panel's timer calls it every second.
  void updateCountdown();
  // A button of the panel or of the warning's notification. On an action that no longer stands it only
  // closes the panel.
  void answer(WarningButton button);

 private:
  PowerAction action_;
  Date at_;
  QPointer<AwakeModel> model_;
  QPointer<WarningPanel> owner_;
  QLabel* headline_;
  QPushButton* now_;
  QPushButton* cancel_;
  QTimer countdown_;
};

// How the desktop keeps a warning from going unseen.
struct WarningAttention {
  // A Wayland session: the compositor may keep the panel under other windows, so it asks for
  // attention (the urgent hint).
  bool wayland = false;
  // Where nothing keeps the panel in sight (a native Wayland window, no tray): a notification says it
  // too, with the panel's two buttons where the notification service shows buttons.
  std::function<void(const platform::DesktopNotification&)> notify;
  // The icon the notification carries.
  std::string icon;
};

class WarningPanel : public QObject {
  Q_OBJECT

 public:
  // Shows the model's announced warning, if any, at once.
  explicit WarningPanel(AwakeModel& model, WarningAttention attention = {}, QObject* parent = nullptr);
  ~WarningPanel() override;

  // Replaces any open warning with one for `action` at `at`. Beeps once it is shown.
  void show(PowerAction action, Date at);
  // Closes and forgets the open warning, if any.
  void close();
  // The warning on screen, or null.
  WarningView* panel() const { return panel_; }

 private:
  void follow();

  AwakeModel& model_;
  WarningAttention attention_;
  QPointer<WarningView> panel_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_WARNING_PANEL_H_
