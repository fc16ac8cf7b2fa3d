// The welcome panel, shown once, a second after the first launch: it tells the user where the app
// lives and offers to open it at login. The awake model builds it and holds it while it is shown.
#ifndef SOLVANE_APP_WELCOME_PANEL_H_
#define SOLVANE_APP_WELCOME_PANEL_H_

#include <functional>

#include "app/app_language.h"

class QWidget;

namespace solvane {

// "Not Now" runs `close`; "Open at Login" (also Return) runs `enableLogin`, then `close`. A close
// request from the window manager counts as "Not Now". Not shown yet: see presentPanel().
QWidget* makeWelcomePanel(const AppLanguage& language, std::function<void()> enableLogin,
                          std::function<void()> close);

}  // namespace solvane

#endif  // SOLVANE_APP_WELCOME_PANEL_H_
