// PallisSettingsView: the content of the app's settings window, a 560-wide tab view with the tabs
// General (the host app's own view, built once here), AI (ConnectAIView) and About (AboutView). It is
// 460 high, or taller as far as the screen allows when the General tab's form needs more (a battery
// section); what still does not fit scrolls, so no line is ever cut off.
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
  // Sets the height for the General tab's form as it is laid out now.
  void fitHeight();
  QWidget* general() const { return general_; }
  UpdaterModel& updater() const { return updater_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  UpdaterModel& updater_;
  QTabWidget* tabs_;
  QWidget* general_;
  bool fitPending_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_INTERFACE_PALLIS_SETTINGS_VIEW_H_
