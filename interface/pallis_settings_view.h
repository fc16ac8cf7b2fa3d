// PallisSettingsView: the content of the app's settings window, a fixed 560 x 460 tab view with the
// tabs General (the host app's own view, built once here), AI (ConnectAIView) and About (AboutView).
// The kit's tabs read everything product-specific from the PallisAppInfo record. The window's title
// is the label of the tab shown. The app opens it through its settings window slot.
#ifndef SOLVANE_INTERFACE_PALLIS_SETTINGS_VIEW_H_
#define SOLVANE_INTERFACE_PALLIS_SETTINGS_VIEW_H_

#include <QWidget>
#include <functional>

#include "interface/pallis_app_info.h"
#include "interface/pallis_desktop.h"

class QTabWidget;

namespace solvane {

class UpdaterModel;

class PallisSettingsView : public QWidget {
 public:
  static constexpr int width = 560;
  static constexpr int height = 460;

  // Builds the host's General view; the view is taken over by the settings view.
  using GeneralBuilder = std::function<QWidget*()>;

  // Calls `general` exactly once. The update model must outlive the view.
  PallisSettingsView(const PallisAppInfo& info, UpdaterModel& updater, const GeneralBuilder& general,
                     PallisDesktop desktop, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  QWidget* general() const { return general_; }
  UpdaterModel& updater() const { return updater_; }

 private:
  UpdaterModel& updater_;
  QTabWidget* tabs_;
  QWidget* general_;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_PALLIS_SETTINGS_VIEW_H_
