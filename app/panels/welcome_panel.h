// The welcome panel, shown once, a second after the first launch: it tells the user where the app
// lives and offers to open it at login. WelcomePanel shows it when the awake model says the welcome is
// due and holds it while it is shown.
#ifndef SOLVANE_APP_PANELS_WELCOME_PANEL_H_
#define SOLVANE_APP_PANELS_WELCOME_PANEL_H_

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/app_language.h"

namespace solvane {

class AwakeModel;

// "Not Now" runs `close`; "Open at Login" (also Return) runs `enableLogin`, then `close`. A close
// request from the window manager counts as "Not Now". Not shown yet: see presentPanel().
QWidget* makeWelcomePanel(const AppLanguage& language, std::function<void()> enableLogin,
                          std::function<void()> close);

class WelcomePanel : public QObject {
 public:
  // `wayland`: where the panel is placed (see presentPanel).
  WelcomePanel(AwakeModel& model, bool wayland, QObject* parent = nullptr);
  ~WelcomePanel() override;

  // The panel while it is shown, else null.
  QWidget* panel() const { return panel_; }

 private:
  void show();
  void close();

  AwakeModel& model_;
  bool wayland_;
  QPointer<QWidget> panel_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_WELCOME_PANEL_H_
