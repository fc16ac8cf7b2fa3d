// The welcome panel, shown once, a second after the first launch: it tells the user where the app
// lives (the tray icon, or the app window where no tray shows it) and offers to open it at login.
// WelcomePanel shows it when the awake model says the welcome is due and holds it while it is shown.
#ifndef SOLVANE_APP_PANELS_WELCOME_PANEL_H_
#define SOLVANE_APP_PANELS_WELCOME_PANEL_H_

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/app_language.h"

namespace solvane {

class AwakeModel;

// Where the user finds Solvane.
enum class WelcomeHome {
  tray,
  window,
  // The app window, where GNOME's AppIndicator extension is installed but off (the window offers it).
  windowUntilAppIndicator,
};

// What the panel needs to know of the desktop when it shows.
struct WelcomeDesktop {
  bool wayland = false;  // where the panel is placed (see presentPanel)
  std::function<WelcomeHome()> home = [] { return WelcomeHome::tray; };
  // The app window standing in for the tray icon, or null; the panel does not cover it.
  std::function<QWidget*()> appWindow = [] { return nullptr; };
};

// "Not Now" runs `close`; "Open at Login" (also Return) runs `enableLogin`, then `close`. A close
// request from the window manager counts as "Not Now". Not shown yet: see presentPanel().
QWidget* makeWelcomePanel(const AppLanguage& language, WelcomeHome home, std::function<void()> enableLogin,
                          std::function<void()> close);

class WelcomePanel : public QObject {
 public:
  WelcomePanel(AwakeModel& model, WelcomeDesktop desktop, QObject* parent = nullptr);
  ~WelcomePanel() override;

  // The panel while it is shown, else null.
  QWidget* panel() const { return panel_; }

 private:
  void show();
  void close();

  AwakeModel& model_;
  WelcomeDesktop desktop_;
  QPointer<QWidget> panel_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_WELCOME_PANEL_H_
