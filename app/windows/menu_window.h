// The app window "Solvane": what the tray menu holds, as a small window of its own, for desktops where
// no tray shows the icon (stock GNOME, a panel without a tray), for launchers (a click on the app in
// the app grid) and for a left click on Wayland, where a menu cannot place itself at the tray. Its
// entries come from the same menu content as the tray menus: a hidden menu filled by
// buildMenuContent, whose actions the window's buttons show, so texts, symbols, check marks and
// shortcuts follow the models exactly as the menu's do. Escape and Ctrl+W close it; closing it does
// not end the app.
#ifndef SOLVANE_APP_WINDOWS_MENU_WINDOW_H_
#define SOLVANE_APP_WINDOWS_MENU_WINDOW_H_

#include <QMenu>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/tray/menu_content.h"

class QPushButton;
class QVBoxLayout;

namespace solvane {

class AwakeModel;

class MenuWindow : public QWidget {
 public:
  using BatteryLine = std::function<std::optional<std::string>()>;

  MenuWindow(AwakeModel& model, MenuPlatform platform, BatteryLine batteryLine = {});
  ~MenuWindow() override;

  // Shows the window, or brings it to the front when it is open.
  void present();
  // The menu whose actions the window shows.
  QMenu& content() { return *content_; }
  // The button showing the entry titled `text`; null when none does.
  QPushButton* button(const QString& text) const;
  // Brings the entries up to date on the next turn of the event loop: in place when the set of
  // entries stays the same, else built anew.
  void scheduleUpdate();
  void update();

  // The hint shown above the entries when a tray is one step away (see GNOME's AppIndicator
  // extension); none hides it. `action` runs when its button is clicked.
  void setHint(const std::optional<std::string>& text, const std::string& buttonTitle,
               std::function<void()> action);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void showEntries();

  AwakeModel& model_;
  MenuPlatform platform_;
  BatteryLine batteryLine_;
  std::unique_ptr<QMenu> content_;
  QWidget* hint_ = nullptr;
  QWidget* entries_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  bool updatePending_ = false;
  bool redrawPending_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_WINDOWS_MENU_WINDOW_H_
