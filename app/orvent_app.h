// The menu-bar application value: brings up the awake model (and with it the engine, the timer, the
// command signal and the single-instance rule), then the battery model, applies a forced appearance
// and puts the menu-bar extra in place. The app has no main window; its controls live in the menu,
// which opens the settings window (made with the update model the first time it is needed).
#ifndef SOLVANE_APP_ORVENT_APP_H_
#define SOLVANE_APP_ORVENT_APP_H_

#include <memory>

#include "app/app_window.h"

namespace solvane {

class AwakeModel;
class BatteryModel;
class MenuBarExtra;
class UpdaterModel;

class OrventApp {
 public:
  // Needs a QApplication.
  OrventApp();
  ~OrventApp();
  OrventApp(const OrventApp&) = delete;
  OrventApp& operator=(const OrventApp&) = delete;

  AwakeModel& model() { return model_; }
  AppWindow& settings() { return settings_; }
  // Created on first use and kept until the app ends.
  UpdaterModel& updater();

 private:
  QWidget* makeSettings();

  AwakeModel& model_;
  BatteryModel* battery_ = nullptr;
  std::unique_ptr<UpdaterModel> updater_;
  AppWindow settings_;
  std::unique_ptr<MenuBarExtra> extra_;
};

}  // namespace solvane

#endif  // SOLVANE_APP_ORVENT_APP_H_
